/*
 * Gives UI tests pictures to measure, input to send and a page's script results to wait for. The
 * region measures share one scheme: logical points are multiplied by the image's device pixel
 * ratio, rounded outwards to whole pixels and clipped to the image, and then each pixel is judged.
 * Taps go through the top-level window and share one clock for their time stamps, while strokes go
 * straight to a widget and bypass both.
 */
#include "tests/platform/ui/support/UiTestSupport.h"

#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace ui {
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of the types they print.
void PrintTo(const RectF& r, std::ostream* os) { *os << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')'; }
void PrintTo(const PointF& p, std::ostream* os) { *os << '(' << p.x << ',' << p.y << ')'; }
}  // namespace ui

namespace uitest {

QString ScreenshotDir() {
    const QString dir = QStringLiteral(KELVANE_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

QImage RenderAndSave(ui::Form& form, const QString& name, float scale) {
    const QImage image = ui::RenderForm(form, scale);
    image.save(ScreenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

ui::TAlphaColor PixelAt(const QImage& image, float x, float y) {
    const qreal s = image.devicePixelRatio();
    // Truncation picks the pixel that holds the point: at ratio 2, (20.3, 10) reads pixel (40,
    // 20). The point must lie inside the image, as pixelColor gives an invalid colour elsewhere.
    return image.pixelColor(int(x * s), int(y * s)).rgba();
}

bool Near(ui::TAlphaColor a, ui::TAlphaColor b, int tolerance) {
    // Alpha counts like the other channels, so callers that care about colour alone make both
    // sides opaque first. With tolerance 2, red 0x3E matches 0x40 but not 0x41.
    return std::abs(ui::AlphaOf(a) - ui::AlphaOf(b)) <= tolerance && std::abs(ui::RedOf(a) - ui::RedOf(b)) <= tolerance &&
           std::abs(ui::GreenOf(a) - ui::GreenOf(b)) <= tolerance && std::abs(ui::BlueOf(a) - ui::BlueOf(b)) <= tolerance;
}

QRect InkBox(const QImage& image, const QRectF& region, ui::TAlphaColor background, int tolerance) {
    const qreal s = image.devicePixelRatio();
    const QRect px = QRectF(region.topLeft() * s, region.size() * s).toAlignedRect().intersected(image.rect());
    // Grows by one pixel at a time and stays in device pixels, unlike the region: at ratio 2, ink
    // at point (30, 10) is reported at (60, 20).
    QRect box;
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x)
            if (!Near(image.pixelColor(x, y).rgba(), background, tolerance)) box |= QRect(x, y, 1, 1);
    return box;
}

QImage DisplayPicture(QWidget* window) {
    QScreen* screen = window->screen();
    // Reads what is on the screen, so the window must already be shown and painted.
    return screen ? screen->grabWindow(window->winId()).toImage() : QImage();
}

double LitShare(const QImage& image, const QRectF& region) {
    const qreal scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1;
    const QRect area = QRectF(region.topLeft() * scale, region.size() * scale).toAlignedRect().intersected(image.rect());
    // Keeps the division below from having a zero divisor.
    if (area.isEmpty()) return 0;
    qint64 lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 16) ++lit;
    return double(lit) / double(qint64(area.width()) * area.height());
}

double SameShare(const QImage& a, const QImage& b, const QRectF& region, int tolerance) {
    if (a.size() != b.size()) return 0;
    const qreal scale = a.devicePixelRatio() > 0 ? a.devicePixelRatio() : 1;
    const QRect area = QRectF(region.topLeft() * scale, region.size() * scale).toAlignedRect().intersected(a.rect());
    // Also catches two null images, which pass the size check.
    if (area.isEmpty()) return 0;
    // Both pixels are made opaque before comparing, so a difference in alpha alone does not count.
    qint64 same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Near(a.pixelColor(x, y).rgba() | 0xFF000000u, b.pixelColor(x, y).rgba() | 0xFF000000u, tolerance)) ++same;
    return double(same) / double(qint64(area.width()) * area.height());
}

double InkShown(const QImage& shown, const QImage& drawn, const QRectF& region) {
    if (shown.size() != drawn.size()) return 0;
    const qreal scale = drawn.devicePixelRatio() > 0 ? drawn.devicePixelRatio() : 1;
    const QRect area = QRectF(region.topLeft() * scale, region.size() * scale).toAlignedRect().intersected(drawn.rect());
    qint64 ink = 0;
    qint64 same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const ui::TAlphaColor want = drawn.pixel(x, y) | 0xFF000000u;
            // Skips paper and faint edges: 0xFFEEEEEE is 17 from white and is left out, while
            // 0xFF777777 is 136 away and counts as ink.
            if (Near(want, 0xFFFFFFFF, 60)) continue;
            ++ink;
            if (Near(shown.pixel(x, y) | 0xFF000000u, want, 40)) ++same;
        }
    // An empty area also ends here with no ink, so it needs no check of its own.
    return ink ? double(same) / double(ink) : 0;
}

// The window must be top-level and already have its native window, because windowHandle() is null
// before that.
QWidget* MouseThroughWindow(QWidget* window, QEvent::Type type, QPointF at, Qt::MouseButton button,
                            Qt::MouseButtons buttons) {
    static QElapsedTimer clock;
    // The last stamp given, kept across calls: a press and a release both sent at 57 ms get 57 and
    // 58.
    static quint64 last = 0;
    if (!clock.isValid()) clock.start();
    // Rising, as the window system's are.
    last = std::max<quint64>(last + 1, quint64(clock.elapsed()));
    // Looked up before sending, since handling the event may change what lies under the point.
    QWidget* under = window->childAt(at.toPoint());
    QMouseEvent event(type, at, at, window->mapToGlobal(at), button, buttons, Qt::NoModifier);
    event.setTimestamp(last);
    // The top-level window's own handling picks the widget under the point.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    return under ? under : window;
}

QWidget* TapThroughWindow(QWidget* window, QPointF at) {
    QWidget* under = MouseThroughWindow(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Qt's buttons argument is the state after the event, hence none held on release.
    MouseThroughWindow(window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    return under;
}

void StrokeOnWidget(QWidget* widget, const std::vector<QPointF>& points) {
    if (points.empty()) return;
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    // One point gives a press and a release with no move; three give a press, two moves and a
    // release at the third.
    send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
    for (size_t i = 1; i < points.size(); ++i) send(QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
}

QVariant EvaluateInPage(ui::WebBrowser& browser, const QString& script, int boundMs) {
    // Shared with the callback, which may come after this call ended.
    const auto result = std::make_shared<std::optional<QVariant>>();
    browser.RunJavaScript(script, [result](const QVariant& value) { *result = value; });
    // The optional tells a missing answer from a script that returned an invalid value. The
    // failure is not fatal, so the call still returns.
    if (!testsupport::PumpUntil([&] { return result->has_value(); }, boundMs))
        ADD_FAILURE() << "the page gave no result for: " << script.toStdString();
    return result->value_or(QVariant());
}

bool InWebView(const QWidget* widget) {
    // Climbs from the widget itself, as a hit test may return a child inside the view; null gives
    // false. Matching by class name needs no QtWebEngine header here.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->inherits("QWebEngineView")) return true;
    return false;
}

}  // namespace uitest
