/*
 * Builds the camera screen's controls in code and ties camera and location to one visit. The view
 * owns the feed, whose frames replace the bitmap of imgPhoto; the controller starts the feed and
 * the location updates after entry and ends both before leaving. AddPhoto depends on that shared
 * bitmap: it copies whatever the image shows at that moment, together with the last reading, and
 * then goes back.
 */
#include "screens/photos/CameraScreen.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "platform/device/Camera.h"
#include "platform/device/Location.h"
#include "platform/log/Version.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/ControllerPartToolHeader.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/ToolHeader.h"

namespace {

constexpr ui::TAlphaColor kAddPhotoColor = 0xFF287D25;

}  // namespace

TControllerPhotoDevice::TControllerPhotoDevice(TKOApplication& application, TPhotoDevice& view)
    : view(view), application(application) {}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the full definitions.
TControllerPhotoDevice::~TControllerPhotoDevice() = default;

void TControllerPhotoDevice::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    view.btnClose->OnClick = [this](rtl::TObject*) { AddPhoto(); };
    // Leaving the foreground stops the camera; the next entry starts it again.
    if (ui::IApplicationEventService* service = ui::ApplicationEvents::Service()) {
        // The callback uses this controller and its view, so it must not outlive them; the
        // subscription is held in a member for that reason.
        applicationEvents = service->Subscribe([this](ui::ApplicationEvent event, rtl::TObject*) {
            if (event == ui::ApplicationEvent::WillBecomeInactive || event == ui::ApplicationEvent::EnteredBackground ||
                event == ui::ApplicationEvent::WillTerminate)
                view.CameraComponent->Stop();
            return false;
        });
    }
}

void TControllerPhotoDevice::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    // Dereferenced without a test: PrepareView must have run before the first entry.
    cpToolHeader->Initialize();
}

void TControllerPhotoDevice::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    view.CameraComponent->Start();
    // Cleared before the updates restart, so a position from an earlier visit cannot be attached
    // to a photo of this one.
    FLocationValid = false;
    SwitchLocationOn();
}

void TControllerPhotoDevice::SwitchLocationOn() {
    FLocationSensor = device::LocationService().StartUpdates([this](const device::LocationReading& reading) {
        FLastLatitude = reading.latitude;
        FLastLongitude = reading.longitude;
        FLocationValid = true;
    });
}

void TControllerPhotoDevice::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    view.CameraComponent->Stop();
    // The next visit starts with an empty picture instead of the last frame of this one. AddPhoto
    // has made its own copy by then.
    view.imgPhoto->SetBitmap(ui::Bitmap());
    FLocationSensor.reset();
}

// The bitmap and position must be stored before BackFromModalView, because the screen below reads
// them during that call.
void TControllerPhotoDevice::AddPhoto() {
    view.CameraComponent->Stop();  // the picture freezes
    // The previous hand-back goes with the new one.
    application.currentPhoto = std::make_unique<ui::Bitmap>(view.imgPhoto->Bitmap());
    application.currentPhotoLatitude = FLocationValid ? FLastLatitude : 0;
    application.currentPhotoLongitude = FLocationValid ? FLastLongitude : 0;
    application.PresentationController().BackFromModalView(nullptr);
}

TPhotoDevice::TPhotoDevice(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("PhotoDevice"));
    SetSize(768, 1024);
    ToolHeader1 = new TToolHeader(this);
    ToolHeader1->SetAlign(ui::AlignLayout::Top);
    ToolHeader1->SetHeight(32);
    ToolHeader1->SetParent(this);

    Layout2 = new ui::Layout(this);
    Layout2->SetName(QStringLiteral("Layout2"));
    Layout2->SetAlign(ui::AlignLayout::Top);
    Layout2->SetHeight(50);
    Layout2->SetParent(this);
    btnClose = frames::AddButton(this, Layout2, QStringLiteral("btnClose"), ui::AlignLayout::Center, QStringLiteral("Add Photo"), 16);
    btnClose->SetSize(140, 50);
    btnClose->SetFontStyle(ui::FontBold);
    btnClose->SetFontColor(kAddPhotoColor);
    btnClose->SetBackgroundColor(kAddPhotoColor);
    btnClose->SetShowFill(false);

    lblBuildNumber = frames::AddLabel(this, this, QStringLiteral("lblBuildNumber"), ui::AlignLayout::Bottom, 12, 0xFF808080,
                                      GetBuildText());
    lblBuildNumber->SetHeight(24);
    lblBuildNumber->SetMargins(ui::Bounds(0, 0, 12, 4));
    lblBuildNumber->SetTextAlign(ui::TextAlign::Trailing);

    imgPhoto = new ui::Image(this);
    imgPhoto->SetName(QStringLiteral("imgPhoto"));
    imgPhoto->SetAlign(ui::AlignLayout::Client);
    imgPhoto->SetMargins(ui::Bounds(10, 10, 10, 10));
    imgPhoto->SetHitTest(false);
    imgPhoto->SetParent(this);

    // Each frame copied into the picture's bitmap (resized to the frame) on the main thread.
    CameraComponent = std::make_unique<device::CameraFeed>(device::Camera(), [this](const QImage& frame) {
        imgPhoto->SetBitmap(ui::Bitmap(frame));
    });
    // Made last, when the controls it reaches through the view reference are all in place.
    controller = std::make_unique<TControllerPhotoDevice>(application, *this);
}

// The controller goes first, since its event callback uses CameraComponent. The feed goes next,
// before the base class is torn down, so no frame reaches a destroyed image.
TPhotoDevice::~TPhotoDevice() {
    controller.reset();
    CameraComponent.reset();
}

TScreenFactory PhotoDeviceScreen(TKOApplication& application) { return FrameFactory<TPhotoDevice>(application); }
