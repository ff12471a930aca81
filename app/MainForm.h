#pragma once
// The main form: every screen on one tab control with hidden headers (TCMain, inside
// the scaling layout), the pop-over layer with its callout panel and the two pop-over
// screens, the wait message and the splash, which covers the form from its creation
// until start-up has presented the first screen. Laid out for 768 by 1024 logical
// points, caption "Kelvane TAVO". A screen that needs more height than the window has
// (a landscape tablet, a dense screen) scrolls (sbScreens, around TCMain); one that
// fits is laid out in the window.
//
// Creating it makes the registered screens on their tabs (registering their
// controllers with the presentation controller), creates the main form's controller
// and opens the local database through the application object. One second after it
// is first shown it starts the application (TKOApplication::Startup) and hides the
// splash; when start-up fails the splash stays, the error is reported and the program
// told (OnStartupFailed), which then ends.
//
// The start-up runs on the main thread with the windows busy (ui::WindowBusyScope):
// nothing but paints, resizes and exposes reaches the window until the first screen
// is in front (input meant for the splash is dropped, timers and queued calls wait, a
// request to close the window is kept until the start-up, its save of the store
// included, is over). The window repaints meanwhile (the start-up lets the event
// loop turn about every 50 ms: rtl::MainThread::Breathe), and the splash, which has
// stood for a second when the start-up begins, shows how far it is
// (lblStartupProgress: "Checking project file 12 of 200").
//
// The hardware back key (Escape on a desktop) goes back unless the virtual keyboard is
// shown. Closing the form ends the program: it does not navigate, the start-up that
// has not run yet is dropped, the open pop-ups are cancelled as their Cancel does
// (ui::CancelPopupsUnder), the screen in front stores what its leave stores
// (TViewControllerBaseImpl::StoreLeave: no job, no other screen, the dialogs quiet so
// no question is asked), and every screen is told (TScreenFrame::ProgramClosing), so no job starts
// from then on and a running one is cancelled and waited for.

#include "app/ViewEnum.h"
#include "platform/ui/Form.h"

#include <functional>
#include <memory>

class TKOApplication;
class TControllerMain;
class TScreenFrame;
class TScreenRegistry;
namespace ui {
class CalloutPanel;
class Edit;
class ImageControl;
class ImageList;
class Layout;
class PageScrollBox;
class Rectangle;
class TabControl;
class TabItem;
class Text;
class Timer;
}  // namespace ui

// What the display tells about itself (all zero when it tells nothing).
struct TDisplayMetrics {
    bool available = false;
    float screenScale = 0;
    float pixelsPerInch = 0;
    float physicalWidth = 0;  // in pixels
    float physicalHeight = 0;
};

// The display of the primary screen.
TDisplayMetrics PrimaryDisplayMetrics();
// The form scale factor for a display: 1, or 1 / scale on a screen whose diagonal is
// below 6 inches; `diagonal` receives the diagonal in inches (0 when not computed).
double FormScaleForDisplay(const TDisplayMetrics& metrics, double& diagonal);

class TViewMain : public ui::Form {
public:
    // The start-up delay after the form is first shown, in milliseconds.
    static constexpr int kStartupDelayMs = 1000;

    TViewMain(TKOApplication& application, const TScreenRegistry& screens);
    ~TViewMain() override;
    QString ClassName() const override { return QStringLiteral("TViewMain"); }

    // ---- components ------------------------------------------------------------------
    ui::Timer* Timer1 = nullptr;
    ui::Layout* layoutScaling = nullptr;
    // Between layoutScaling and TCMain: scrolls a screen higher than the window.
    ui::PageScrollBox* sbScreens = nullptr;
    ui::TabControl* TCMain = nullptr;
    ui::Rectangle* rectGrayBackground = nullptr;
    ui::CalloutPanel* popAreaState = nullptr;
    ui::TabControl* tcPopOver = nullptr;
    ui::Rectangle* rectWaitMessage = nullptr;
    ui::Rectangle* Rectangle1 = nullptr;
    ui::Text* Text1 = nullptr;
    ui::Text* lblWaitMessage = nullptr;
    ui::Rectangle* rectSplash = nullptr;
    ui::ImageControl* ImageControl1 = nullptr;
    ui::Text* lblBuildNumber = nullptr;
    // How far the start-up is, above the build text (empty until it reports).
    ui::Text* lblStartupProgress = nullptr;
    ui::ImageList* ImageList = nullptr;
    ui::Timer* numberEditorDelayTimer = nullptr;
    ui::Edit* numberEditorDelayedEditor = nullptr;

    TControllerMain& Controller() const { return *FController; }
    TKOApplication& Application() const { return application; }

    // The tab of a screen and the tab control holding it; null for None.
    ui::TabItem* TabOf(TViewEnum view) const;
    ui::TabControl* TabControlOf(TViewEnum view) const;
    // The screens made on their tabs.
    const std::vector<TViewEnum>& Screens() const { return FScreens; }

    // ---- events ------------------------------------------------------------------------
    void FormShow();
    void FormResize();
    void FormKeyUp(int& key, QChar& keyChar);
    // Once only; later calls do nothing.
    void FormClose();
    // FormClose has run: the program is ending.
    bool IsClosing() const { return FClosing; }
    void Timer1Timer();
    void SelectAllTimer();
    // The main loop is about to wait: the application notes the time of the idle turn.
    void ApplicationIdle();

    // Every control of the screens' tabs whose class name is `className` gets the height
    // (width).
    void SetPartHeight(const QString& className, float height);
    void SetPartWidth(const QString& className, float width);

    // Where FormResize reads the display from (the primary screen by default).
    std::function<TDisplayMetrics()> DisplayMetrics = PrimaryDisplayMetrics;
    // After the start-up has run and the splash is hidden (not after a failed start-up).
    ui::TNotifyEvent OnStartupDone;
    // After a failed start-up, with its message, shown over the splash meanwhile; and
    // once that message has been answered. Nothing but the splash can be reached then:
    // the program ends.
    std::function<void(const QString& message)> OnStartupFailed;
    ui::TNotifyEvent OnStartupFailureAnswered;
    // How long the start-up took, in milliseconds (0 before it ran).
    qint64 StartupDurationMs() const { return FStartupMs; }

private:
    void BuildComponents();
    // The start-up's progress line on the splash; the window repaints.
    void StartupProgress(const QString& text);
    void BuildScreens(const TScreenRegistry& screens);
    void UnregisterScreens();

    TKOApplication& application;
    std::unique_ptr<TControllerMain> FController;
    std::vector<TViewEnum> FScreens;
    std::vector<TScreenFrame*> FFrames;  // owned by their tabs
    bool FResized = false;
    bool FClosing = false;
    // False once the form is destroyed (for answers that come later).
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    qint64 FStartupMs = 0;
};
