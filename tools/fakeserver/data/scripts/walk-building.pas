// Every kind of file: the building walked area by area. Completed once the file has
// areas; the buttons open the item list and the drawings.
procedure HandleState;
var
  names: Variant;
  count: Integer;
begin
  names := TAVO.GetAreaNames;
  count := VarArrayHighBound(names, 1) + 1;
  State.isEnabled := True;
  State.isVisible := True;
  State.isLeftButtonVisible := True;
  State.leftButtonText := 'Drawings';
  State.rightButtonText := 'Items';
  State.isCompleted := count > 0;
  TAVO.SetAuditStepDetailText(IntToStr(count) + ' areas recorded');
  TAVO.SetAuditStepHTMLText({{html pages/walk-building.html}});
end;

procedure HandleClicked;
begin
  TAVO.OpenItemView;
end;

procedure HandleClickedLeft;
begin
  TAVO.OpenDrawings;
end;

procedure HandleClickedInfo;
begin
  TAVO.OpenInfo;
end;
