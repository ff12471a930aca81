// Site assessment: the proposal and its report, signed by the customer.
procedure HandleState;
begin
  State.isEnabled := True;
  State.isVisible := True;
  State.isLeftButtonVisible := True;
  State.leftButtonText := 'All Reports';
  State.rightButtonText := 'Report';
  State.isCompleted := TAVO.GlobalPropertyExists('ReportSigned') and TAVO.GlobalPropertyGetAsBoolean('ReportSigned');
  TAVO.SetAuditStepDetailText('Review the proposal with the customer and sign the report');
  TAVO.SetAuditStepHTMLText({{html pages/review-proposal.html}});
end;

procedure HandleClicked;
begin
  TAVO.OpenReport('Cost Saving Analysis');
end;

procedure HandleClickedLeft;
begin
  TAVO.OpenReports;
end;

procedure HandleClickedInfo;
begin
  TAVO.OpenInfo;
end;
