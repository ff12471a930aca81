/*
 * Connects a Form to a Qt widget, and can also render a form to an image without a window. Qt's
 * paint, size, pointer and key events are translated and dispatched to the form, while the form's
 * invalidations come back as widget updates. Busy scopes share a counter and a list of windows
 * asked to close: while the counter is above zero the widget swallows user input and records
 * closes, and the end of the outermost scope posts those closes again.
 */
#include "platform/ui/Host.h"

#include "platform/rtl/MainThread.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Form.h"
#include "platform/ui/WebBrowser.h"
#include "platform/ui/PainterCanvas.h"
#include "platform/ui/internal/QtConvert.h"
#include "platform/ui/internal/WindowManagerClose.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QTouchEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

QImage RenderForm(Form& form, float scale) {
    // Rounded up so that a partly covered last pixel is kept: a width of 33.5 at scale 1.5 is
    // 50.25 and gives 51 pixels.
    const int w = int(std::ceil(form.Width() * scale));
    const int h = int(std::ceil(form.Height() * scale));
    // An image without pixels is null in Qt and cannot be painted on, so an empty form still gets
    // one pixel each way.
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that painting is in the form's units and Qt scales it
    // to the pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    {
        // The block destroys the canvas while its painter is still active, ahead of end().
        PainterCanvas canvas(painter, scale);
        form.PaintTo(canvas);
    }
    painter.end();
    return image;
}

// The wanted size excludes the frame, so the frame is taken off the available area first. Wanted
// 800 by 1200 in 1920 by 1040 with a frame of 30 above and 1 on the other sides gives 800 by 1009.
// Neither side goes below 1.
QSize FitWindowSize(QSize wanted, QSize available, QMargins frame) {
    const int w = available.width() - frame.left() - frame.right();
    const int h = available.height() - frame.top() - frame.bottom();
    return {std::max(1, std::min(wanted.width(), w)), std::max(1, std::min(wanted.height(), h))};
}

namespace {

// Busy windows (main thread only): how many scopes, and the windows asked to close
// meanwhile.
int g_busy = 0;
// The entries are QPointers, which turn null when a window is destroyed, so readers test each one
// before using it.
std::vector<QPointer<QWidget>>& CloseRequests() {
    static std::vector<QPointer<QWidget>> requests;
    return requests;
}

MouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Left;
    }
}

ShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton) {
    ShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (mods & Qt::MetaModifier) s |= ssCommand;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Returns 0 for a key without a code here; the key handlers then go by the character alone.
int VirtualKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab: return vk::Tab;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Back: return vk::HardwareBack;
    default: break;
    }
    // Qt's codes for letters and digits are their ASCII values, the letters in upper case, so they
    // pass unchanged: A is 65.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    return 0;
}

