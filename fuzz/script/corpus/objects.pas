// Host objects: methods, properties, indexed and default properties, lists of
// records, classes created by scripts, and with.
var
  list, u, i, total, names;
begin
  list := TKelvaneStringList.CreateList;
  list.Add('alpha');
  list.Add('beta');
  Check.Equal(list.Count, 2, 'Count');
  Check.Equal(list[1], 'beta', 'default indexed property');
  Check.Equal(list.Strings[0], 'alpha', 'named indexed property');
  list[0] := 'ALPHA';
  list.Strings[1] := 'BETA';
  Check.Equal(list.Text, 'ALPHA'#13#10'BETA', 'writes through indexed properties');
  Check.Equal(list.IndexOf('BETA'), 1, 'method with a result');
  list.Free;
  TAVO.Title := 'Audit';
  Check.Equal(TAVO.Title, 'Audit', 'property write and read');
  TAVO.Tags[2] := 'last';
  Check.Equal(TAVO.Tags[2], 'last', 'indexed property that is not the default');
  TAVO.SetProperty('Area', 12.5);
  Check.Equal(TAVO.GetProperty('Area'), 12.5, 'method calls');
  Check.Equal(VarIsNull(TAVO.GetProperty('Missing')), True, 'Null from the host');
  Check.Equal(TAVO.Version, 42, 'method without parentheses');
  Check.Equal(tavo.version(), 42, 'member names ignore case');
  Check.Equal(TAVO.Sum(1, 2), 3.0, 'optional argument left out');
  Check.Equal(TAVO.Sum(1, 2, 3), 6.0, 'optional argument given');
  Check.Equal(TAVO.items.Count, 3, 'Count of an items list');
  total := 0;
  names := '';
  for i := 0 to TAVO.items.Count - 1 do
  begin
    total := total + TAVO.items[i].Cost;
    names := names + TAVO.items[i].Name + ';';
  end;
  Check.Equal(total, 450.0, 'items indexed');
  Check.Equal(names, 'Electric;Gas;Water;', 'fields of the records');
  u := TAVO.items[1];
  u.Cost := 175;
  Check.Equal(TAVO.items[1].Cost, 175.0, 'objects are references');
  with TAVO.items[2] do
  begin
    Name := 'Steam';
    Check.Equal(Name + ' ' + FloatToStr(Cost), 'Steam 200', 'with reaches the members');
  end;
  with TAVO do
    Title := Title + '!';
  Check.Equal(TAVO.Title, 'Audit!', 'with on a named object');
  Check.Equal(u <> nil, True, 'object compared with nil');
  Check.Equal(Assigned(u), True, 'Assigned');
end.
