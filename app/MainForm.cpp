/*
 * Builds the main window in code, fills its tabs with the registered screens and runs the
 * program's start and end. The table kScreenTabs ties each view to a named tab, and creation,
 * lookup and registration all go through it. BuildComponents must run before BuildScreens, which
 * needs the tabs, and the controller comes after both. Showing the form sizes the shared parts and
 * starts Timer1, whose tick runs the application's start-up behind the splash. Closing cancels
 * pop-ups, stores the front screen's work and then tells each frame to stop.
 */
#include "app/MainForm.h"

#include "app/ApplicationObject.h"
#include "app/ControlMover.h"
#include "app/ControllerMainView.h"
#include "app/PresentationController.h"
#include "app/ProductLogo.h"
#include "app/ScreenRegistry.h"
#include "app/UnhandledException.h"
#include "app/ViewControllerBase.h"
#include "platform/log/Log.h"
#include "platform/log/Version.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/CalloutPanel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/Image.h"
#include "platform/ui/PageScrollBox.h"
#include "platform/ui/PopupOverlay.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// Where each screen's tab lies: the screens' tab control, or the pop-over layer's.
struct ScreenTab {
    TViewEnum view;
    // Becomes the tab's component name, by which TabOf finds it again, so it must be unique within
    // its tab control.
    const char* tabName;
    bool popOver;
};

// A view without a row here has no tab: TabOf returns null, BuildScreens creates no frame for it
// and GotoView raises. The rows also give the order in which tabs are added and screens
// registered.
constexpr ScreenTab kScreenTabs[] = {
    {TViewEnum::Welcome, "TAWelcome", false},
    {TViewEnum::Home, "TAHome", false},
    {TViewEnum::Account, "TAAccount", false},
    {TViewEnum::CaseData, "TACaseData", false},
    {TViewEnum::ClientInfo, "TAClientInfo", false},
    {TViewEnum::MeasuresAndNotes, "TAMeasuresAndNotes", false},
    {TViewEnum::NotePhoto, "TANotePhoto", false},
    {TViewEnum::CaseComplete, "TACaseComplete", false},
    {TViewEnum::Synchronize, "TASynchronize", false},
    {TViewEnum::OperatingSchedules, "TAOperatingSchedules", false},
    {TViewEnum::NewOperatingSchedule, "TANewOperatingSchedule", false},
    {TViewEnum::ViewEditOperatingSchedule, "TAViewEditOperatingSchedule", false},
    {TViewEnum::PhotoDevice, "TAPhotoDevice", false},
    {TViewEnum::NewFileWithProgram, "TANewFileWithProgram", false},
    {TViewEnum::NewTieredCost, "TANewTieredCost", false},
    {TViewEnum::ViewEditTieredCost, "TAViewEditTieredCost", false},
    {TViewEnum::BuildingInfo, "TABuildingInfo", false},
    {TViewEnum::Attachments, "TAAttachments", false},
    {TViewEnum::PopOverrideControlEnergyReduction, "tiPopOverrideControlEnergyReduction", true},
    {TViewEnum::PopMeasureInfo, "tiPopMeasureInfo", true},
    {TViewEnum::ListViewDisplay, "taListView", false},
    {TViewEnum::EditProposalNew, "taProposalNew", false},
    {TViewEnum::Drawings, "taDrawings", false},
};

const ScreenTab* FindScreenTab(TViewEnum view) {
    for (const ScreenTab& entry : kScreenTabs)
        if (entry.view == view) return &entry;
    return nullptr;
}

// The shared frames' sizes that the form sets when it is shown.
struct PartSize {
    // Compared with ClassName() as a whole string, case included; a name that matches nothing has
    // no effect.
    const char* className;
    float size;
};
constexpr PartSize kPartHeights[] = {
    {"TToolHeaderSimple", 32}, {"TToolHeader", 32},       {"TDetail", 80},
    {"TContentHeader", 81},    {"TNewAmount", 131},       {"TSearchHeader", 48},
    {"TSearchInfoHeader", 32}, {"TNavigationHeader", 66}, {"TItemHeader", 32},
};
constexpr const char* kSidebars[] = {
    "TSidebar",      "TSideBarAddItem",        "TSideBarAddRemove",      "TSideBarCaseData",         "TSideBarHome",
    "TSideBarSimple", "TSidebarAddRemovePhoto", "TSidebarAreaItemDetail", "TSidebarMeasuresAndNotes",
};
constexpr float kSidebarWidth = 110;

