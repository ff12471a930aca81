// The simple tool header: who is signed in ("Signed in as" and the settings row's
// user name, or "Not signed in"), the help button raising OnHelp with the button as
// sender, the colours its controller gives the button and the bar; rendered signed in
// and not.

#include "app/StyledButtons.h"
#include "model/Settings.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/ToolHeaderSimple.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"
#include "tests/support/FakeApplication.h"

#include <memory>

namespace {

using framestest::FrameFixture;

// The application services with a settings row of the test's choosing.
class SettingsApplication : public FakeApplication {
public:
    TKOSettings* SettingsObject() const override { return settings; }
    TKOSettings* settings = nullptr;
};

class ToolHeaderSimple : public FrameFixture {
protected:
    ToolHeaderSimple() : scope(&application) {
        header = new TToolHeaderSimple(&form);
        header->SetParent(&form);
        Show(768, TToolHeaderSimple::kHeight);
        controller = std::make_unique<TControllerPartToolHeaderSimple>(*header);
    }

    SettingsApplication application;
    ApplicationScope scope;
    TToolHeaderSimple* header = nullptr;
    std::unique_ptr<TControllerPartToolHeaderSimple> controller;
};

TEST_F(ToolHeaderSimple, TellsWhoIsSignedIn) {
    TKOSettings settings;
    const struct {
        const char* name;
        TKOSettings* row;
        QString user;
        QString prefix;
    } cases[] = {
        {"a signed-in user", &settings, QStringLiteral("auditor@example.com"), QStringLiteral("Signed in as")},
        {"an empty user name", &settings, QString(), QStringLiteral("Not signed in")},
        {"no settings row", nullptr, QString(), QStringLiteral("Not signed in")},
        {"signed in again", &settings, QStringLiteral("inspector"), QStringLiteral("Signed in as")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetUsername(c.user);
        application.settings = c.row;
        controller->Initialize();
        EXPECT_EQ(header->lblPrefix->GetText(), c.prefix);
        EXPECT_EQ(header->lblUserName->GetText(), c.user);
    }
}

TEST_F(ToolHeaderSimple, InitializeColoursTheBarAndTheHelpButton) {
    EXPECT_EQ(header->lblPrefix->TextSettings().fontColor, 0xFFEEEEEEu);
    EXPECT_EQ(header->lblUserName->TextSettings().fontColor, 0xFFEEEEEEu);
    EXPECT_FALSE(header->btnHelp->Visible());
    header->Rectangle1->SetFillColor(0xFF000000);
    header->btnHelp->SetBackgroundColor(0xFF000000);
    header->btnHelp->SetFontColor(0xFF000000);
    controller->Initialize();
    EXPECT_EQ(header->Rectangle1->Fill().color, 0xFF3E943Bu);
    EXPECT_EQ(header->Rectangle1->Fill().kind, ui::BrushKind::Solid);
    EXPECT_EQ(header->btnHelp->BackgroundColor(), 0xFFFFF7CCu);
    EXPECT_EQ(header->btnHelp->TextSettings().fontColor, 0xFFFFFFFFu);
    EXPECT_FALSE(header->btnHelp->Visible()) << "shown only by a screen that offers help";
}

TEST_F(ToolHeaderSimple, TheHelpButtonRaisesOnHelpWithItselfAsSender) {
    controller->Initialize();
    header->btnHelp->SetVisible(true);  // as a screen that offers help shows it
    Tap(header->btnHelp);               // without a handler: nothing happens

    std::vector<rtl::TObject*> senders;
    controller->OnHelp = [&](rtl::TObject* sender) { senders.push_back(sender); };
    Tap(header->btnHelp);
    Tap(header->lblUserName);
    Tap(header->btnHelp);
    EXPECT_EQ(senders, (std::vector<rtl::TObject*>{header->btnHelp, header->btnHelp}));

    // Entering the screen again keeps the one handler.
    controller->Initialize();
    Tap(header->btnHelp);
    EXPECT_EQ(senders.size(), 3u);
}

TEST_F(ToolHeaderSimple, IsRenderedSignedInAndNot) {
    TKOSettings settings;
    settings.SetUsername(QStringLiteral("auditor@example.com"));
    for (TKOSettings* row : {&settings, static_cast<TKOSettings*>(nullptr)}) {
        application.settings = row;
        controller->Initialize();
        header->btnHelp->SetVisible(row != nullptr);
        const QImage image =
            Screenshots(row ? QStringLiteral("FramesToolHeaderSimpleSignedIn") : QStringLiteral("FramesToolHeaderSimple"));
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 4, 4), 0xFF3E943B));
        // The prefix and the name are drawn, the name after the prefix.
        const ui::RectF prefix = header->lblPrefix->AbsoluteRect();
        const ui::RectF name = header->lblUserName->AbsoluteRect();
        EXPECT_FALSE(uitest::InkBox(image, QRectF(prefix.left, 0, prefix.Width(), 32), 0xFF3E943B).isEmpty());
        EXPECT_GE(name.left, prefix.right);
        EXPECT_EQ(uitest::InkBox(image, QRectF(name.left, 0, name.Width(), 32), 0xFF3E943B).isEmpty(), row == nullptr);
        if (row) {
            const ui::RectF help = header->btnHelp->AbsoluteRect();
            EXPECT_FALSE(uitest::InkBox(image, QRectF(help.left, 0, help.Width(), 32), 0xFF3E943B).isEmpty());
            EXPECT_LE(help.right, 768);
        }
    }
}

}  // namespace
