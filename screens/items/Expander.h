#pragma once
// The collapsible group box of the generated detail screens: a header 60 points high
// with the caption, the expand arrow, an optional check box that enables or disables
// the whole group, a validation badge (count of problems) and a list badge; below it
// the content, which receives every child control added to the expander.
//
// A tap on the header (the arrow or either side of it) toggles IsExpanded. Collapsing
// remembers the height and leaves the header; expanding restores the remembered
// height.

#include "platform/ui/Content.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphics.h"

namespace ui {
class CheckBox;
}

class TKelvaneExpander : public ui::Control {
public:
    static constexpr float HeaderHeight = 60;

    explicit TKelvaneExpander(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TKelvaneExpander"); }

    const QString& GetText() const { return FText; }
    void SetText(const QString& text);
    ui::TAlphaColor FontColor() const { return FFontColor; }
    void SetFontColor(ui::TAlphaColor color);

    bool IsExpanded() const { return FIsExpanded; }
    void SetIsExpanded(bool expanded);
    // Applies the current state again after the height was set from outside: a
    // collapsed group remembers that height as its expanded one and collapses, an
    // expanded group keeps it.
    void RestoreExpanded();
    // Draws the eye to the group (does nothing).
    void HighlightExpander() {}

    bool ShowCheck() const { return FShowCheck; }
    void SetShowCheck(bool show);
    bool IsChecked() const { return FIsChecked; }
    void SetIsChecked(bool checked);
    bool ShowValidation() const { return FShowValidation; }
    void SetShowValidation(bool show);
    ui::TAlphaColor ValidationColor() const { return FValidationColor; }
    void SetValidationColor(ui::TAlphaColor color);
    int ValidationCount() const { return FValidationCount; }
    void SetValidationCount(int count);
    bool ShowListCount() const { return FShowListCount; }
    void SetShowListCount(bool show);
    ui::TAlphaColor ListCountColor() const { return FListCountColor; }
    void SetListCountColor(ui::TAlphaColor color);
    const QString& ListBadgeText() const { return FListBadgeText; }
    void SetListBadgeText(const QString& text);
    // The expanded height remembered by the last collapse (0: none).
    float OldHeight() const { return FOldHeight; }

    ui::Content* Content() const { return FContent; }
    ui::Control* Button() const { return FButton; }
    ui::CheckBox* Check() const { return FCheck; }

    ui::TNotifyEvent OnCheckChange;

protected:
    void DoAddObject(ui::Control* child) override;
    void DoRealign() override;
    void Paint(ui::Canvas& canvas) override;

private:
    void ApplyState(bool restore);
    void PlaceParts();

    QString FText;
    ui::TAlphaColor FFontColor = 0xFF000000;
    bool FShowCheck = false;
    bool FIsChecked = true;
    float FOldHeight = 0;
    bool FIsExpanded = true;
    bool FShowValidation = false;
    ui::TAlphaColor FValidationColor = 0xFFCC0000;
    int FValidationCount = 0;
    bool FShowListCount = false;
    ui::TAlphaColor FListCountColor = 0xFF2A7AE2;
    QString FListBadgeText;
    ui::Content* FContent = nullptr;
    ui::Control* FButton = nullptr;
    ui::CheckBox* FCheck = nullptr;
    bool FAddingParts = false;
};