// Visits the control first and then each child's subtree, hidden ones included. The control must
// not be null.
template <class Visit>
void WalkTree(ui::Control* control, const Visit& visit) {
    visit(control);
    for (ui::Control* child : control->Controls()) WalkTree(child, visit);
}

}  // namespace

TDisplayMetrics PrimaryDisplayMetrics() {
    TDisplayMetrics metrics;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return metrics;
    metrics.available = true;
    metrics.screenScale = float(screen->devicePixelRatio());
    metrics.pixelsPerInch = float(screen->physicalDotsPerInch());
    // Qt gives the geometry in device-independent pixels, so the ratio turns it into physical
    // ones: 1280 wide at a ratio of 2 becomes 2560.
    metrics.physicalWidth = float(screen->geometry().width() * screen->devicePixelRatio());
    metrics.physicalHeight = float(screen->geometry().height() * screen->devicePixelRatio());
    return metrics;
}

double FormScaleForDisplay(const TDisplayMetrics& metrics, double& diagonal) {
    diagonal = 0;
    // The density check also keeps the division below away from zero.
    if (!metrics.available || metrics.screenScale <= 1 || metrics.pixelsPerInch < 1) return 1.0;
    diagonal = std::hypot(double(metrics.physicalWidth), double(metrics.physicalHeight)) / metrics.pixelsPerInch;
    return diagonal < 6.0 ? 1.0 / metrics.screenScale : 1.0;
}

TViewMain::TViewMain(TKOApplication& application, const TScreenRegistry& screens) : application(application) {
    SetName(QStringLiteral("ViewMain"));
    SetCaption(QStringLiteral("Kelvane TAVO"));
    SetSize(DefaultWidth, DefaultHeight);
    BuildComponents();
    BuildScreens(screens);
    // Hooked up after the build, so that the SetSize above and the building itself do not run
    // handlers on a half-built form.
    OnShow = [this](rtl::TObject*) { FormShow(); };
    OnResize = [this](rtl::TObject*) { FormResize(); };
    OnKeyUp = [this](rtl::TObject*, int& key, QChar& keyChar, ui::ShiftState) { FormKeyUp(key, keyChar); };
    OnClose = [this](rtl::TObject*) { FormClose(); };

    // FormCreate.
    try {
        // The settings are read, changed in one field and written back, so that the other formats
        // stay as they were.
        rtl::TFormatSettings format = rtl::FormatSettings();
        format.DecimalSeparator = QLatin1Char('.');
        rtl::SetFormatSettings(format);
        numberEditorDelayTimer = new ui::Timer(this);
        // Off until an editor asks for a delayed selection; SelectAllTimer switches it off again
        // after one tick.
        numberEditorDelayTimer->SetEnabled(false);
        numberEditorDelayTimer->SetInterval(10);
        numberEditorDelayTimer->OnTimer = [this](rtl::TObject*) { SelectAllTimer(); };
        FController = std::make_unique<TControllerMain>(*this);
        application.InitializeMainView(FController.get());
        application.popover = popAreaState;
    } catch (...) {
        // A constructor that throws gets no destructor call, so the registrations are taken back
        // here; otherwise the presentation controller would keep pointers into a form that is
        // gone.
        UnregisterScreens();
        application.PresentationController().SetControllerMain(nullptr);
        throw;
    }
}

// FAlive goes false first, for the start-up failure callback that may still be waiting and holds
// its own copy of it. The screens are unregistered while their frames still exist.
TViewMain::~TViewMain() {
    *FAlive = false;
    UnregisterScreens();
    // Cleared only if it is still this form's controller, so that one set by another form since
    // then stays. The pop-over below is treated the same way.
    if (application.PresentationController().ControllerMain() == FController.get())
        application.PresentationController().SetControllerMain(nullptr);
    if (application.popover == popAreaState) application.popover = nullptr;
}

