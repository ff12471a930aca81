#pragma once
// The pictures of the note grids' glyph columns: 0 a red cross (delete), 1 a pencil
// (edit), 2 a green plus sign (copy into the notes), each 28 by 28 points drawn at
// twice the pixels.

namespace ui {
class Component;
class ImageList;
}  // namespace ui

namespace frames {

enum TNoteGlyph { ngCross = 0, ngPencil = 1, ngPlus = 2 };

// A new image list owned by `owner` holding the three pictures in that order.
ui::ImageList* CreateNoteGlyphs(ui::Component* owner);

}  // namespace frames
