#pragma once
// The standard looks of the screens' image buttons, kept in one place, and the filling
// of the case screens' header with the current file's client. The list-view set-ups
// live with the list view (controls/listview/ListViewSetups.h).
//
// Each style sets only the properties it names; whatever else the button shows stays.

class TKelvaneImageButton;
class TNavigationHeader;

// The check glyph: light grey back glyph "C", no middle glyph, black front glyph "q",
// no fill, no caption; shown.
void StyleCheckGlyphButton(TKelvaneImageButton& button);
// A sidebar button: white back glyph "p" (48), black middle and front glyphs (front
// 32), white caption, no fill.
void StyleSidebarButton(TKelvaneImageButton& button);
// As StyleSidebarButton with a black caption; the fill is left as it is.
void StyleSidebarButtonBlackText(TKelvaneImageButton& button);
// Dark back glyph "C" (48), transparent middle glyph, black front glyph (32) and caption;
// the fill is left as it is.
void StyleSidebarButtonDark(TKelvaneImageButton& button);

// Title "Client" and, below it, the company of the current file's client; an empty
// subtitle when there is no current file or the file has no client information.
void ShowClientInHeader(TNavigationHeader& header);
