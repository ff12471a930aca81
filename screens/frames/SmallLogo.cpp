/*
 * Stacks the build text over a picture and leaves the picture empty at first. A timer started at
 * the end of the constructor looks for the main form later, because the frame has no parent yet
 * while it is being constructed.
 */
#include "screens/frames/SmallLogo.h"

#include "app/MainForm.h"
#include "platform/log/Version.h"
#include "platform/ui/Image.h"
#include "platform/ui/Timer.h"

TKelvaneLogoSmall::TKelvaneLogoSmall(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("KelvaneLogoSmall1"));
    SetSize(kWidth, kHeight);

    lblBuildNumber = new ui::Text(this);
    lblBuildNumber->SetName(QStringLiteral("lblBuildNumber"));
    lblBuildNumber->SetAlign(ui::AlignLayout::Top);
    // Takes 17 of the 60 points of height; the client-aligned logo gets the other 43.
    lblBuildNumber->SetHeight(17);
    lblBuildNumber->SetFontSize(10);
    lblBuildNumber->SetHorzTextAlign(ui::TextAlign::Center);
    lblBuildNumber->SetTrimming(ui::TextTrimming::Character);
    lblBuildNumber->SetHitTest(false);
    lblBuildNumber->SetText(GetBuildText());
    lblBuildNumber->SetColor(kBuildTextColor);
    lblBuildNumber->SetParent(this);

    glyphLogoSmall = new ui::Image(this);
    glyphLogoSmall->SetName(QStringLiteral("glyphLogoSmall"));
    glyphLogoSmall->SetAlign(ui::AlignLayout::Client);
    glyphLogoSmall->SetWrapMode(ui::ImageWrapMode::Place);
    glyphLogoSmall->SetHitTest(false);
    glyphLogoSmall->SetParent(this);

    timer = new ui::Timer(this);
    timer->SetName(QStringLiteral("timer"));
    timer->SetInterval(10);
    // The handler is in place before the timer is enabled.
    timer->OnTimer = [this](rtl::TObject* sender) { timerTimer(sender); };
    timer->SetEnabled(true);
}

void TKelvaneLogoSmall::timerTimer(rtl::TObject*) {
    // Stopping first makes this a single attempt: if no main form is found above the frame, it
    // isn't repeated.
    timer->SetEnabled(false);
    for (ui::Control* c = Parent(); c; c = c->Parent()) {
        if (auto* form = dynamic_cast<TViewMain*>(c)) {
            if (form->ImageList) {
                // A missing image list or picture leaves the logo empty without an error.
                if (const ui::Bitmap* logo = form->ImageList->Bitmap(0)) glyphLogoSmall->SetBitmap(*logo);
            }
            return;
        }
    }
}
