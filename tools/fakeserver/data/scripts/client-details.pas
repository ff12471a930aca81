// Site assessment, step 1: the client and the project. Its state opens the parts of the
// overview a site visit needs: the upload button, new to-dos, the project info, the
// drawings and the adding of utilities.
procedure HandleState;
begin
  DynamicUIConfiguration.isFileUploadButtonEnabled := True;
  DynamicUIConfiguration.isAddToDoButtonEnabled := True;
  DynamicUIConfiguration.isProjectInfoButtonEnabled := True;
  DynamicUIConfiguration.isDrawingsEnabled := True;
  DynamicUIConfiguration.isBtnAddUtilityVisible := True;
  // The synchronisation screen offers to fetch the file's photos and documents.
  DynamicUIConfiguration.showSyncGetPhotosButton := True;
  DynamicUIConfiguration.syncGetPhotosButtonText := 'Get Photos and Documents';
  State.isEnabled := True;
  State.isVisible := True;
  State.isLeftButtonVisible := True;
  State.isRightButtonVisible := True;
  State.isInfoButtonVisible := True;
  State.leftButtonText := 'Project';
  State.rightButtonText := 'Client';
  State.infoButtonText := 'Info...';
  State.isCompleted := TAVO.GlobalPropertyExists('ClientDetailsChecked') and TAVO.GlobalPropertyGetAsBoolean('ClientDetailsChecked');
  TAVO.SetAuditStepDetailText('Confirm the client''s name, address and contact, and the project number');
  TAVO.SetAuditStepHTMLText({{html pages/client-details.html}});
end;

procedure HandleClicked;
begin
  TAVO.GlobalPropertySet('ClientDetailsChecked', True);
  TAVO.OpenClientInfo;
end;

procedure HandleClickedLeft;
begin
  TAVO.OpenProjectInfo;
end;

procedure HandleClickedInfo;
begin
  TAVO.OpenInfo;
end;
