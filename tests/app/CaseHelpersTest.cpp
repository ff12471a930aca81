// The image-button styles set exactly the properties they name and leave the rest as
// the button had it; the client header shows "Client" over the current file's client
// company, and an empty subtitle without a file or without client information. The
// four styled buttons under a header are rendered into the build's screenshots folder.

#include "app/CaseHelpers.h"
#include "app/StyledButtons.h"
#include "app/NavigationHeader.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/ui/Form.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using Color = ui::TAlphaColor;

// Every property a style may set.
struct Looks {
    // Read gives every field a value, so these defaults never reach a comparison; they just keep a
    // bare Looks from holding indeterminate numbers.
    bool visible = false;
    QString text, backGlyph, middleGlyph, frontGlyph;
    Color backGlyphColor = 0, middleGlyphColor = 0, foregroundColor = 0, backgroundColor = 0, textColor = 0;
    float backGlyphSize = 0, frontGlyphSize = 0;
};

// Fills Looks by position, so the getters must follow its declaration order. Swapping two of the
// same type, such as the two sizes, would still compile and make the test compare the wrong
// properties.
Looks Read(const TKelvaneImageButton& b) {
    return {b.Visible(),
            b.GetText(),
            b.BackGroundGlyph(),
            b.MiddleGlyph(),
            b.ForegoundGlyph(),
            b.BackgroundGlyphColor(),
            b.MiddleGlyphColor(),
            b.ForegroundColor(),
            b.BackgroundColor(),
            b.TextColor(),
            b.BackgroundGlyphSize(),
            b.ForegroundGlyphSize()};
}

// A button whose every property holds a value no style writes.
void MakeOdd(TKelvaneImageButton& b) {
    // Has to be false, because StyleCheckGlyphButton writes true: a button that was already
    // visible could not show whether the style set it.
    b.SetVisible(false);
    b.SetText(QStringLiteral("Notes"));
    b.SetBackGroundGlyph(QStringLiteral("x"));
    b.SetMiddleGlyph(QStringLiteral("y"));
    b.SetForegoundGlyph(QStringLiteral("z"));
    // The five greys differ from each other and from the colours in kStyles, so a colour written
    // to the wrong property shows up as a change.
    b.SetBackgroundGlyphColor(0xFF101010);
    b.SetMiddleGlyphColor(0xFF202020);
    b.SetForegroundColor(0xFF303030);
    b.SetBackgroundColor(0xFF404040);
    b.SetTextColor(0xFF505050);
    // Neither 11 nor 13 is a size the table expects (48 and 32), and they differ, so swapped sizes
    // are noticed too.
    b.SetBackgroundGlyphSize(11);
    b.SetForegroundGlyphSize(13);
}

// What a style writes; an empty field is left as the button had it.
struct Expected {
    // An empty optional and an optional holding an empty value mean different things: `.text =
    // QString()` demands that the style clear the text, while leaving `.text` out demands that the
    // text survive.
    std::optional<bool> visible = {};
    std::optional<QString> text = {}, backGlyph = {}, middleGlyph = {}, frontGlyph = {};
    // Likewise 0x00000000 is a real expectation, a fully transparent colour, and not a missing
    // one.
    std::optional<Color> backGlyphColor = {}, middleGlyphColor = {}, foregroundColor = {}, backgroundColor = {},
                         textColor = {};
    std::optional<float> backGlyphSize = {}, frontGlyphSize = {};
};

struct StyleCase {
    const char* name;
    void (*style)(TKelvaneImageButton&);
    Expected expected;
};