// The layers are parented to the form in the order screens, grey pop-over layer, wait message,
// splash. The splash is the one overlay that starts visible; Timer1Timer hides it after a good
// start-up.
void TViewMain::BuildComponents() {
    Timer1 = new ui::Timer(this);
    Timer1->SetName(QStringLiteral("Timer1"));
    // FormShow switches it on, so start-up cannot begin before the form is shown.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(kStartupDelayMs);
    Timer1->OnTimer = [this](rtl::TObject*) { Timer1Timer(); };

    layoutScaling = new ui::Layout(this);
    layoutScaling->SetName(QStringLiteral("layoutScaling"));
    layoutScaling->SetAlign(ui::AlignLayout::Client);
    layoutScaling->SetParent(this);

    // A screen that needs more height than the window has scrolls (a landscape tablet,
    // a dense screen); one that fits is laid out in the window as it is.
    sbScreens = new ui::PageScrollBox(this);
    sbScreens->SetName(QStringLiteral("sbScreens"));
    sbScreens->SetAlign(ui::AlignLayout::Client);
    sbScreens->SetParent(layoutScaling);

    TCMain = new ui::TabControl(this);
    TCMain->SetName(QStringLiteral("TCMain"));
    TCMain->SetAlign(ui::AlignLayout::Client);
    // No tab headers: screens change through GotoView and not by a tap on a tab.
    TCMain->SetTabPosition(ui::TabPosition::None);
    TCMain->SetParent(sbScreens);
    // A screen comes to the front with its top in view.
    TCMain->OnChange = [this](rtl::TObject*) { sbScreens->ScrollToTop(); };

    // Half-transparent black (alpha 0x80 of 0xFF) over the screens. The pop-over panel is its
    // child, so showing or hiding this rectangle does the same for the panel.
    rectGrayBackground = new ui::Rectangle(this);
    rectGrayBackground->SetName(QStringLiteral("rectGrayBackground"));
    rectGrayBackground->SetAlign(ui::AlignLayout::Contents);
    rectGrayBackground->SetFillColor(0x80000000);
    rectGrayBackground->SetStrokeKind(ui::BrushKind::None);
    rectGrayBackground->SetVisible(false);
    rectGrayBackground->SetParent(this);

    popAreaState = new ui::CalloutPanel(this);
    popAreaState->SetName(QStringLiteral("popAreaState"));
    popAreaState->SetBounds(72, 80, 633, 689);
    popAreaState->SetPadding(ui::Bounds(0, 11, 0, 0));
    popAreaState->SetCalloutWidth(23);
    popAreaState->SetCalloutLength(11);
    popAreaState->SetParent(rectGrayBackground);

    tcPopOver = new ui::TabControl(this);
    tcPopOver->SetName(QStringLiteral("tcPopOver"));
    tcPopOver->SetAlign(ui::AlignLayout::Client);
    tcPopOver->SetTabPosition(ui::TabPosition::None);
    tcPopOver->SetParent(popAreaState);

    // Both tab controls must exist by now. The tabs have no caption and are known by name alone.
    for (const ScreenTab& entry : kScreenTabs) {
        ui::TabControl* tabs = entry.popOver ? tcPopOver : TCMain;
        ui::TabItem* tab = tabs->Add(QString());
        tab->SetName(QLatin1String(entry.tabName));
    }

    // Like the grey layer, it covers the form while visible; the controller sets lblWaitMessage
    // and shows it.
    rectWaitMessage = new ui::Rectangle(this);
    rectWaitMessage->SetName(QStringLiteral("rectWaitMessage"));
    rectWaitMessage->SetAlign(ui::AlignLayout::Contents);
    rectWaitMessage->SetFillColor(0x80000000);
    rectWaitMessage->SetStrokeKind(ui::BrushKind::None);
    rectWaitMessage->SetVisible(false);
    rectWaitMessage->SetParent(this);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Center);
    Rectangle1->SetSize(338, 122);
    Rectangle1->SetFillColor(ui::Colors::White);
    Rectangle1->SetStrokeKind(ui::BrushKind::None);
    Rectangle1->SetXRadius(5);
    Rectangle1->SetYRadius(5);
    Rectangle1->SetPadding(ui::Bounds(8, 8, 12, 8));
    Rectangle1->SetParent(rectWaitMessage);

    auto* iconLayout = new ui::Layout(this);
    iconLayout->SetAlign(ui::AlignLayout::Left);
    iconLayout->SetWidth(50);
    iconLayout->SetParent(Rectangle1);
    Text1 = new ui::Text(this);
    Text1->SetName(QStringLiteral("Text1"));
    Text1->SetAlign(ui::AlignLayout::Client);
    Text1->SetFont({QStringLiteral("tavo"), 36, 0});
    Text1->SetColor(0xFF3E943B);
    Text1->SetHorzTextAlign(ui::TextAlign::Center);
    Text1->SetText(QStringLiteral("q"));
    Text1->SetParent(iconLayout);

    lblWaitMessage = new ui::Text(this);
    lblWaitMessage->SetName(QStringLiteral("lblWaitMessage"));
    lblWaitMessage->SetAlign(ui::AlignLayout::Client);
    lblWaitMessage->SetFontSize(18);
    lblWaitMessage->SetWordWrap(true);
    lblWaitMessage->SetTrimming(ui::TextTrimming::Word);
    lblWaitMessage->SetParent(Rectangle1);

    rectSplash = new ui::Rectangle(this);
    rectSplash->SetName(QStringLiteral("rectSplash"));
    rectSplash->SetAlign(ui::AlignLayout::Contents);
    rectSplash->SetFillColor(ui::Colors::White);
    rectSplash->SetStrokeKind(ui::BrushKind::None);
    rectSplash->SetParent(this);

    ImageControl1 = new ui::ImageControl(this);
    ImageControl1->SetName(QStringLiteral("ImageControl1"));
    ImageControl1->SetAlign(ui::AlignLayout::Center);
    ImageControl1->SetSize(550, 550);
    ImageControl1->SetBitmap(DrawProductLogo(550));
    ImageControl1->SetHitTest(false);
    ImageControl1->SetParent(rectSplash);

    lblBuildNumber = new ui::Text(this);
    lblBuildNumber->SetName(QStringLiteral("lblBuildNumber"));
    lblBuildNumber->SetAlign(ui::AlignLayout::Bottom);
    lblBuildNumber->SetHeight(18);
    lblBuildNumber->SetMargins(ui::Bounds(0, 0, 8, 4));
    lblBuildNumber->SetHorzTextAlign(ui::TextAlign::Trailing);
    lblBuildNumber->SetColor(0xFF555555);
    lblBuildNumber->SetText(QStringLiteral("Build ---"));
    lblBuildNumber->SetParent(rectSplash);

    // Above the build text (aligned to the bottom after it).
    lblStartupProgress = new ui::Text(this);
    lblStartupProgress->SetName(QStringLiteral("lblStartupProgress"));
    lblStartupProgress->SetAlign(ui::AlignLayout::Bottom);
    lblStartupProgress->SetHeight(24);
    lblStartupProgress->SetMargins(ui::Bounds(0, 0, 0, 48));
    lblStartupProgress->SetFontSize(16);
    lblStartupProgress->SetHorzTextAlign(ui::TextAlign::Center);
    lblStartupProgress->SetColor(0xFF555555);
    lblStartupProgress->SetHitTest(false);
    lblStartupProgress->SetParent(rectSplash);

    ImageList = new ui::ImageList(this);
    ImageList->SetName(QStringLiteral("ImageList"));
    ImageList->Add(DrawProductLogo(26, 2).CreateThumbnail(196, 52));
}

