#pragma once
// The camera screen (PhotoDevice): the camera's live picture over the whole screen and
// "Add Photo", which freezes the picture and hands it back, with the last position the
// device reported during this visit (latitude and longitude 0 without one), through
// the application object (currentPhoto, currentPhotoLatitude, currentPhotoLongitude)
// to the screen below in the history (its BackFromModalView reads them).
//
// The camera and the location's continuous mode run from entering the screen to
// leaving it; the camera also stops when the application leaves the foreground and
// starts again only on the next entry. No screen presents it yet: a screen that wants
// a photo presents PhotoDevice so that it stays in the history. The picture is the
// device layer's camera (the system's through Qt Multimedia); without a camera it
// stays empty.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "platform/ui/ApplicationEvents.h"

#include <memory>

class TControllerPartToolHeader;
class TKelvaneButton;
class TKOApplication;
class TPhotoDevice;
class TToolHeader;
namespace device {
class CameraFeed;
class LocationUpdates;
}  // namespace device
namespace ui {
class Image;
class Label;
class Layout;
}  // namespace ui

class TControllerPhotoDevice : public TViewControllerBaseImpl {
public:
    TControllerPhotoDevice(TKOApplication& application, TPhotoDevice& view);
    ~TControllerPhotoDevice() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;

    // "Add Photo".
    void AddPhoto();

    std::unique_ptr<TControllerPartToolHeader> cpToolHeader;
    // The continuous location mode while the screen is shown.
    std::unique_ptr<device::LocationUpdates> FLocationSensor;
    double FLastLatitude = 0;
    double FLastLongitude = 0;
    bool FLocationValid = false;
    TPhotoDevice& view;

private:
    void SwitchLocationOn();
    TKOApplication& application;
    ui::ApplicationEventSubscription applicationEvents;
};

class TPhotoDevice : public TScreenFrame {
public:
    TPhotoDevice(ui::Component* owner, TKOApplication& application);
    ~TPhotoDevice() override;
    QString ClassName() const override { return QStringLiteral("TPhotoDevice"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerPhotoDevice& PhotoDeviceController() const { return *controller; }

    TToolHeader* ToolHeader1 = nullptr;
    ui::Layout* Layout2 = nullptr;
    TKelvaneButton* btnClose = nullptr;
    // The camera's frames, copied into imgPhoto on the main thread.
    std::unique_ptr<device::CameraFeed> CameraComponent;
    ui::Image* imgPhoto = nullptr;
    ui::Label* lblBuildNumber = nullptr;

private:
    std::unique_ptr<TControllerPhotoDevice> controller;
};

TScreenFactory PhotoDeviceScreen(TKOApplication& application);
