/*
 * Applies fixed looks to image buttons and fills the navigation header from the current file. The
 * sidebar styles share one helper for glyphs and differ in colours; each call overwrites only the
 * properties it sets, so anything else keeps its earlier value.
 */
#include "app/CaseHelpers.h"

#include "app/StyledButtons.h"
#include "app/NavigationHeader.h"
#include "model/ApplicationServices.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"

namespace {

// Alpha is the top byte: 0xFF000000 is opaque black, 0x00000000 fully transparent.
constexpr ui::TAlphaColor kTransparent = 0x00000000;
constexpr ui::TAlphaColor kBlack = 0xFF000000;
constexpr ui::TAlphaColor kWhite = 0xFFFFFFFF;

// The glyph layers of the three sidebar styles: back glyph and its colour, middle
// glyph colour, black front glyph colour, and the glyph sizes 48 and 32.
void StyleSidebarGlyphs(TKelvaneImageButton& button, const QString& backGlyph, ui::TAlphaColor backGlyphColor,
                        ui::TAlphaColor middleGlyphColor) {
    button.SetBackGroundGlyph(backGlyph);
    button.SetBackgroundGlyphColor(backGlyphColor);
    button.SetMiddleGlyphColor(middleGlyphColor);
    button.SetForegroundColor(kBlack);
    button.SetBackgroundGlyphSize(48);
    button.SetForegroundGlyphSize(32);
}

}  // namespace

// Leaves the glyph sizes and text colour as they were, unlike the sidebar styles.
void StyleCheckGlyphButton(TKelvaneImageButton& button) {
    button.SetVisible(true);
    button.SetText(QString());
    button.SetBackGroundGlyph(QStringLiteral("C"));
    button.SetMiddleGlyph(QString());
    button.SetForegoundGlyph(QStringLiteral("q"));
    button.SetBackgroundGlyphColor(0xFFD3D3D3);
    button.SetForegroundColor(kBlack);
    button.SetBackgroundColor(kTransparent);
}

void StyleSidebarButton(TKelvaneImageButton& button) {
    button.SetBackgroundColor(kTransparent);
    StyleSidebarGlyphs(button, QStringLiteral("p"), kWhite, kBlack);
    button.SetTextColor(kWhite);
}

// Does not touch the background colour, so a button keeps the one it had; StyleSidebarButton makes
// it transparent.
void StyleSidebarButtonBlackText(TKelvaneImageButton& button) {
    StyleSidebarGlyphs(button, QStringLiteral("p"), kWhite, kBlack);
    button.SetTextColor(kBlack);
}

// The transparent middle colour keeps that glyph layer from showing over the dark grey back glyph.
void StyleSidebarButtonDark(TKelvaneImageButton& button) {
    StyleSidebarGlyphs(button, QStringLiteral("C"), 0xFF222222, kTransparent);
    button.SetTextColor(kBlack);
}

void ShowClientInHeader(TNavigationHeader& header) {
    header.lblTitle->SetText(QStringLiteral("Client"));
    IApplicationServices* application = Application();
    // Each step passes a null on, so a missing application, file or client ends in an empty
    // subtitle, replacing any company shown before.
    const TIBF_File* file = application ? application->CurrentFile() : nullptr;
    const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    header.lblSubTitle->SetText(client ? client->Company() : QString());
}
