/*
 * Lays out the photo-note screen in code and connects its single action, Close. The view makes its
 * controls and then its controller; PrepareView creates the header part and the click handler, and
 * BeforeEnterView initialises that part on entry, so PrepareView has to run first.
 */
#include "screens/photos/NotePhotoScreen.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "platform/log/Version.h"
#include "platform/ui/Image.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/ControllerPartToolHeader.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/ToolHeader.h"

namespace {

constexpr ui::TAlphaColor kNotePhotoGreen = 0xFF287D25;

}  // namespace

TControllerNotePhoto::TControllerNotePhoto(TKOApplication& application, TNotePhoto& view)
    : view(view), application(application) {}

// Defined here because the header only forward-declares TControllerPartToolHeader, and its
// unique_ptr needs the full type to delete it.
TControllerNotePhoto::~TControllerNotePhoto() = default;

void TControllerNotePhoto::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    view.btnClose->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
}

void TControllerNotePhoto::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
}

// The strips at the edges take fixed heights and Layout3 takes the rest: at the design height that
// is 1024 - 32 - 50 - 240 = 702 for the picture area.
TNotePhoto::TNotePhoto(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("NotePhoto"));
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
    btnClose = frames::AddButton(this, Layout2, QStringLiteral("btnClose"), ui::AlignLayout::HorzCenter, QStringLiteral("Close"), 16);
    btnClose->SetSize(227, 30);
    // 10 above, 30 of button and 10 below add up to the 50 of Layout2; a change to one of these
    // needs a change to another.
    btnClose->SetMargins(ui::Bounds(0, 10, 0, 10));
    btnClose->SetFontColor(kNotePhotoGreen);
    btnClose->SetBackgroundColor(kNotePhotoGreen);
    btnClose->SetShowFill(false);

    Layout1 = new ui::Layout(this);
    Layout1->SetName(QStringLiteral("Layout1"));
    Layout1->SetAlign(ui::AlignLayout::Bottom);
    Layout1->SetHeight(240);
    Layout1->SetParent(this);
    lblAddACaption = frames::AddLabel(this, Layout1, QStringLiteral("lblAddACaption"), ui::AlignLayout::Top, 15, 0xFF333333,
                                      QStringLiteral("Add a caption to this photo (optional)."));
    lblAddACaption->SetHeight(30);
    lblAddACaption->SetMargins(ui::Bounds(20, 0, 20, 0));
    lblBuildNumber = frames::AddLabel(this, Layout1, QStringLiteral("lblBuildNumber"), ui::AlignLayout::Bottom, 12, 0xFF808080,
                                      GetBuildText());
    lblBuildNumber->SetHeight(24);
    lblBuildNumber->SetMargins(ui::Bounds(0, 0, 12, 4));
    lblBuildNumber->SetTextAlign(ui::TextAlign::Trailing);
    // The memo fills what the two labels leave of Layout1: 240 - 30 - 24 = 186 high, before
    // margins.
    memPhoto = new ui::Memo(this);
    memPhoto->SetName(QStringLiteral("memPhoto"));
    memPhoto->SetAlign(ui::AlignLayout::Client);
    memPhoto->SetMargins(ui::Bounds(20, 4, 20, 4));
    memPhoto->SetParent(Layout1);

    Layout3 = new ui::Layout(this);
    Layout3->SetName(QStringLiteral("Layout3"));
    Layout3->SetAlign(ui::AlignLayout::Client);
    Layout3->SetParent(this);
    imgPhoto = new ui::Image(this);
    imgPhoto->SetName(QStringLiteral("imgPhoto"));
    imgPhoto->SetAlign(ui::AlignLayout::Client);
    imgPhoto->SetMargins(ui::Bounds(10, 10, 10, 10));
    imgPhoto->SetParent(Layout3);
    // Made last, because the controller works directly on the controls created above.
    controller = std::make_unique<TControllerNotePhoto>(application, *this);
}

// Members are destroyed in reverse order of declaration, so the controller, declared last, goes
// before the rest of the view it refers to.
TNotePhoto::~TNotePhoto() = default;

TScreenFactory NotePhotoScreen(TKOApplication& application) { return FrameFactory<TNotePhoto>(application); }
