// Null and Unassigned, type codes and conversions of variants.
var
  v, u;
begin
  Check.Equal(VarIsEmpty(u), True, 'variables start unassigned');
  Check.Equal(VarIsNull(u), False, 'unassigned is not Null');
  v := Null;
  Check.Equal(VarIsNull(v), True, 'Null');
  Check.Equal(VarIsNull(v + 1), True, 'Null goes through arithmetic');
  Check.Equal(v = Null, True, 'Null equals Null');
  Check.Equal(v = 0, False, 'Null is not 0');
  Check.Equal(v <> 0, True, 'Null differs from 0');
  Check.Equal(u = 0, True, 'Unassigned equals 0');
  Check.Equal(u = '', True, 'Unassigned equals the empty text');
  Check.Equal(u + 'x', 'x', 'Unassigned plus a text');
  Check.Equal(u + 1, 1, 'Unassigned plus a number');
  Check.Equal(VarType(1), varInteger, 'type code of an integer');
  Check.Equal(VarType(1.5), varDouble, 'type code of a double');
  Check.Equal(VarType('x'), varUString, 'type code of a text');
  Check.Equal(VarType(True), varBoolean, 'type code of a Boolean');
  Check.Equal(VarType(Null), varNull, 'type code of Null');
  Check.Equal(VarType(Unassigned), varEmpty, 'type code of Unassigned');
  v := 5;
  v := Unassigned;
  Check.Equal(VarIsEmpty(v), True, 'Unassigned clears a variable');
  Check.Equal(VarToStr(True), 'True', 'Boolean as text');
  Check.Equal('x' + VarToStr(2.5), 'x2.5', 'number as text');
  Check.Equal(Abs(-3), 3, 'Abs of an integer');
  Check.Equal(Abs(-2.5), 2.5, 'Abs of a float');
  Check.Equal(Round(2.5) = 2, True, 'Round half to even');
  Check.Equal(Round(3.5) = 4, True, 'Round half to even, upwards');
  Check.Equal(VarType(Round(2.5)), varInt64, 'Round gives a 64-bit integer');
  Check.Equal(Trunc(-2.7) = -2, True, 'Trunc');
  Check.Equal(Int(2.7), 2.0, 'Int');
  Check.Equal(Frac(2.5), 0.5, 'Frac');
  Check.Equal(Sqrt(16), 4.0, 'Sqrt');
  Check.Equal(Power(2, 10), 1024.0, 'Power');
  Check.Equal(Min(3, 8), 3, 'Min of integers');
  Check.Equal(Max(3, 8.5), 8.5, 'Max with a float');
  v := Random(10);
  Check.Equal((v >= 0) and (v < 10), True, 'Random in range');
  v := Random;
  Check.Equal((v >= 0) and (v < 1), True, 'Random fraction');
  v := 1;
  Inc(v);
  Inc(v, 5);
  Dec(v, 2);
  Check.Equal(v, 5, 'Inc and Dec');
end.
