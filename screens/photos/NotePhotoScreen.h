#pragma once
// The photo-note screen (NotePhoto): the tool header, "Close", a picture area and a
// caption field under it. It only offers Close, which goes back to the screen below
// with the wait text; the picture and the caption are not filled.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "screens/photos/ImageManager.h"

#include <memory>

class TControllerPartToolHeader;
class TKelvaneButton;
class TKOApplication;
class TNotePhoto;
class TToolHeader;
namespace ui {
class Image;
class Label;
class Layout;
class Memo;
}  // namespace ui

class TControllerNotePhoto : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";

    TControllerNotePhoto(TKOApplication& application, TNotePhoto& view);
    ~TControllerNotePhoto() override;

    void PrepareView() override;
    void BeforeEnterView() override;

    std::unique_ptr<TControllerPartToolHeader> cpToolHeader;
    TNotePhoto& view;

private:
    TKOApplication& application;
};

class TNotePhoto : public TScreenFrame {
public:
    TNotePhoto(ui::Component* owner, TKOApplication& application);
    ~TNotePhoto() override;
    QString ClassName() const override { return QStringLiteral("TNotePhoto"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }

    TToolHeader* ToolHeader1 = nullptr;
    ui::Layout* Layout2 = nullptr;
    TKelvaneButton* btnClose = nullptr;
    ui::Layout* Layout1 = nullptr;
    ui::Label* lblAddACaption = nullptr;
    ui::Memo* memPhoto = nullptr;
    ui::Label* lblBuildNumber = nullptr;
    ui::Layout* Layout3 = nullptr;
    ui::Image* imgPhoto = nullptr;
    // Nothing assigns it (the factory hands out no camera service).
    std::shared_ptr<IKelvaneCameraService> FCameraService;

private:
    std::unique_ptr<TControllerNotePhoto> controller;
};

TScreenFactory NotePhotoScreen(TKOApplication& application);
