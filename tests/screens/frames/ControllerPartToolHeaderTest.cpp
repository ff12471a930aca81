// The tool header's controller over the application object on a real store: the
// signed-in user's name (and none without a settings row), the colours of the bar and
// the two buttons, "All Files" clearing the history and presenting the project list,
// "Help" raising OnHelp with the controller as sender.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/device/SecureStore.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/ControllerPartToolHeader.h"
#include "screens/frames/ToolHeader.h"
#include "tests/app/support/NavigationRecorder.h"
#include "tests/screens/frames/support/FrameFixture.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace {

using framestest::FrameFixture;

class ControllerPartToolHeader : public FrameFixture {
protected:
    static void SetUpTestSuite() { WarmUpRtti(); }

    // Both scopes are in place before the body creates the application, so it starts with the
    // in-memory secrets and the fake clock. This relies on secrets and clock being declared ahead
    // of their scopes.
    ControllerPartToolHeader() : storeScope(&secrets), clockScope(clock) {
        app = std::make_unique<TKOApplication>();
        for (auto& [view, name] : {std::pair{TViewEnum::Home, "Home"}, std::pair{TViewEnum::Account, "Account"},
                                   std::pair{TViewEnum::CaseData, "CaseData"}}) {
            controllers.push_back(std::make_unique<apptest::RecordingController>(QString::fromLatin1(name), log));
            // Registered as a raw pointer while the fixture keeps ownership. The controllers are
            // declared before app, so the application is destroyed first and never outlives them.
            app->PresentationController().RegisterViewController(view, controllers.back().get());
        }
        app->OpenDatabase();
        header = new TToolHeader(&form);
        header->SetParent(&form);
        Show(768, TToolHeader::kHeight);
        // Built last and, by declaration order, destroyed first, while the header it refers to
        // still exists. Initialize is left to the tests, which need to prepare the header or call
        // it repeatedly.
        controller = std::make_unique<TControllerPartToolHeader>(*header);
    }

    // A settings row with the user name, held by the start-up object.
    void SignIn(const QString& user) {
        TStartupObject& startup = app->StartupObject();
        // A second call finds the row already held and merely renames the user, so no second
        // settings row is created.
        if (!startup.Settings()) {
            auto* row = new TKOSettings();
            // The order matters: the row is saved and flushed before ReloadSettings looks for it,
            // so that Settings() is set when the name is written below.
            app->ObjectManager()->Save(row);
            app->ObjectManager()->Flush();
            startup.ReloadSettings();
        }
        // Changes the held object without another flush; Initialize is expected to pick the name
        // up from there.
        startup.Settings()->SetUsername(user);
    }

    device::MemorySecureStore secrets;
    device::SecureStoreScope storeScope;
    rtl::FakeClock clock;
    rtl::ClockScope clockScope;
    testsupport::TempDocuments documents;
    // Shared by the recording controllers, so it must be declared before them.
    QStringList log;
    std::vector<std::unique_ptr<apptest::RecordingController>> controllers;
    std::unique_ptr<TKOApplication> app;
    TToolHeader* header = nullptr;
    std::unique_ptr<TControllerPartToolHeader> controller;
};

TEST_F(ControllerPartToolHeader, InitializeWritesTheUserAndColoursTheBarAndButtons) {
    // Text planted beforehand, so the empty result shows that Initialize clears the label rather
    // than leaving it alone.
    header->lblUserName->SetText(QStringLiteral("left over"));
    controller->Initialize();
    EXPECT_EQ(header->lblUserName->GetText(), QString()) << "no settings row";
    SignIn(QStringLiteral("auditor@example.com"));
    controller->Initialize();
    EXPECT_EQ(header->lblUserName->GetText(), QStringLiteral("auditor@example.com"));
    EXPECT_EQ(header->lblPrefix->GetText(), QStringLiteral("Signed in as")) << "as the frame has it";
    EXPECT_EQ(header->Rectangle1->Fill().kind, ui::BrushKind::Solid);
    EXPECT_EQ(header->Rectangle1->Fill().color, 0xFF3E943Bu);
    EXPECT_EQ(header->btnSwitchCase->BackgroundColor(), 0xFF3E943Bu);
    EXPECT_EQ(header->btnSwitchCase->TextSettings().fontColor, 0xFFFFFFFFu);
    EXPECT_EQ(header->btnHelp->BackgroundColor(), 0xFFFFF7CCu);
    EXPECT_EQ(header->btnHelp->TextSettings().fontColor, 0xFFFFFFFFu);
    // Help is still hidden after Initialize, which is why the next test shows the button itself
    // before tapping it.
    EXPECT_FALSE(header->btnHelp->Visible());
    // The user changes: the next entry shows the new name.
    SignIn(QStringLiteral("inspector"));
    controller->Initialize();
    EXPECT_EQ(header->lblUserName->GetText(), QStringLiteral("inspector"));
    Screenshots(QStringLiteral("FramesControllerPartToolHeader"));
}

TEST_F(ControllerPartToolHeader, AllFilesGoesHomeWithAnEmptyHistoryAndHelpRaisesOnHelp) {
    controller->Initialize();
    TPresentationController& presentation = app->PresentationController();
    presentation.PresentView(TViewEnum::Home);
    presentation.PresentView(TViewEnum::CaseData);
    presentation.PresentView(TViewEnum::Account);
    // Without earlier entries the clearing checked below would prove nothing.
    ASSERT_GE(presentation.History().size(), 2);
    // Home was already entered once above. Emptying the log makes sure the entry found later comes
    // from the tap.
    log.clear();
    Tap(header->btnSwitchCase);
    EXPECT_EQ(presentation.GetCurrentView(), TViewEnum::Home);
    // The order shows in the result: clearing first and presenting Home second leaves Account as
    // the single entry, while the reverse order would leave the list empty.
    EXPECT_EQ(presentation.History(), (QList<TViewEnum>{TViewEnum::Account})) << "cleared, then the screen left";
    EXPECT_TRUE(log.contains(QStringLiteral("Home.BeforeEnterView")));

    rtl::TObject* sender = nullptr;
    int helped = 0;
    header->btnHelp->SetVisible(true);
    Tap(header->btnHelp);
    EXPECT_EQ(helped, 0) << "nothing without a handler";
    // Assigned after Initialize and after a first tap, so the controller has to look at OnHelp
    // when the click comes, not when it wires the button.
    controller->OnHelp = [&](rtl::TObject* s) {
        sender = s;
        ++helped;
    };
    Tap(header->btnHelp);
    EXPECT_EQ(helped, 1);
    // Screens receive the controller as sender, not the button that was tapped.
    EXPECT_EQ(sender, controller.get());
}

}  // namespace
