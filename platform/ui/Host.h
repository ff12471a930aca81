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

#include <QImage>
#include <QString>
#include <memory>

class QWidget;

namespace ui {

class Form;

// `form` rendered at `scale` device pixels per point (the image carries that ratio).
QImage RenderForm(Form& form, float scale = 1);

class WindowHost {
public:
    // The window shows `form`, which must outlive the host.
    explicit WindowHost(Form& form);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Shows the window; the form's OnShow fires the first time.
    void Show();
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
