// Every kind of file: the customer signs the service agreement (a fillable PDF among the
// file's documents). Completed once it is signed: marked signed, or filled on the device
// with the customer's name in its signature field (filling a PDF does not mark it signed).
procedure HandleState;
begin
  State.isEnabled := True;
  State.isVisible := True;
  State.isLeftButtonVisible := True;
  State.leftButtonText := 'Documents';
  State.rightButtonText := 'Sign';
  State.isCompleted := TAVO.IsDocumentSigned('Service Agreement');
  if not State.isCompleted and TAVO.IsPDFDocumentProcessed('Service Agreement') then
    State.isCompleted := TAVO.GetPDFAnnotationObject('Service Agreement', 'Customer Signature').text <> '';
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
