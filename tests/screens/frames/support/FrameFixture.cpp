/*
 * Puts the form into a window and feeds it synthetic pointer and key events, so that a test's
 * input takes the path of a user's. Show creates the window host, so it must run before the tap
 * and key helpers, which dereference it. Paste goes through the in-memory clipboard that the
 * constructor puts in place.
 */
#include "tests/screens/frames/support/FrameFixture.h"

#include "platform/ui/Control.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace framestest {

FrameFixture::FrameFixture() : dialogScope(dialogs), clipboardScope(clipboard) {}

FrameFixture::~FrameFixture() = default;

void FrameFixture::Show(float width, float height) {
    form.SetBounds(0, 0, width, height);
    host = std::make_unique<ui::WindowHost>(form);
    host->Show();
}

void FrameFixture::Tap(ui::Control* control) {
    const ui::RectF r = control->AbsoluteRect();
    const QPointF at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    uitest::StrokeOnWidget(host->Widget(), {at});  // a press and a release
}

void FrameFixture::Key(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(host->Widget(), &down);
    QApplication::sendEvent(host->Widget(), &up);
}

void FrameFixture::Type(const QString& text) {
    for (QChar c : text) {
        // 'c' gives Key_A + 2 and '7' gives Key_0 + 7; a space or a dot sends key 0 and is carried
        // by its text alone.
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0') : 0;
        Key(key, QString(c));
    }
}

void FrameFixture::Paste(const QString& text) {
    clipboard.SetText(text);
    Key(Qt::Key_V, QString(), Qt::ControlModifier);
}

QImage FrameFixture::Screenshots(const QString& name) {
    uitest::RenderAndSave(form, name + QStringLiteral("@2x"), 2);
    return uitest::RenderAndSave(form, name, 1);
}

}  // namespace framestest
