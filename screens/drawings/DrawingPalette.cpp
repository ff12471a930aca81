// The tool palette of the drawings screen: the tool buttons and their marking, the
// pen settings each drawing tool remembers, the option callout with its thickness,
// colour and smoothing buttons, and Undo.

#include "screens/drawings/DrawingsScreen.h"

#include "platform/ui/CalloutPanel.h"
#include "platform/ui/FlowLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr ui::TAlphaColor kToolStroke = 0xFF808080;
constexpr ui::TAlphaColor kToolFill = 0xFFE0E0E0;
constexpr ui::TAlphaColor kMarkStroke = 0xFF000000;
constexpr ui::TAlphaColor kMarkFill = 0xFFFFFFFF;
constexpr float kMarkThickness = 3;
constexpr ui::TAlphaColor kOptionRing = 0xFF0000FF;
constexpr float kOptionCell = 48;
constexpr float kOptionMargin = 5;
constexpr float kSmoothingValues[3] = {0.8f, 4, 16};

void PaintTool(ui::Rectangle* tool, ui::TAlphaColor stroke, ui::TAlphaColor fill, float thickness) {
    tool->SetStrokeColor(stroke);
    tool->SetStrokeKind(ui::BrushKind::Solid);
    tool->SetFillColor(fill);
    tool->SetStrokeThickness(thickness);
}

// A circle sample of the given size in the middle of an option button.
TCircleShape* AddCircleSample(TOptionButton* button, float size, ui::TAlphaColor stroke, float strokeThickness,
                              ui::TAlphaColor fill) {
    auto* sample = new TCircleShape(button);
    sample->SetSize(size, size);
    sample->SetAlign(ui::AlignLayout::Center);
    sample->SetStrokeColor(stroke);
    sample->SetStrokeThickness(strokeThickness);
    sample->SetFillColor(fill);
    sample->SetHitTest(false);
    sample->SetParent(button);
    button->sample = sample;
    return sample;
}

}  // namespace

// Gives the six tool tiles and the pen glyph their unmarked look. UpdateToolButtons marks the
// active tool without clearing the former one, so a change of tool calls this first; otherwise two
// tiles would look chosen.
void TControllerDrawings::ResetToolButtons() {
    for (ui::Rectangle* tool : {view.pPen, static_cast<ui::Rectangle*>(view.pCircle), view.pRect, view.pLinkArea,
                                view.imgSelect, view.pMove})
        PaintTool(tool, kToolStroke, kToolFill, 1);
    view.pPendraw->SetColor(kToolStroke);
}

// Derives the marked tile, the state of Undo and the option rings from the paint box's present
// values. It is also the paint box's OnChanged handler, so Undo follows the drawing as it changes.
void TControllerDrawings::UpdateToolButtons() {
    TVectorPaintBox& box = *view.fDrawBox;
    const auto shapes = box.PathDataEntries().size();
    switch (box.FuncDraw()) {
    case TFunctionDraw::fdNone:
        PaintTool(view.imgSelect, kMarkStroke, kMarkFill, kMarkThickness);
        SetUndoEnabled(false);
        break;
    case TFunctionDraw::fdPen:
        PaintTool(view.pPen, kMarkStroke, kMarkFill, kMarkThickness);
        view.pPendraw->SetColor(Settings(TFunctionDraw::fdPen).stroke);
        // Same limit as in Undo, where the first shape stays: one shape leaves the button off, two
        // turn it on.
        SetUndoEnabled(shapes > 1);
        break;
    case TFunctionDraw::fdRectangle: {
        const TToolSettings& s = Settings(TFunctionDraw::fdRectangle);
        PaintTool(view.pRect, s.stroke, s.fill, kMarkThickness);
        SetUndoEnabled(shapes > 1);
        break;
    }
    case TFunctionDraw::fdEllipse: {
        const TToolSettings& s = Settings(TFunctionDraw::fdEllipse);
        PaintTool(view.pCircle, s.stroke, s.fill, kMarkThickness);
        SetUndoEnabled(shapes > 1);
        break;
    }
    case TFunctionDraw::fdLinkArea:
        PaintTool(view.pLinkArea, kMarkStroke, kMarkFill, kMarkThickness);
        // Links are kept apart from the drawn shapes, so this tool counts its own list.
        SetUndoEnabled(box.LinkAreaEntries().size() > 1);
        break;
    case TFunctionDraw::fdMoveArea:
        PaintTool(view.pMove, kMarkStroke, kMarkFill, kMarkThickness);
        SetUndoEnabled(false);
        break;
    // The stamp has no tile in the palette; Undo keeps the state it had.
    case TFunctionDraw::fdBitmapStamp: break;
    }

    // The rings: the first button of each group that holds the paint box's value.
    const auto mark = [](auto& buttons, auto matches) {
        // Once a button has matched, the later ones lose their ring, so a group shows at most one.
        // It shows none when the value is not among its buttons.
        bool found = false;
        for (TOptionButton* button : buttons) {
            const bool on = !found && matches(button);
            button->SetStrokeKind(on ? ui::BrushKind::Solid : ui::BrushKind::None);
            found = found || on;
        }
    };
    // Exact comparison works because the tags are small whole numbers, which a float holds
    // exactly.
    mark(thicknessBtns, [&](const TOptionButton* b) { return float(b->Tag()) == box.Thickness(); });
    // The tag is a signed int, so an opaque colour such as 0xFFFF0000 is stored as a negative
    // number; the cast back gives the same 32 bits.
    mark(foregroundColorBtns, [&](const TOptionButton* b) { return ui::TAlphaColor(b->Tag()) == box.ForegroundColor(); });
    mark(backgroundColorBtns, [&](const TOptionButton* b) { return ui::TAlphaColor(b->Tag()) == box.BackgroundColor(); });
    // The tolerance absorbs rounding: 0.8f widened to double is not exactly the 0.8 that
    // PrepareView sets.
    mark(SmoothnessBtns, [&](const TOptionButton* b) { return std::abs(b->TagFloat - box.FlatteningTolerance()) < 0.01; });
}

