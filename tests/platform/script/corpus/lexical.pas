{ Lexical forms: comments of three kinds, case of keywords and names,
  number and string literals. }
PROGRAM Lexical;
USES SysUtils;
(* a block comment
   over lines *)
VAR
  Value, other: integer; // a line comment
  s;
Begin
  value := $10 + 1E1 * 0 + 2;      { braces }
  Check.Equal(VALUE, 18.0, 'names ignore case');
  OTHER := 1;
  IF other = 1 THEN other := 2 ELSE other := 3;
  Check.Equal(Other, 2, 'keywords ignore case');
  s := 'a' + (* inline *) 'b';
  Check.Equal(s, 'ab', 'comments between tokens');
  s := '{not a comment} // nor this';
  Check.Equal(Length(s), 27, 'comment marks inside strings');
  s := '';
  Check.Equal(Length(s), 0, 'empty string');
  s := '''';
  Check.Equal(s, #39, 'a single quote');
  s := #65#66'C'#$44;
  Check.Equal(s, 'ABCD', 'character codes around quoted parts');
  Check.Equal(1.25, 5 / 4, 'decimal literal');
  Check.Equal(2E-3, 0.002, 'negative exponent');
  Check.Equal(0.5E+1, 5.0, 'positive exponent');
  Check.Equal(9223372036854775807, $7FFFFFFFFFFFFFFF, 'largest 64-bit literal');
  Check.Equal(VarType(2147483647), varInteger, 'literal that fits 32 bits');
  Check.Equal(VarType(2147483648), varInt64, 'literal that needs 64 bits');
END.
this text after the final end is not read
