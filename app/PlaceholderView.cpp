#include "app/PlaceholderView.h"

#include "app/ProductLogo.h"
#include "platform/ui/Image.h"

TPlaceholderView::TPlaceholderView(ui::Component* owner, TViewEnum view) : TScreenFrame(owner) {
    SetName(QStringLiteral("Placeholder") + ViewName(view));
    auto* background = new ui::Rectangle(this);
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0xFFF4F7F3);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(this);

    auto* column = new ui::Layout(this);
    column->SetAlign(ui::AlignLayout::Center);
    column->SetSize(520, 460);
    column->SetParent(this);

    // The left offset of 110 centres the 300 wide logo in the 520 wide column: (520 - 300) / 2.
    auto* logo = new ui::ImageControl(this);
    // Placed one under the other: the logo, the ready line, the screen's name.
    logo->SetBounds(110, 0, 300, 300);
    logo->SetBitmap(DrawProductLogo(300));
    logo->SetHitTest(false);
    logo->SetParent(column);

    lblReady = new ui::Text(this);
    lblReady->SetName(QStringLiteral("lblReady"));
    lblReady->SetBounds(0, 310, 520, 60);
    lblReady->SetFontSize(28);
    lblReady->SetColor(0xFF1F5E1D);
    lblReady->SetHorzTextAlign(ui::TextAlign::Center);
    lblReady->SetText(QStringLiteral("The application is ready."));
    lblReady->SetParent(column);

    lblScreen = new ui::Text(this);
    lblScreen->SetName(QStringLiteral("lblScreen"));
    lblScreen->SetBounds(0, 375, 520, 60);
    lblScreen->SetFontSize(16);
    lblScreen->SetColor(0xFF555555);
    lblScreen->SetWordWrap(true);
    lblScreen->SetHorzTextAlign(ui::TextAlign::Center);
    lblScreen->SetText(QStringLiteral("Screen: %1 (a placeholder until this screen is built)").arg(ViewName(view)));
    lblScreen->SetParent(column);
}

TScreenFactory PlaceholderScreen(TViewEnum view) {
    // The view is captured by value because the factory runs after this function has returned. The
    // tab becomes both owner and parent of the frame; the caller gets a pointer it need not
    // delete.
    return [view](ui::Control* tab) {
        auto* frame = new TPlaceholderView(tab, view);
        frame->SetParent(tab);
        return frame;
    };
}