// Loads the remembered pen of the active tool into the paint box. The tool is read from the box,
// so SetFuncDraw has to come first; called earlier, this would load the former tool's colours and
// thickness.
void TControllerDrawings::ApplyToolSettings() {
    TVectorPaintBox& box = *view.fDrawBox;
    const TToolSettings& s = Settings(box.FuncDraw());
    box.SetForegroundColor(s.stroke);
    box.SetBackgroundColor(s.fill);
    box.SetThickness(s.thickness);
    box.SetNoFill(s.noFill);
    // The callout's pointer stands under the tool's tile.
    ui::Control* tile = nullptr;
    switch (box.FuncDraw()) {
    case TFunctionDraw::fdPen: tile = view.pPen; break;
    case TFunctionDraw::fdRectangle: tile = view.Layout12; break;
    case TFunctionDraw::fdEllipse: tile = view.Layout2; break;
    default: break;
    }
    if (tile) view.cpPen->SetCalloutOffset(tile->Position().x + 5);
}

void TControllerDrawings::SetUndoEnabled(bool enabled) { view.pUndo->SetEnabled(enabled); }

// The order is that of the buttons, for the outline and the fill row alike. Both rows index this
// table while they are built, so it must be filled before them.
void TControllerDrawings::BuildColorTable() {
    colors = {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFFFF0000, 0xFF008000,
              0xFF0000FF, 0xFFFFFF00, 0xFF800080, 0xFFA52A2A};
}

// Makes one white option button without a ring; UpdateToolButtons adds the ring later. The value
// it stands for travels in the tag (thickness or colour) or in tagFloat (smoothing), and
// OptionTapped reads it from there.
TOptionButton* TControllerDrawings::AddOptionButton(ui::Control* parent, int tag, float tagFloat) {
    auto* button = new TOptionButton(parent);
    // The margins complete the cell: 48 - 2 * 5 = 38 for the button, and 5 on either side make 48
    // again.
    button->SetSize(kOptionCell - 2 * kOptionMargin, kOptionCell - 2 * kOptionMargin);
    button->SetMargins(ui::Bounds(kOptionMargin, kOptionMargin, kOptionMargin, kOptionMargin));
    button->SetFillColor(0xFFFFFFFF);
    button->SetStrokeColor(kOptionRing);
    button->SetStrokeThickness(2);
    button->SetStrokeKind(ui::BrushKind::None);
    button->SetTag(tag);
    button->TagFloat = tagFloat;
    button->OnClick = [this, button](rtl::TObject*) { OptionTapped(button); };
    button->SetParent(parent);
    return button;
}

void TControllerDrawings::BuildThicknessButtons() {
    for (size_t i = 0; i < thicknessBtns.size(); ++i) {
        // The values are 2, 4, 6 and so on. Each is also the diameter of the black dot on the
        // button, so the dot shows the line's real width.
        const int value = int(2 * (i + 1));
        TOptionButton* button = AddOptionButton(view.layThickness, value, float(value));
        AddCircleSample(button, float(value), 0xFF000000, 1, 0xFF000000);
        thicknessBtns[i] = button;
    }
}

void TControllerDrawings::BuildForegroundColorButtons() {
    for (size_t i = 0; i < foregroundColorBtns.size(); ++i) {
        TOptionButton* button = AddOptionButton(view.layColor, int(colors[i]), 0);
        // An outline colour shows as a thick ring around white; the fill row does the reverse, a
        // filled disc with a thin white edge.
        AddCircleSample(button, 30, colors[i], 5, 0xFFFFFFFF);
        foregroundColorBtns[i] = button;
    }
}

void TControllerDrawings::BuildBackgroundColorButtons() {
    for (size_t i = 0; i < backgroundColorBtns.size(); ++i) {
        TOptionButton* button = AddOptionButton(view.LayFill, int(colors[i]), 0);
        AddCircleSample(button, 30, 0xFFFFFFFF, 2, colors[i]);
        backgroundColorBtns[i] = button;
    }
}

