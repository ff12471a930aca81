#pragma once
// The photo screens: the camera screen (PhotoDevice) and the photo-note screen
// (NotePhoto), the file photos pop-up for the project overview (TCasePopupKind::
// FilePhotos) and the area-item photos pop-up for the item list
// (RegisterAreaItemPhotosPopup).

class TKOApplication;
class TScreenRegistry;

void RegisterPhotoScreens(TScreenRegistry& screens, TKOApplication& application);
