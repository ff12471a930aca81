// Every kind of file: the customer signs the service agreement (a fillable PDF among the
// file's documents). Completed once it is signed.
procedure HandleState;
begin
  State.isEnabled := True;
  State.isVisible := True;
  State.isLeftButtonVisible := True;
  State.leftButtonText := 'Documents';
  State.rightButtonText := 'Sign';
  State.isCompleted := TAVO.IsDocumentSigned('Service Agreement');
  if State.isCompleted then
    TAVO.SetAuditStepDetailText('The service agreement is signed')
  else
    TAVO.SetAuditStepDetailText('The customer signs the service agreement');
  TAVO.SetAuditStepHTMLText({{html pages/service-agreement.html}});
end;

procedure HandleClicked;
begin
  TAVO.OpenDocument('Service Agreement');
end;

procedure HandleClickedLeft;
begin
  TAVO.OpenDocuments;
end;

procedure HandleClickedInfo;
begin
  TAVO.OpenInfo;
end;