// Each factory builds its frame on the view's tab, and the frame's controller is registered for
// that view. A view without a factory, or whose factory returns null, keeps an empty tab and has
// no controller registered here.
void TViewMain::BuildScreens(const TScreenRegistry& screens) {
    TPresentationController& presentation = application.PresentationController();
    for (const ScreenTab& entry : kScreenTabs) {
        const TScreenFactory* factory = screens.Find(entry.view);
        if (!factory) continue;
        TScreenFrame* frame = (*factory)(TabOf(entry.view));
        if (!frame) continue;
        try {
            presentation.RegisterViewController(entry.view, frame->Controller());
        } catch (...) {
            // The constructor calls this outside its own try block, so the screens registered so
            // far have to be taken back here. The failing view is not in FScreens yet and is left
            // out.
            UnregisterScreens();
            throw;
        }
        // Noted only after the registration succeeded, so that UnregisterScreens names just the
        // views registered here.
        FScreens.push_back(entry.view);
        FFrames.push_back(frame);
    }
}

// Emptying the lists makes a second call harmless. The frames are only forgotten here, not freed.
void TViewMain::UnregisterScreens() {
    for (TViewEnum view : FScreens) application.PresentationController().UnregisterViewController(view);
    FScreens.clear();
    FFrames.clear();
}