// Keeps a reference to the form and writes to it in its destructor, so the form must outlive the
// widget.
class HostWidget : public QWidget {
public:
    explicit HostWidget(Form& form) : m_form(form) {
        setAttribute(Qt::WA_AcceptTouchEvents);
        // Qt does not clear the background before paintEvent with this set, so the painting itself
        // has to cover the area.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, Qt sends moves just while a button is held, and the form would see no
        // hovering.
        setMouseTracking(true);
        setWindowTitle(form.Caption());
        resize(int(std::lround(form.Width())), int(std::lround(form.Height())));
        // Rounds outward and adds a pixel on each side, so that soft edges are repainted too: a
        // span of 10.2 to 20.7 becomes 10 to 21, then 9 to 22.
        m_form.InvalidateHandler = [this](const RectF& r) { update(internal::ToQt(r).toAlignedRect().adjusted(-1, -1, 1, 1)); };
    }
    // The handler captures this widget; left in place, a later invalidation would call into a
    // destroyed object.
    ~HostWidget() override { m_form.InvalidateHandler = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PainterCanvas canvas(painter, float(devicePixelRatioF()));
        PaintFormWithWebViews(m_form, canvas, this);
    }
    void resizeEvent(QResizeEvent*) override { m_form.SetSize(float(width()), float(height())); }
    void moveEvent(QMoveEvent*) override { UpdateOrigin(); }
    void showEvent(QShowEvent*) override {
        UpdateOrigin();
        m_form.Show();
    }
    void closeEvent(QCloseEvent* e) override {
        // Busy: the window closes once the busy time is over.
        if (WindowsBusy()) {
            e->ignore();
            std::vector<QPointer<QWidget>>& requests = CloseRequests();
            // A window is listed once, however often its close is asked for.
            if (std::find(requests.begin(), requests.end(), this) == requests.end()) requests.emplace_back(this);
            return;
        }
        // A dialog of Qt's left open would outlive the window and hold the program.
        CancelDialogs();
        m_form.Close();
    }
    // A dialog of Qt's that holds the window modal (the device's file dialog, the
    // camera's viewfinder) makes Qt drop the window manager's close of the window. The
    // close still ends the work as any close does: on the next turn the window closes
    // (and the close cancels the dialogs).
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override {
        // Without an active modal widget the message goes on to Qt, which then closes the window
        // itself. Returning true ends Qt's handling of it, so the close is not done twice.
        if (QApplication::activeModalWidget() && internal::IsWindowManagerClose(eventType, message, winId())) {
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
            return true;
        }
        return QWidget::nativeEvent(eventType, message, result);
    }
    void leaveEvent(QEvent*) override { m_form.DispatchMouseLeave(); }
    // The form draws its own focus: the window's keyboard focus coming or going (to a
    // web view and back) changes nothing it draws.
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}

    void mousePressEvent(QMouseEvent* e) override {
        m_form.DispatchMouseDown(ButtonOf(e->button()), Shift(e), float(e->position().x()), float(e->position().y()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        m_form.DispatchMouseMove(Shift(e), float(e->position().x()), float(e->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        m_form.DispatchMouseUp(ButtonOf(e->button()), Shift(e), float(e->position().x()), float(e->position().y()));
    }
    void wheelEvent(QWheelEvent* e) override {
        const QPoint d = e->angleDelta();
        ShiftState s = ShiftOf(e->modifiers(), e->buttons());
        int delta = d.y();
        // Vertical movement wins: (40, 120) scrolls by 120 vertically, while (120, 0) scrolls by
        // 120 with the horizontal flag. A wheel event with neither is dropped.
        if (delta == 0 && d.x() != 0) {
            delta = d.x();
            s |= ssHorizontal;
        }
        if (delta != 0) m_form.DispatchMouseWheel(s, delta, float(e->position().x()), float(e->position().y()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        int key = VirtualKey(e->key());
        QChar ch = CharOf(e);
        // A key with neither a code nor a printable character, such as Shift alone, is not passed
        // on.
        if (key == 0 && ch.isNull()) return;
        m_form.DispatchKeyDown(key, ch, ShiftOf(e->modifiers()));
        // Read after the dispatch, which sets the key to 0 when something took it. Repeats are
        // left out, so the answer of the first press stands until the release.
        if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) m_escapeConsumed = key == 0;
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        int key = VirtualKey(e->key());
        QChar ch = CharOf(e);
        if (key == 0 && ch.isNull()) return;
        // Escape that nothing took on its way down is the desktop's back key.
        if (e->key() == Qt::Key_Escape && !e->isAutoRepeat() && !m_escapeConsumed) key = vk::HardwareBack;
        m_form.DispatchKeyUp(key, ch, ShiftOf(e->modifiers()));
    }
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key for the controls

    bool event(QEvent* e) override {
        // Leave is tested here because IsUserInput does not count it. Close events are not
        // swallowed: they reach closeEvent, which records them.
        if (WindowsBusy() && (IsUserInput(e) || e->type() == QEvent::Leave)) {
            e->accept();
            return true;
        }
        switch (e->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* t = static_cast<QTouchEvent*>(e);
            // The first finger drives the pointer, with the touch flag.
            if (t->points().isEmpty()) return true;
            const QEventPoint& p = t->points().first();
            // From the global position: the widget-relative one is set only on the
            // window system's delivery path.
            const QPointF at = mapFromGlobal(p.globalPosition());
            const float x = float(at.x()), y = float(at.y());
            // The left button is added for begin and update but not for the end, just as Qt's
            // mouse release no longer lists the released button.
            const ShiftState s = ShiftOf(t->modifiers()) | ssTouch;
            if (e->type() == QEvent::TouchBegin) m_form.DispatchMouseDown(MouseButton::Left, s | ssLeft, x, y);
            else if (e->type() == QEvent::TouchUpdate) m_form.DispatchMouseMove(s | ssLeft, x, y);
            else m_form.DispatchMouseUp(MouseButton::Left, s, x, y);
            // Accepting the touch keeps Qt from making mouse events out of it, which would reach
            // the form a second time.
            e->accept();
            return true;
        }
        default: return QWidget::event(e);
        }
    }

private:
    // The dialogs of Qt's that show (the device's), each rejected as its Cancel does.
    static void CancelDialogs() {
        // Collected first and tested again below, since rejecting one dialog can run code that
        // hides or destroys another.
        QList<QPointer<QDialog>> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) shown << dialog;
        for (const QPointer<QDialog>& dialog : shown)
            if (dialog && dialog->isVisible()) dialog->reject();
    }
    static QChar CharOf(const QKeyEvent* e) {
        const QString text = e->text();
        // Control characters give a null character: Return's text is code 13 and Delete's is 127,
        // so both are known by their key code alone.
        return !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127 ? text.at(0) : QChar();
    }
    static ShiftState Shift(const QMouseEvent* e) {
        ShiftState s = ShiftOf(e->modifiers(), e->buttons());
        // Mouse events that a touch screen made carry the touch flag.
        if (e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen) s |= ssTouch;
        return s;
    }
    void UpdateOrigin() {
        const QPoint o = mapToGlobal(QPoint(0, 0));
        m_form.SetScreenOrigin({float(o.x()), float(o.y())});
    }

    Form& m_form;
    bool m_escapeConsumed = false;
};

}  // namespace

WindowBusyScope::WindowBusyScope() {
    // The outermost scope starts with an empty list; a nested one keeps the requests made so far.
    if (g_busy++ == 0) CloseRequests().clear();
    rtl::TimerService::Instance().Hold();
    rtl::MainThread::Hold();
}

WindowBusyScope::~WindowBusyScope() {
    rtl::MainThread::Release();
    rtl::TimerService::Instance().Release();
    if (--g_busy > 0) return;
    std::vector<QPointer<QWidget>> requests;
    // The shared list is emptied before anything is posted. Each close is queued, so it runs from
    // the event loop after the busy code has unwound, and the window is tested again then because
    // it may be gone. If another scope is open by that time, closeEvent records the request anew.
    requests.swap(CloseRequests());
    for (const QPointer<QWidget>& window : requests)
        if (window)
            QMetaObject::invokeMethod(
                window.data(), [window] { if (window) window->close(); }, Qt::QueuedConnection);
}

// Runs all pending events, not just paints. Input taken from the queue is swallowed by
// HostWidget::event and a close is recorded, so CloseAsked can change its answer across this call.
void WindowBusyScope::LetRepaint() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Requests of windows destroyed since do not count.
bool WindowBusyScope::CloseAsked() {
    for (const QPointer<QWidget>& window : CloseRequests())
        if (window) return true;
    return false;
}

bool WindowsBusy() { return g_busy > 0; }

// Paint, resize and close events are outside this list and so are still delivered to a busy
// window.
bool IsUserInput(const QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

WindowHost::WindowHost(Form& form) : m_form(form), m_widget(std::make_unique<HostWidget>(form)) {}

WindowHost::~WindowHost() = default;

void WindowHost::Show() { m_widget->show(); }

QSize WindowHost::FitToScreen() {
    QWidget* window = m_widget.get();
    const QScreen* screen = window->screen();
    if (!screen) return window->size();
    const QRect area = screen->availableGeometry();
    // Known once the window system framed the shown window (none before).
    const QRect framed = window->frameGeometry();
    const QRect inner = window->geometry();
    // QRect's right and bottom are the last pixel inside, in both rectangles alike, so the
    // differences are the exact frame widths. Before the window is framed they are all 0.
    const QMargins frame(inner.left() - framed.left(), inner.top() - framed.top(), framed.right() - inner.right(),
                         framed.bottom() - inner.bottom());
    const QSize fitted = FitWindowSize(window->size(), area.size(), frame);
    // A window that already fits keeps its position as well as its size.
    if (fitted != window->size()) {
        window->resize(fitted);
        // A top-level window's position is its frame's.
        window->move(area.topLeft());
    }
    return window->size();
}

// repaint paints before it returns, whereas update would wait for the event loop.
void WindowHost::Flush() { m_widget->repaint(); }

QImage WindowHost::Grab() { return m_widget->grab().toImage(); }

// Qt picks the image format from the path's suffix; the result is false when the file could not be
// written.
bool WindowHost::SaveScreenshot(const QString& path) { return Grab().save(path); }

QWidget* WindowHost::Widget() { return m_widget.get(); }

}  // namespace ui
