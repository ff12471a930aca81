// Variant arrays: literals, arrays of arrays, VarArrayCreate, bounds and copies.
procedure SetFirst(var arr; value);
begin
  arr[0] := value;
end;

function SumAll(arr);
var
  i, total;
begin
  total := 0;
  for i := VarArrayLowBound(arr, 1) to VarArrayHighBound(arr, 1) do
    total := total + arr[i];
  Result := total;
end;

var
  a, b, m, rows, i, j, e;
begin
  a := [10, 20, 30];
  Check.Equal(VarIsArray(a), True, 'a literal is an array');
  Check.Equal(a[0], 10, 'arrays start at 0');
  Check.Equal(VarArrayLowBound(a, 1), 0, 'low bound');
  Check.Equal(VarArrayHighBound(a, 1), 2, 'high bound');
  Check.Equal(Length(a), 3, 'Length of an array');
  Check.Equal(SumAll(a), 60, 'array as an argument');
  b := a;
  b[1] := 99;
  Check.Equal(a[1], 20, 'arrays are copied on assignment');
  SetFirst(a, 'first');
  Check.Equal(a[0], 'first', 'array as a var argument');
  rows := [[1, 'one'], [2, 'two', True]];
  Check.Equal(rows[1][1], 'two', 'array of arrays');
  Check.Equal(rows[1, 2], True, 'two indices on an array of arrays');
  Check.Equal(VarArrayHighBound(rows[1], 1), 2, 'bounds of an inner array');
  rows[0][1] := 'uno';
  Check.Equal(rows[0][1], 'uno', 'assignment to a nested element');
  m := VarArrayCreate([0, 2, 1, 3], varVariant);
  Check.Equal(VarArrayLowBound(m, 2), 1, 'low bound of the second dimension');
  Check.Equal(VarArrayHighBound(m, 2), 3, 'high bound of the second dimension');
  for i := 0 to 2 do
    for j := 1 to 3 do
      m[i, j] := i * 10 + j;
  Check.Equal(m[2, 3], 23, 'two-dimensional element');
  Check.Equal(VarIsEmpty(VarArrayCreate([1, 3], varVariant)[2]), True, 'new elements are unassigned');
  e := [];
  Check.Equal(VarArrayHighBound(e, 1), -1, 'empty array');
  Check.Equal(Length(e), 0, 'length of an empty array');
  Check.Equal(20 in a, True, 'in on an array variable');
  Check.Equal(7 in a, False, 'in on an array variable, absent');
  Check.Equal(VarType(a) and varArray, varArray, 'array type code');
end.
