var kept;
function MakeAndFree;
var g;
begin
  g := TTestGadget.Create;
  g.Name := 'temp';
  Result := g.Describe;
  g.Free;
end;
function Run(a, b);
var g, p, q, i, total;
begin
  g := Gadget;
  g.Name := 'renamed';
  g.Count := '7';
  g.Price := 2;
  g.Enabled := 1;
  g.Color := -3407872;
  g.Shade := 2;
  g.Note := Null;
  g.Size := 5;
  g.Anything := [1, 'two'];
  Result := [g.Name, g.Count, g.Price, g.Enabled, g.Color, g.Shade, g.Note, g.Size, g.Anything[1],
             g.Total, VarIsNull(g.Note), Gadget.Twice(a), Gadget.Half('0.5'), Gadget.Negate('false'),
             Gadget.Upper(b), Gadget.Initial(''), Gadget.Unsigned(-1), Gadget.Echo(Null),
             Gadget.NameOf(TTestGadget.Shared), Gadget.Add(1, 2), Gadget.Add(1, 2, 3), TTestGadget.Join('a', 'b')];
  Gadget.Tags.Add('a');
  Gadget.Tags.Add(2);
  Gadget.Tags.Delete(0);
  p := Gadget.AddPoint(1, 2.5);
  p.Label := 'first';
  Gadget.Points.Items[0].Y := '4.5';
  q := TTestPoint.Create;
  q.X := 100;
  total := q.X;
  q.Free;
  for i := 0 to Gadget.Points.Count - 1 do
    total := total + Gadget.Points[i].X + Gadget.Points.GetItem(i).Y;
  Shelf[1] := 'B';
  Shelf.Items[0] := Shelf.Items[0] + 'A';
  kept := TTestGadget.CreateNamed('kept');
  try
    Gadget.Fail('no');
  except
    total := total + Shelf.Size;
  end;
  Result := MakeAndFree + kept.Name + FloatToStr(total);
end;
begin
  Run(2, 'x');
end.
