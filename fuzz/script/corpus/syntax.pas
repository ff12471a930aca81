program Sample;
uses Classes;
(* every kind of token: comments, numbers, strings, operators *)
const
  Hex = $1F;
  Text = 'a'#13#10'b''c';
var
  a, b: array of Variant;
  f: Double;
procedure P(var x; const y: String; z);
begin
  x := y + z;
end;
function F(n): Integer;
begin
  case n of
    1..3, 5: F := -n;
  else
    Result := n shl 2 xor 1;
  end;
end;
begin
  f := 1.5e-3 * Hex / 2;
  a := [1, [2, 'x'], Null];
  with TAVO do ;
  try
    P(b, Text, F(4));
    if not (f in [0..1]) or (a[1][0] <> 2) then raise Exception.Create('x');
  except
    raise;
  end;
  try
    a[0] := 'x';
  finally
    b := a;
  end;
  repeat Break until True;
  while False do Continue;
  for f := 3 downto 1 do Exit;
end.