// The designated initialisers must keep the field order of Expected. What a row omits is tested as
// well: StyleSidebarButtonBlackText and StyleSidebarButtonDark name no backgroundColor, so the
// button's own must remain, whereas StyleSidebarButton has to make it transparent.
const StyleCase kStyles[] = {
    {"StyleCheckGlyphButton", StyleCheckGlyphButton,
     {.visible = true, .text = QString(), .backGlyph = "C", .middleGlyph = QString(), .frontGlyph = "q",
      .backGlyphColor = 0xFFD3D3D3, .foregroundColor = 0xFF000000, .backgroundColor = 0x00000000}},
    {"StyleSidebarButton", StyleSidebarButton,
     {.backGlyph = "p", .backGlyphColor = 0xFFFFFFFF, .middleGlyphColor = 0xFF000000, .foregroundColor = 0xFF000000,
      .backgroundColor = 0x00000000, .textColor = 0xFFFFFFFF, .backGlyphSize = 48, .frontGlyphSize = 32}},
    {"StyleSidebarButtonBlackText", StyleSidebarButtonBlackText,
     {.backGlyph = "p", .backGlyphColor = 0xFFFFFFFF, .middleGlyphColor = 0xFF000000, .foregroundColor = 0xFF000000,
      .textColor = 0xFF000000, .backGlyphSize = 48, .frontGlyphSize = 32}},
    {"StyleSidebarButtonDark", StyleSidebarButtonDark,
     {.backGlyph = "C", .backGlyphColor = 0xFF222222, .middleGlyphColor = 0x00000000, .foregroundColor = 0xFF000000,
      .textColor = 0xFF000000, .backGlyphSize = 48, .frontGlyphSize = 32}},
};

// Falls back to the value from before the style when nothing is expected. With 11 before and 48
// expected, 48 must come out; with 11 before and no expectation, 11 must still be there. T is
// deduced from all three arguments, so their types must agree exactly.
template <class T>
void ExpectField(const char* field, const std::optional<T>& expected, const T& before, const T& after) {
    EXPECT_EQ(after, expected.value_or(before)) << field << (expected ? " set" : " left alone");
}

TEST(CaseHelpers, EachImageButtonStyleSetsExactlyItsProperties) {
    for (const StyleCase& c : kStyles) {
        // A default button may already hold what a style should write, which would hide a missing
        // write; the odd button exposes it.
        for (bool odd : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (odd ? " over an odd button" : " over a default button"));
            // A new button for each run keeps one style's result from becoming the next one's
            // starting point.
            TKelvaneImageButton button;
            if (odd) MakeOdd(button);
            // Must be read after MakeOdd and before the style, since it is the reference for
            // everything the style leaves alone.
            const Looks before = Read(button);
            c.style(button);
            const Looks after = Read(button);
            const Expected& e = c.expected;
            // One call per field of Looks. A new property needs an entry in Looks, Read, MakeOdd
            // and Expected and a call here, or its changes go unnoticed.
            ExpectField("Visible", e.visible, before.visible, after.visible);
            ExpectField("Text", e.text, before.text, after.text);
            ExpectField("BackGroundGlyph", e.backGlyph, before.backGlyph, after.backGlyph);
            ExpectField("MiddleGlyph", e.middleGlyph, before.middleGlyph, after.middleGlyph);
            ExpectField("ForegoundGlyph", e.frontGlyph, before.frontGlyph, after.frontGlyph);
            ExpectField("BackgroundGlyphColor", e.backGlyphColor, before.backGlyphColor, after.backGlyphColor);
            ExpectField("MiddleGlyphColor", e.middleGlyphColor, before.middleGlyphColor, after.middleGlyphColor);
            ExpectField("ForegroundColor", e.foregroundColor, before.foregroundColor, after.foregroundColor);
            ExpectField("BackgroundColor", e.backgroundColor, before.backgroundColor, after.backgroundColor);
            ExpectField("TextColor", e.textColor, before.textColor, after.textColor);
            ExpectField("BackgroundGlyphSize", e.backGlyphSize, before.backGlyphSize, after.backGlyphSize);
            ExpectField("ForegroundGlyphSize", e.frontGlyphSize, before.frontGlyphSize, after.frontGlyphSize);
        }
    }
}

// The application double with a current file of the test's choosing.
class ClientApplication : public FakeApplication {
public:
    // Reads the field at each call, so a test can change the file while the application stays in
    // its scope. The pointer is not owned; the test keeps the file alive.
    TIBF_File* CurrentFile() const override { return file; }
    TIBF_File* file = nullptr;
};

