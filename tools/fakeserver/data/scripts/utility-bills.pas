// Site assessment: the utility bills of the last twelve months.
procedure HandleState;
begin
  State.isEnabled := True;
  State.isVisible := True;
  State.isLeftButtonVisible := True;
  State.leftButtonText := 'Electric Bill';
  State.rightButtonText := 'Building';
  State.isCompleted := TAVO.GlobalPropertyExists('UtilitiesChecked') and TAVO.GlobalPropertyGetAsBoolean('UtilitiesChecked');
  TAVO.SetAuditStepDetailText('Enter the utility accounts and twelve months of usage');
  TAVO.SetAuditStepHTMLText({{html pages/utility-bills.html}});
end;

procedure HandleClicked;
begin
  TAVO.GlobalPropertySet('UtilitiesChecked', True);
  TAVO.OpenBuildingInfo;
end;

procedure HandleClickedLeft;
begin
  TAVO.OpenUtilityByFuelType('electricity');
end;

procedure HandleClickedInfo;
begin
  TAVO.OpenInfo;
end;