// Searches by name in the tab control that the table gives, so the result does not depend on the
// tab's index. Null when the view has no row or no tab bears the name.
ui::TabItem* TViewMain::TabOf(TViewEnum view) const {
    const ScreenTab* entry = FindScreenTab(view);
    if (!entry) return nullptr;
    ui::TabControl* tabs = entry->popOver ? tcPopOver : TCMain;
    for (int i = 0; i < tabs->TabCount(); ++i)
        if (tabs->Tabs(i)->Name() == QLatin1String(entry->tabName)) return tabs->Tabs(i);
    return nullptr;
}

ui::TabControl* TViewMain::TabControlOf(TViewEnum view) const {
    const ScreenTab* entry = FindScreenTab(view);
    if (!entry) return nullptr;
    return entry->popOver ? tcPopOver : TCMain;
}

// ---- events ---------------------------------------------------------------------------------

void TViewMain::ApplicationIdle() { application.IdleTickTime = rtl::Now(); }

void TViewMain::SelectAllTimer() {
    numberEditorDelayTimer->SetEnabled(false);
    // The pointer is cleared after use, so one request selects the text once and a tick without an
    // editor does nothing.
    if (numberEditorDelayedEditor) {
        numberEditorDelayedEditor->SelectAll();
        numberEditorDelayedEditor = nullptr;
    }
}

// Covers the tabs of TCMain only; parts on the pop-over's tabs keep their size. The class name
// must match exactly, so a derived class reporting another name is passed over.
void TViewMain::SetPartHeight(const QString& className, float height) {
    for (int i = 0; i < TCMain->TabCount(); ++i)
        WalkTree(TCMain->Tabs(i), [&](ui::Control* c) {
            if (c->ClassName() == className) c->SetHeight(height);
        });
}

void TViewMain::SetPartWidth(const QString& className, float width) {
    for (int i = 0; i < TCMain->TabCount(); ++i)
        WalkTree(TCMain->Tabs(i), [&](ui::Control* c) {
            if (c->ClassName() == className) c->SetWidth(width);
        });
}

void TViewMain::FormShow() {
    // The platform resizes a form when it first shows it.
    if (!FResized) FormResize();
    // Runs after the screens were built in the constructor, since only parts already in the tabs
    // are reached.
    for (const PartSize& part : kPartHeights) SetPartHeight(QLatin1String(part.className), part.size);
    for (const char* sidebar : kSidebars) SetPartWidth(QLatin1String(sidebar), kSidebarWidth);
    for (int i = 0; i < TCMain->TabCount(); ++i)
        WalkTree(TCMain->Tabs(i), [](ui::Control* c) {
            // The cast is unchecked: whatever reports the class name TButton has to be a
            // ui::TextControl.
            if (c->ClassName() == u"TButton") static_cast<ui::TextControl*>(c)->SetFontFamily(QString());
        });
    // Start-up waits for the timer, so this handler can return and the window can appear with its
    // splash first.
    Timer1->SetEnabled(true);
    lblBuildNumber->SetText(GetBuildText());
}

void TViewMain::Timer1Timer() {
    // Switched off before the long work: Startup reports progress through Breathe, and another
    // tick during it must not start the application twice.
    Timer1->SetEnabled(false);
    QElapsedTimer timer;
    timer.start();
    bool started = false;
    QString failure;
    {
        ui::WindowBusyScope busy;
        // A listener already there hears the progress first.
        const TKOApplication::TProgressEvent listener = application.OnProgress;
        // Wraps the listener found there for the length of the start-up; it is put back afterwards
        // whether Startup succeeded or not, so the handler holding this form does not stay behind.
        application.OnProgress = [this, listener](const QString& text) {
            if (listener) listener(text);
            StartupProgress(text);
        };
        // An exception from Startup ends up as false and a text in failure, so the lines after it
        // run in both cases. The last lambda takes its own copy of FAlive because reading the
        // member would need the form to exist still.
        started = RunReportingExceptions(
            QStringLiteral("TKOApplication.Startup"), [this] { application.Startup(); }, &failure,
            [this, alive = FAlive] {
                // The message can be answered after the form has gone.
                if (*alive && OnStartupFailureAnswered) OnStartupFailureAnswered(this);
            });
        application.OnProgress = listener;
        // Input given meanwhile was meant for the splash: it goes before the first
        // screen comes to the front.
        busy.LetRepaint();
    }
    // Taken before the result is looked at, so a failed start-up has its time as well.
    FStartupMs = timer.elapsed();
    // A failed start-up leaves the splash in front, and the program ends.
    if (!started) {
        if (OnStartupFailed) OnStartupFailed(failure);
        return;
    }
    rectSplash->SetVisible(false);
    if (OnStartupDone) OnStartupDone(this);
}

