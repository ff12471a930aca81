/*
 * Connects the two photo screens and the two photo pop-ups with the code that opens them. The
 * screens are registered under their view values, while the pop-ups are registered as factories
 * that run per request. A factory only builds and fills; presenting and OnClose are left to the
 * opener.
 */
#include "screens/photos/PhotoScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/case/CasePopups.h"
#include "screens/frames/AreaItemPhotos.h"
#include "screens/photos/CameraScreen.h"
#include "screens/photos/NotePhotoScreen.h"
#include "screens/photos/PhotoPopups.h"

void RegisterPhotoScreens(TScreenRegistry& screens, TKOApplication& application) {
    screens.Register(TViewEnum::PhotoDevice, PhotoDeviceScreen(application));
    screens.Register(TViewEnum::NotePhoto, NotePhotoScreen(application));
    RegisterCasePopup(TCasePopupKind::FilePhotos, [] {
        return std::make_unique<TSubControllerCasePopup<TSubControllerFilePhotos>>(
            [](TSubControllerFilePhotos& popup, const TCasePopupRequest& request) { popup.dto->title = request.title; });
    });
    // Each request gets a new pop-up whose ownership passes to the caller. The dto is filled
    // before the return, since the title and keys must be in place when the pop-up is presented.
    RegisterAreaItemPhotosPopup([](const TAreaItemPhotosRequest& request) -> std::unique_ptr<TSubController> {
        auto popup = std::make_unique<TSubControllerAreaItemPhotos>();
        popup->dto->hash = request.hash;
        popup->dto->title = request.title;
        popup->dto->isRecommendation = request.isRecommendation;
        popup->dto->measureID = request.measureID;
        popup->dto->transforamtionID = request.transforamtionID;
        popup->dto->areaCompareID = request.areaCompareID;
        return popup;
    });
}
