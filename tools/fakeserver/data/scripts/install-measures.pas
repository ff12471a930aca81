// Installation and inspection files: the work of the stage, done item by item in the
// item list. The upload button and new to-dos are offered here too.
procedure HandleState;
begin
  DynamicUIConfiguration.isFileUploadButtonEnabled := True;
  DynamicUIConfiguration.isAddToDoButtonEnabled := True;
  DynamicUIConfiguration.isDrawingsEnabled := True;
  // The synchronisation screen offers to fetch the file's photos and documents.
  DynamicUIConfiguration.showSyncGetPhotosButton := True;
  DynamicUIConfiguration.syncGetPhotosButtonText := 'Get Photos and Documents';
  State.isEnabled := True;
  State.isVisible := True;
  State.rightButtonText := 'Items';
  State.isCompleted := False;
  TAVO.SetAuditStepDetailText('Tick each measure in the item list as the work is done');
  TAVO.SetAuditStepHTMLText({{html pages/install-measures.html}});
end;

procedure HandleClicked;
begin
  TAVO.OpenItemView;
end;

procedure HandleClickedInfo;
begin
  TAVO.OpenInfo;
end;
