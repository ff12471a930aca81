// Statements: if, case, loops, break, continue, exit, blocks.
function Grade(n): String;
begin
  case n of
    0: Result := 'none';
    1, 2, 3: Result := 'few';
    4..9: Result := 'some';
  else
    Result := 'many';
  end;
end;

function Kind(s);
begin
  case s of
    'a'..'z': Result := 'lower';
    'A'..'Z': Result := 'upper';
  else
    Result := 'other';
  end;
end;

function FirstSquareOver(limit);
var i;
begin
  Result := -1;
  for i := 1 to 100 do
    if i * i > limit then
    begin
      Result := i;
      Exit;
    end;
  Result := 0;
end;

var
  i, j, n, s, log;
begin
  if 1 > 2 then n := 1 else n := 2;
  Check.Equal(n, 2, 'if else');
  if n = 2 then if n > 5 then n := 10 else n := 20;
  Check.Equal(n, 20, 'else belongs to the inner if');
  Check.Equal(Grade(0) + Grade(2) + Grade(7) + Grade(50), 'nonefewsomemany', 'case with lists, ranges and else');
  Check.Equal(Kind('q') + Kind('Q') + Kind('1'), 'lowerupperother', 'case on characters');
  s := 0;
  for i := 1 to 10 do s := s + i;
  Check.Equal(s, 55, 'for to');
  log := '';
  for i := 3 downto 1 do log := log + IntToStr(i);
  Check.Equal(log, '321', 'for downto');
  n := 0;
  for i := 5 to 1 do n := n + 1;
  Check.Equal(n, 0, 'for over an empty range');
  s := 0;
  i := 0;
  while i < 10 do
  begin
    i := i + 1;
    if i mod 2 = 0 then Continue;
    s := s + i;
  end;
  Check.Equal(s, 25, 'while with continue');
  i := 0;
  repeat
    i := i + 1;
  until i >= 4;
  Check.Equal(i, 4, 'repeat until');
  i := 0;
  repeat
    i := i + 1;
    if i = 3 then Break;
  until False;
  Check.Equal(i, 3, 'break out of repeat');
  log := '';
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      if j = 2 then Break;
      log := log + IntToStr(i) + IntToStr(j) + ' ';
    end;
  Check.Equal(log, '11 21 31 ', 'break leaves the inner loop only');
  Check.Equal(FirstSquareOver(50), 8, 'exit from a function keeps Result');
  begin
    n := 1;
    begin
      n := n + 1;
    end;
  end;
  Check.Equal(n, 2, 'nested blocks');
  ;;
end.
