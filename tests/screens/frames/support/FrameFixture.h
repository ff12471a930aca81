#pragma once
// A shared frame on a form in a window on the offscreen platform, driven as a user
// does: taps in the middle of a control and keys go to the window. Dialogs are
// recorded, the clipboard is in memory.

#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace ui {
class Control;
}

namespace framestest {

class FrameFixture : public ::testing::Test {
protected:
    FrameFixture();
    ~FrameFixture() override;

    // Sizes the form and shows it in the window.
    void Show(float width, float height);
    // A tap in the middle of the control, through the window.
    void Tap(ui::Control* control);
    void Key(int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The text typed key by key into the focused control.
    void Type(const QString& text);
    // The text put on the clipboard and pasted with Ctrl+V into the focused control.
    void Paste(const QString& text);
    // The form rendered at 1x and 2x as <name>.png and <name>@2x.png in the screenshots
    // folder; the 1x image.
    QImage Screenshots(const QString& name);

    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope dialogScope;
    ui::MemoryClipboard clipboard;
    ui::ClipboardServiceScope clipboardScope;
    ui::Form form;
    std::unique_ptr<ui::WindowHost> host;
};

}  // namespace framestest
