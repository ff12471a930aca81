#pragma once
// What the UI tests share: the screenshot folder of the build, a render of a form
// into an image, the display's picture of a window, and colour comparisons with a
// tolerance.

#include "platform/ui/Graphics.h"
#include "tests/support/QtPrinters.h"

#include <QImage>
#include <QString>
#include <ostream>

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

}  // namespace uitest
