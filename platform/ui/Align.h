#pragma once
// The align model: how a parent places its aligned children. The parent's rectangle
// less its padding is handed out in this order: MostTop, MostBottom, MostLeft,
// MostRight, Top, Bottom, Left, Right (each taking its height or width plus margins
// from the rest), then Client (the rest), Horizontal and Vertical (the rest's width or
// height), Contents (the parent's whole rectangle, padding ignored), and the centred
// ones (Center keeps its size; VertCenter spans the rest's width, HorzCenter its
// height). Controls of one kind are placed by their position (top to bottom, left to
// right; the last Bottom or Right first), ties by child order. Hidden controls take no
// place. Children aligned None follow their anchors when the parent's size changes.

namespace ui {

class Control;

enum class AlignLayout {
    None,
    Top,
    Left,
    Right,
    Bottom,
    MostTop,
    MostBottom,
    MostLeft,
    MostRight,
    Client,
    Contents,
    Center,
    VertCenter,
    HorzCenter,
    Horizontal,
    Vertical,
};

enum Anchor : unsigned { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };
using Anchors = unsigned;
constexpr Anchors DefaultAnchors = AnchorLeft | AnchorTop;

// Places the children of `parent` (called by Control::Realign).
void AlignChildren(Control& parent);

}  // namespace ui