// Called from inside Startup while Timer1Timer is still running, so the main thread does not
// return to its event loop between two texts by itself.
void TViewMain::StartupProgress(const QString& text) {
    lblStartupProgress->SetText(text);
    rtl::MainThread::Breathe();
}

void TViewMain::FormKeyUp(int& key, QChar& keyChar) {
    // With the keyboard up the key is left untouched, so going back takes a further press once the
    // keyboard is gone.
    if (key != ui::vk::HardwareBack || FController->KeyboardVisible()) return;
    // Both are references: clearing them lets the caller see that the key was used here.
    key = 0;
    keyChar = QChar();
    application.PresentationController().Back();
}

// Closing the window ends the program. Going back here, as the back key does, would
// enter the screen below, which may start a job on the way out: the open pop-ups are
// cancelled as their Cancel does, then the screen in front stores what its leave
// stores, no one asked anything, and no other screen is entered.
void TViewMain::FormClose() {
    // A second close, for instance one set off while pop-ups are being cancelled, must not store
    // and stop everything again.
    if (FClosing) return;
    FClosing = true;
    // Closing before the first tick also calls off a start-up that has not begun.
    Timer1->SetEnabled(false);
    const ui::QuietDialogsScope quiet;
    // Each step has its own try block, so a pop-up that fails to cancel does not keep the screen
    // in front from storing its work.
    try {
        ui::CancelPopupsUnder(this);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("TViewMain.FormClose: a pop-up could not be cancelled: %1").arg(rtl::MessageOf(e)));
    }
    try {
        application.PresentationController().StoreOnQuit();
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("TViewMain.FormClose: %1 could not store its work: %2")
                                 .arg(ViewName(application.PresentationController().GetCurrentView()),
                                      rtl::MessageOf(e)));
    }
    // Goes to all frames, not just the one in front, since a screen in the background may have
    // work running too. The catch is inside the loop, so one failure does not spare the rest.
    for (TScreenFrame* frame : FFrames) {
        try {
            frame->ProgramClosing();
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("TViewMain.FormClose: %1 could not stop its work: %2")
                                     .arg(frame->Name(), rtl::MessageOf(e)));
        }
    }
}

void TViewMain::FormResize() {
    // Set before the early return below, so that FormShow does not repeat the call even when no
    // metrics are available.
    FResized = true;
    LogMessage(ltInfo, QStringLiteral("TViewMain.FormResize : Start"));
    // Back to 1 first: without metrics, or on a display that needs no scaling, that is the value
    // the control mover reads.
    SetFormScaleFactor(1.0);
    const TDisplayMetrics metrics = DisplayMetrics ? DisplayMetrics() : TDisplayMetrics();
    if (!metrics.available) return;
    LogMessage(ltInfo, QStringLiteral("TViewMain.FormResize : DisplayMetrics"));
    double diagonal = 0;
    const double factor = FormScaleForDisplay(metrics, diagonal);
    if (diagonal > 0) {
        LogMessage(ltInfo, QStringLiteral("screen scale : ") + QString::number(double(metrics.screenScale)));
        LogMessage(ltInfo, QStringLiteral("screen size (inches) : ") + QString::number(diagonal));
    }
    if (factor != 1.0) {
        SetFormScaleFactor(factor);
        // Only the screens lie in this layout; the pop-over layer, wait message and splash are
        // parented to the form itself and keep their size. The factor stored above must be the
        // same, because the control mover converts between screen and layout units with it.
        layoutScaling->SetScale({float(factor), float(factor)});
    }
}