void TControllerDrawings::BuildSmoothingButtons() {
    for (size_t i = 0; i < SmoothnessBtns.size(); ++i) {
        // The value is fractional, so it goes into tagFloat. The tag stays 0 and is not read for
        // this group.
        TOptionButton* button = AddOptionButton(view.laySmoothing, 0, kSmoothingValues[i]);
        auto* text = new ui::Text(button);
        text->SetSize(20, 20);
        text->SetAlign(ui::AlignLayout::Center);
        text->SetFontSize(16);
        text->SetText(QString::number(i + 1));
        text->SetHitTest(false);
        text->SetParent(button);
        button->sample = text;
        SmoothnessBtns[i] = button;
    }
}

// The first tap on a drawing tool selects it with its remembered pen; a tap on the tool already
// active opens the option callout instead and changes no setting.
void TControllerDrawings::DrawingToolTapped(TFunctionDraw tool) {
    TVectorPaintBox& box = *view.fDrawBox;
    if (box.FuncDraw() == tool) {
        // A second tap opens the options of the tool: the pen smooths, the shapes fill.
        const bool pen = tool == TFunctionDraw::fdPen;
        view.laySmoothing->SetVisible(pen);
        view.layThickness->SetVisible(true);
        view.layColor->SetVisible(true);
        view.LayFill->SetVisible(!pen);
        // The callout is as wide as the groups shown plus 10. Visibility is set above, before the
        // sum, so a hidden group adds nothing.
        float width = 10;
        for (ui::Control* group : {view.laySmoothing, view.layThickness, view.layColor, view.LayFill})
            if (group->Visible()) width += group->Width();
        view.cpPen->SetWidth(width);
        view.cpPen->SetVisible(true);
        view.cpPen->BringToFront();
        return;
    }
    view.cpPen->SetVisible(false);
    box.SetFuncDraw(tool);
    // From here the order counts: clear the old mark, load the tool's pen into the box, then mark
    // the tile and the rings from what the box now holds.
    ResetToolButtons();
    const TToolSettings& s = Settings(tool);
    if (tool == TFunctionDraw::fdPen) {
        view.pPendraw->SetColor(s.stroke);
    } else {
        ui::Rectangle* shape = tool == TFunctionDraw::fdRectangle ? view.pRect : view.pCircle;
        shape->SetStrokeColor(s.stroke);
        shape->SetFillColor(s.fill);
    }
    ApplyToolSettings();
    UpdateToolButtons();
}

// Switches to a tool without a pen (select, link area, move). The box keeps the last pen's colours
// and thickness, as no settings are loaded for these modes.
void TControllerDrawings::ModeToolTapped(TFunctionDraw tool) {
    view.fDrawBox->SetFuncDraw(tool);
    view.cpPen->SetVisible(false);
    ResetToolButtons();
    UpdateToolButtons();
}

// Applies the tapped option to the paint box and remembers it for the active tool, so it returns
// when that tool is selected again. The callout closes with each choice.
void TControllerDrawings::OptionTapped(TOptionButton* button) {
    view.cpPen->SetVisible(false);
    TVectorPaintBox& box = *view.fDrawBox;
    TToolSettings& active = settings[size_t(box.FuncDraw())];
    // The group is told by which list holds the button, as the tag alone does not show whether it
    // is a thickness or a colour.
    const auto in = [button](const auto& buttons) {
        return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
    };
    if (in(thicknessBtns)) {
        box.SetThickness(float(button->Tag()));
        active.thickness = float(button->Tag());
    } else if (in(foregroundColorBtns)) {
        box.SetForegroundColor(ui::TAlphaColor(button->Tag()));
        active.stroke = ui::TAlphaColor(button->Tag());
    } else if (in(backgroundColorBtns)) {
        box.SetBackgroundColor(ui::TAlphaColor(button->Tag()));
        active.fill = ui::TAlphaColor(button->Tag());
    } else if (in(SmoothnessBtns)) {
        // Smoothing is kept in the paint box alone, not in the tool's settings, so a change of
        // tool leaves it as it is.
        box.SetFlatteningTolerance(button->TagFloat);
    }
    // No reset is needed before this, as the tool stays the same: its tile is repainted over the
    // old mark with the new colours.
    UpdateToolButtons();
}

// Takes back the last shape or the last area link, depending on the active tool: with the link
// tool drawn shapes stay untouched, and with a drawing tool the links do. The picture is redrawn
// only when an entry was really removed.
void TControllerDrawings::Undo() {
    TVectorPaintBox& box = *view.fDrawBox;
    switch (box.FuncDraw()) {
    case TFunctionDraw::fdPen:
    case TFunctionDraw::fdRectangle:
    case TFunctionDraw::fdEllipse:
    case TFunctionDraw::fdBitmapStamp:
        // The first shape of a drawing stays.
        if (box.PathDataEntries().size() >= 2 && box.RemoveLastPathDataEntry()) box.DrawPathes();
        break;
    case TFunctionDraw::fdLinkArea:
        if (box.LinkAreaEntries().size() >= 2 && box.RemoveLastAreaLink()) box.DrawPathes();
        break;
    case TFunctionDraw::fdNone:
    case TFunctionDraw::fdMoveArea: break;
    }
    // Removing an entry may have reached the limit of one, which turns the button off.
    UpdateToolButtons();
}
