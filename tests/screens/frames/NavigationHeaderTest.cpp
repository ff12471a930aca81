// The navigation header: its frame colours, the back and right buttons reaching the
// clicks the screens wire (a hidden or disabled button takes no tap), the client shown
// by ShowClientInHeader next to them, and the bar rendered with its glyphs and the three
// lines of text.

#include "app/CaseHelpers.h"
#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"
#include "tests/support/FakeApplication.h"

#include <memory>

namespace {

using framestest::FrameFixture;

// The application services with a current file.
class FileApplication : public FakeApplication {
public:
    // Hands out the fixture's file without owning it; null until the fixture sets it.
    TIBF_File* CurrentFile() const override { return file; }
    TIBF_File* file = nullptr;
};

class NavigationHeader : public FrameFixture {
protected:
    // The client is linked to the file and the file made current before any test runs, because
    // ShowClientInHeader takes no file or client and has to find them through the application
    // services.
    NavigationHeader() : scope(&application) {
        client->SetCompany(QStringLiteral("Maple & Birch Bakery"));
        file->SetClientInfo(client.get());
        application.file = file.get();
        header = new TNavigationHeader(&form);
        header->SetParent(&form);
        Show(768, 66);
    }
    // Client and file are each owned by a pointer of this fixture, so the link between them is cut
    // before either is destroyed.
    ~NavigationHeader() override { file->SetClientInfo(nullptr); }

    std::unique_ptr<TIBF_ClientInfo> client = std::make_unique<TIBF_ClientInfo>();
    std::unique_ptr<TIBF_File> file = std::make_unique<TIBF_File>();
    FileApplication application;
    // Declared after application, so the services are withdrawn before the object behind them
    // goes.
    ApplicationScope scope;
    TNavigationHeader* header = nullptr;
};

TEST_F(NavigationHeader, HasTheFramesColours) {
    EXPECT_EQ(header->ClassName(), QStringLiteral("TNavigationHeader"));
    EXPECT_EQ(header->Rectangle1->Fill().color, 0xFF009900u);
    EXPECT_EQ(header->btnLeft->BackgroundGlyphColor(), 0xFF009900u);
    EXPECT_EQ(header->btnLeft->MiddleGlyphColor(), 0x00000000u);
    EXPECT_EQ(header->btnLeft->ForegroundColor(), 0xFFFFFFFFu);
    EXPECT_EQ(header->lblTitle->Color(), 0xFFEEEEEEu);
    EXPECT_EQ(header->lblSubTitle->Color(), 0xFFD6EFD5u);
    EXPECT_EQ(header->lblSubSubTitle->Color(), 0xFFD6EFD5u);
    EXPECT_EQ(header->Layout1->Parent(), header->Rectangle1);
    // A second header without owner or parent shows the frame's own height of 64; the fixture's
    // header sits in a window 66 high and can't be used for that.
    TNavigationHeader designed(nullptr);
    EXPECT_EQ(designed.Height(), 64);
}

TEST_F(NavigationHeader, TheButtonsCallTheirHandlersWhileTheClientIsShown) {
    std::vector<QString> clicks;
    header->btnLeft->OnClick = [&](rtl::TObject* sender) {
        EXPECT_EQ(sender, header->btnLeft);
        clicks.push_back(QStringLiteral("back"));
    };
    header->btnRight->OnClick = [&](rtl::TObject* sender) {
        EXPECT_EQ(sender, header->btnRight);
        clicks.push_back(QStringLiteral("right"));
    };
    // Called after the handlers are wired, so the taps below also show that filling in the client
    // leaves them in place.
    ShowClientInHeader(*header);
    EXPECT_EQ(header->lblTitle->GetText(), QStringLiteral("Client"));
    EXPECT_EQ(header->lblSubTitle->GetText(), QStringLiteral("Maple & Birch Bakery"));

    // The rows share one header and nothing undoes their before step: once hidden or disabled, a
    // button stays so. The rows that expect a click must therefore come first.
    const struct {
        const char* name;
        std::function<void()> before;
        ui::Control* tapped;
        QStringList expected;
    } cases[] = {
        {"back", [] {}, header->btnLeft, {"back"}},
        {"right", [] {}, header->btnRight, {"right"}},
        {"the title between them", [] {}, header->lblTitle, {}},
        {"a hidden back button", [&] { header->btnLeft->SetVisible(false); }, header->btnLeft, {}},
        {"a disabled right button", [&] { header->btnRight->SetEnabled(false); }, header->btnRight, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        c.before();
        Tap(c.tapped);
        // The whole list is compared, so a handler called twice fails as well as one not called.
        EXPECT_EQ(QStringList(clicks.begin(), clicks.end()), c.expected);
    }
    // Taps change no text.
    EXPECT_EQ(header->lblTitle->GetText(), QStringLiteral("Client"));
    EXPECT_EQ(header->lblSubTitle->GetText(), QStringLiteral("Maple & Birch Bakery"));
}

TEST_F(NavigationHeader, IsRenderedWithItsGlyphsAndThreeLines) {
    ShowClientInHeader(*header);
    // Set by hand after the client is shown, so that the third line has text to draw and the ink
    // check below can cover it.
    header->lblSubSubTitle->SetText(QStringLiteral("12 Elm Street, Springfield"));
    // Gives the right button a known glyph to draw, since it is measured for ink like the others.
    header->btnRight->SetForegoundGlyph(QStringLiteral("c"));
    const QImage image = Screenshots(QStringLiteral("FramesNavigationHeader"));
    // A point halfway across the 768 wide bar and close to its top edge must show the plain fill,
    // the colour the ink checks take as background.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 384, 2), TNavigationHeader::kFillColor));
    for (ui::Control* c : std::initializer_list<ui::Control*>{header->btnLeft, header->btnRight, header->lblTitle,
                                                              header->lblSubTitle, header->lblSubSubTitle}) {
        const ui::RectF r = c->AbsoluteRect();
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, 66);
        // The box around whatever differs from the bar's fill inside the control. An empty box has
        // no meaningful edges, so the check after it ends the test instead of going on.
        const QRect ink = uitest::InkBox(image, QRectF(r.left, r.top, r.Width(), r.Height()), TNavigationHeader::kFillColor);
        ASSERT_FALSE(ink.isEmpty()) << c->Name().toStdString();
        // Nothing drawn against the control's edges: not clipped.
        EXPECT_GT(ink.top(), int(r.top)) << c->Name().toStdString();
        // QRect::bottom() is the last row inside the box, not the one after it. For a control
        // ending at 66 the last row is 65, so ink may reach 64 at most, leaving one row free.
        EXPECT_LT(ink.bottom(), int(r.bottom) - 1) << c->Name().toStdString();
    }
    // The back glyph sits in the middle of the bar's height.
    const ui::RectF left = header->btnLeft->AbsoluteRect();
    // Measures the drawn glyph rather than the button, whose rectangle could be centred while the
    // glyph inside it is not.
    const QRect glyph = uitest::InkBox(image, QRectF(left.left, left.top, left.Width(), left.Height()),
                                       TNavigationHeader::kFillColor);
    // For a button reaching from 0 to 66 the middle is 33, so the glyph's centre may lie between
    // 27 and 39.
    EXPECT_NEAR(glyph.center().y(), (left.top + left.bottom) / 2, 6);
}

}  // namespace
