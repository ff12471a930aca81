#pragma once
// The window the control tree lives in: one widget sized to the form (768 by 1024
// logical points by default) that paints the form through the QPainter canvas at the
// screen's device pixel ratio and maps mouse, touch (the first touch point, with the
// touch flag), wheel and keys to the form's dispatch. A desktop has no hardware back
// key: Escape stands in for it. Escape goes down as Escape (a dialog or a drop-down
// closes on it); when nothing consumed it, it comes up as the hardware back key
// (vk::HardwareBack). It runs on the offscreen
// platform as well; RenderForm draws a form into an image without any window. The
// web views of the form's tree (WebBrowser) are native children of the widget, placed
// over their controls after each paint, and giving way while the form draws something
// over their places (WebBrowser.h).
//
// While the windows are busy (WindowBusyScope: the program's start-up, which runs on
// the main thread behind the splash), a window only repaints: it follows resizes and
// exposes and paints what changed, gives its form no input (taps, keys, the wheel,
// the pointer's moves are dropped: they were meant for the splash), keeps a request
// to close it until the busy time ends and closes then, and no timer of the timer
// service and no queued call runs.

#include <QImage>
#include <QMargins>
#include <QSize>
#include <QString>
#include <memory>

class QEvent;
class QWidget;

namespace ui {

class Form;

// `form` rendered at `scale` device pixels per point (the image carries that ratio).
QImage RenderForm(Form& form, float scale = 1);

// The size of a window whose content is `wanted` points on a screen whose available
// area (without panels and docks) is `available` points, the window system's frame
// around the content taking `frame`: at most what the area holds, frame included.
QSize FitWindowSize(QSize wanted, QSize available, QMargins frame = QMargins());

class WindowBusyScope {
public:
    // The windows are busy from now: timers and queued calls are held
    // (rtl::TimerService, rtl::MainThread).
    WindowBusyScope();
    // Released: held timers and queued calls run on the following turns; a window
    // asked to close meanwhile closes on the next turn of the event loop.
    ~WindowBusyScope();
    WindowBusyScope(const WindowBusyScope&) = delete;
    WindowBusyScope& operator=(const WindowBusyScope&) = delete;

    // One turn of the event loop, without waiting: the windows' resizes, exposes and
    // paints run; input is dropped, a close request kept, timers and queued calls wait.
    void LetRepaint();
    // Some window was asked to close meanwhile.
    static bool CloseAsked();
};

// A WindowBusyScope exists.
bool WindowsBusy();
// What a user's hands give a widget: taps, keys, the wheel, the pointer's moves and
// entering, text input, drops (told by the event's type alone: the web engine's own
// objects carry no type information to ask).
bool IsUserInput(const QEvent* e);

class WindowHost {
public:
    // The window shows `form`, which must outlive the host.
    explicit WindowHost(Form& form);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Shows the window; the form's OnShow fires the first time.
    void Show();
    // Cuts the window to the available area of its screen (FitWindowSize, the frame
    // the window system gives it counted once it is known), and moves it into that
    // area when it was cut; the form follows the window's size (what it holds scrolls
    // where it needs more height: PageScrollBox). Returns the window's content size.
    QSize FitToScreen();
    // Paints pending changes now (tests; the event loop does it otherwise).
    void Flush();
    // The window's content as the screen shows it.
    QImage Grab();
    bool SaveScreenshot(const QString& path);
    QWidget* Widget();
    Form& GetForm() { return m_form; }

private:
    Form& m_form;
    std::unique_ptr<QWidget> m_widget;
};

}  // namespace ui
