// Procedures and functions: parameters, Result, recursion, globals and constants.
const
  Base = 10;
  Greeting = 'Hi ' + 'there';
  Twice = Base * 2;

var
  counter: Integer;

procedure Bump;
begin
  counter := counter + 1;
end;

procedure Swap(var a, b);
var t;
begin
  t := a;
  a := b;
  b := t;
end;

procedure NoChange(a);
begin
  a := 'changed';
end;

function Square(x: Double): Double;
begin
  Square := x * x;
end;

function Fact(n: Integer): Integer;
begin
  if n <= 1 then
    Result := 1
  else
    Result := n * Fact(n - 1);
end;

function Later(n);
begin
  Result := Helper(n) + 1;
end;

function Helper(n);
const
  Offset = 100;
begin
  Result := n + Offset;
end;

function NoResult;
begin
end;

procedure Fill(out target; value);
begin
  target := value * 2;
end;

function Digits(a, b, c);
begin
  Result := a * 100 + b * 10 + c;
end;

var
  x, y, out;
begin
  counter := 0;
  Bump;
  Bump();
  Check.Equal(counter, 2, 'procedure with and without parentheses');
  x := 'left';
  y := 'right';
  Swap(x, y);
  Check.Equal(x + y, 'rightleft', 'var parameters');
  NoChange(x);
  Check.Equal(x, 'right', 'value parameters are copies');
  Check.Equal(Square(1.5), 2.25, 'assignment to the function name');
  Check.Equal(Fact(10), 3628800, 'recursion');
  Check.Equal(Later(1), 102, 'call of a routine declared further down');
  Check.Equal(VarIsEmpty(NoResult), True, 'a function that sets no result returns Unassigned');
  Check.Equal(Digits(1, 2, 3), 123, 'arguments in order');
  Check.Equal(Base + Twice, 30, 'constants');
  Check.Equal(Greeting, 'Hi there', 'constant texts');
  Check.Equal(BASE, 10, 'names ignore case');
  Fill(out, 21);
  Check.Equal(out, 42, 'out parameters, and out as a name');
end.