TEST(CaseHelpers, TheClientHeaderShowsTheCurrentFilesCompany) {
    auto client = std::make_unique<TIBF_ClientInfo>();
    client->SetCompany(QStringLiteral("Maple & Birch Bakery"));
    auto withClient = std::make_unique<TIBF_File>();
    // Passes a plain pointer while the test keeps ownership. The client is declared before the
    // file and therefore outlives it.
    withClient->SetClientInfo(client.get());
    auto withoutClient = std::make_unique<TIBF_File>();

    const struct {
        const char* name;
        TIBF_File* file;
        QString subtitle;
    } cases[] = {
        {"a file with client information", withClient.get(), QStringLiteral("Maple & Birch Bakery")},
        {"no current file", nullptr, QString()},
        {"a file without client information", withoutClient.get(), QString()},
    };
    ClientApplication application;
    // Declared after the application it points to, so the scope ends before that object is
    // destroyed.
    ApplicationScope scope(&application);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application.file = c.file;
        TNavigationHeader header(nullptr);
        header.lblTitle->SetText(QStringLiteral("Items"));
        // Filled beforehand so that an empty subtitle proves the old company was cleared; on a
        // fresh label, doing nothing might look the same.
        header.lblSubTitle->SetText(QStringLiteral("Earlier Company"));
        ShowClientInHeader(header);
        EXPECT_EQ(header.lblTitle->GetText(), QStringLiteral("Client"));
        // QString compares null and empty as equal, so either passes where no company is expected.
        EXPECT_EQ(header.lblSubTitle->GetText(), c.subtitle);
    }
}

TEST(CaseHelpers, TheStyledButtonsUnderTheClientHeaderAreRendered) {
    auto client = std::make_unique<TIBF_ClientInfo>();
    client->SetCompany(QStringLiteral("Maple & Birch Bakery"));
    auto file = std::make_unique<TIBF_File>();
    file->SetClientInfo(client.get());
    ClientApplication application;
    application.file = file.get();
    ApplicationScope scope(&application);

    ui::Form form;
    form.SetSize(480, 180);
    auto* header = new TNavigationHeader(&form);
    header->SetParent(&form);
    ShowClientInHeader(*header);
    // The sidebars' grey behind the buttons, as on the screens.
    auto* sidebar = new ui::Rectangle(&form);
    // Starts at 64, below the header, and its 116 points reach the form's bottom edge at 180.
    sidebar->SetBounds(0, 64, 480, 116);
    sidebar->SetFillColor(0xFF777777);
    sidebar->SetStrokeKind(ui::BrushKind::None);
    // Parented before the buttons, so that they are drawn over it.
    sidebar->SetParent(&form);
    void (*const styles[])(TKelvaneImageButton&) = {StyleCheckGlyphButton, StyleSidebarButton,
                                                     StyleSidebarButtonBlackText, StyleSidebarButtonDark};
    // Runs parallel to `styles`: the same index picks a button's style and its caption. The first
    // is empty, as StyleCheckGlyphButton clears the text anyway.
    const QString captions[] = {QString(), QStringLiteral("Notes"), QStringLiteral("Photos"), QStringLiteral("Clone")};
    for (int i = 0; i < 4; ++i) {
        auto* button = new TKelvaneImageButton(&form);
        // Left edges fall at 10, 128, 246 and 364, with gaps of 14; the last button ends at 468,
        // inside the form's 480.
        button->SetBounds(10 + 118 * i, 74, 104, 96);
        button->SetText(captions[i]);
        // As the sidebars' forms have them: no middle layer, a front glyph of their own.
        button->SetMiddleGlyph(QString());
        // The three sidebar styles leave the front glyph alone, so it has to be given here to
        // appear in the picture.
        button->SetForegoundGlyph(i == 0 ? QStringLiteral("q") : QStringLiteral("L"));
        // Applied after the setters, so the style has the last word on any property both of them
        // write.
        styles[i](*button);
        button->SetParent(&form);
    }

    const QImage image = uitest::RenderAndSave(form, QStringLiteral("AppCaseHelpersStyles"));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 4, 4), TNavigationHeader::kFillColor));
    // Transparent fills show the sidebar grey at the buttons' corners.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 12, 76), 0xFF777777));
    // Two points inside the second button's corner at (128, 74). The third and fourth buttons are
    // not sampled, as their styles do not set the background.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 130, 76), 0xFF777777));
    // The upper strip holds the title and the one from 34 to 62 the subtitle. Each must contain
    // something other than the header's fill; the wording itself is not compared here.
    EXPECT_FALSE(uitest::InkBox(image, QRectF(0, 0, 480, 30), TNavigationHeader::kFillColor).isEmpty());
    EXPECT_FALSE(uitest::InkBox(image, QRectF(0, 34, 480, 28), TNavigationHeader::kFillColor).isEmpty());
}

}  // namespace
