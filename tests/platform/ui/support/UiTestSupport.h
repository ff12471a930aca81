#pragma once
// What the UI tests share: the screenshot folder of the build, a render of a form
// into an image, the display's picture of a window, and colour comparisons with a
// tolerance.

#include "platform/ui/Graphics.h"
#include "platform/ui/WebBrowser.h"
#include "tests/support/QtPrinters.h"

#include <QEvent>
#include <QImage>
#include <QString>
#include <QVariant>
#include <ostream>
#include <vector>

class QWidget;

namespace ui {
class Form;
// Geometry in failure messages.
void PrintTo(const RectF& r, std::ostream* os);
void PrintTo(const PointF& p, std::ostream* os);
}  // namespace ui

namespace uitest {

// build/<build>/screenshots, made when missing.
QString ScreenshotDir();
// Renders `form` at `scale` device pixels per point and saves it as <name>.png in
// the screenshot folder; returns the image.
QImage RenderAndSave(ui::Form& form, const QString& name, float scale = 1);
// The colour at a point given in logical points.
ui::TAlphaColor PixelAt(const QImage& image, float x, float y);
// Every channel within `tolerance`.
bool Near(ui::TAlphaColor a, ui::TAlphaColor b, int tolerance = 2);
// The box of the pixels in `region` (logical points) that differ from `background`
// by more than `tolerance` in some channel; empty when none.
QRect InkBox(const QImage& image, const QRectF& region, ui::TAlphaColor background, int tolerance = 40);

// The window as the display shows it, native children (web views) drawn by the display
// as well: on an X display (XvfbDisplay.h) what a user would see. Null when the window
// has no screen.
QImage DisplayPicture(QWidget* window);
// The share of the pixels in `region` (logical points) that are not black (grey level
// above 16): 0 when the region lies outside the image.
double LitShare(const QImage& image, const QRectF& region);
// The share of the pixels in `region` (logical points) where two pictures of the same
// size agree within `tolerance` in every channel: 0 when the region lies outside them.
double SameShare(const QImage& a, const QImage& b, const QRectF& region, int tolerance = 24);
// Of the pixels `drawn` has in ink (not white) in `region`, the share `shown` shows as
// drawn (within 40 in every channel): where a window draws a dialog's text, buttons and
// lines, the share the display shows, not a web view's pixels over them. 0 without ink.
double InkShown(const QImage& shown, const QImage& drawn, const QRectF& region);

// A mouse event given to the top-level window as the window system gives it, at `at`
// (window points): the widget under the point gets it (a web view's where one shows
// there, the window's own elsewhere), as Qt routes a user's input. Returns the widget
// that was under the point; the events carry rising time stamps.
QWidget* MouseThroughWindow(QWidget* window, QEvent::Type type, QPointF at, Qt::MouseButton button,
                            Qt::MouseButtons buttons);
// A press and a release at `at`, through the window so.
QWidget* TapThroughWindow(QWidget* window, QPointF at);
// A stroke of the left button given to the widget itself: pressed at the first point,
// moved over the others, released at the last (the widget's points).
void StrokeOnWidget(QWidget* widget, const std::vector<QPointF>& points);
// What the script gives in the browser's page, waited for up to `boundMs` (a safety
// net); a test failure naming the script, and an invalid value, when nothing came. A
// result that comes after the bound is dropped.
QVariant EvaluateInPage(ui::WebBrowser& browser, const QString& script, int boundMs);
// The widget is a web view (QtWebEngine's) or lies inside one.
bool InWebView(const QWidget* widget);

}  // namespace uitest
