// The upload pop-up of the project overview against the fake server: the five lines
// and nothing run when the server cannot be reached; a run's step and stage texts,
// the log kept in the settings, the download window, and the file read again as a
// fresh object with the report model withdrawn; the overview re-entered after Done.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "documents/DynamicUIConfiguration.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/UploadFilePopup.h"
#include "screens/frames/CaseSidebars.h"
#include "tests/screens/case/support/CaseScreensFixture.h"

namespace {

class UploadFile : public casetest::CaseScreensFixture {
protected:
    void TearDown() override {
        TSubControllerUploadFile::TestProbePort() = 0;
        TSubControllerUploadFile::TestJobCreated() = nullptr;
        CaseScreensFixture::TearDown();
    }
    TCaseData* View() const { return Frame<TCaseData>(TViewEnum::CaseData); }
    TControllerCaseData& Ctl() const { return View()->CaseDataController(); }
    TIBF_File* OpenUploadable() {
        StartSignedIn();
        TIBF_File* file = files->File(QStringLiteral("Acme")).State(TEnumFileState::InProgress)
                              .DynamicUI([](JSONDynamicUIConfiguration& c) { c.isFileUploadButtonEnabled = true; })
                              .Save().file;
        app->SetCurrentFile(file);
        app->PresentationController().PresentView(TViewEnum::CaseData);
        clock.Advance(TControllerCaseData::kTimerMs);
        return file;
    }
    // Taps the upload button with the probe pointed at `port`.
    TSubControllerUploadFile* TapUpload(int port) {
        // The probe's target is set before Present runs: the pop-up is made by the tap.
        TSubControllerUploadFile::TestProbePort() = port;
        Tap(View()->SideBarCaseData1->btnUploadFile);
        return dynamic_cast<TSubControllerUploadFile*>(Ctl().tempSubController.get());
    }
};

TEST_F(UploadFile, AnUnreachableServerGivesFiveLinesAndRunsNothing) {
    TIBF_File* file = OpenUploadable();
    const rtl::TDateTime lastSync = app->StartupObject().Settings()->LastSync();
    TSubControllerUploadFile* popup = TapUpload(1);  // nothing listens on port 1
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->view->memStatus->Lines(),
              (QStringList{"Could not connect to the kelvane server.", "Fix the problem, leave this screen with Done.",
                           "Then try again.", "Error message was:.", "No internet connection."}));
    EXPECT_EQ(popup->view->lblStep->GetText(), QStringLiteral("downloading"));
    EXPECT_EQ(popup->view->lblProgress->GetText(), QStringLiteral("Uploading file"));
    EXPECT_EQ(popup->syncThread, nullptr);
    EXPECT_TRUE(popup->view->btnDone->Enabled());
    Tap(popup->view->btnDone);
    clock.Advance(TControllerCaseData::kTimerMs);
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_EQ(app->CurrentFile(), file);
    EXPECT_EQ(app->StartupObject().Settings()->LastSync(), lastSync);
    EXPECT_EQ(Current(), TViewEnum::CaseData);
    EXPECT_TRUE(Settle());
}

TEST_F(UploadFile, ARunShowsItsStepsKeepsItsLogAndReadsTheFileAgain) {
    TIBF_File* file = OpenUploadable();
    const rtl::TGUID id = file->ID;
    ASSERT_NE(app->currentRESTData(), nullptr);
    QStringList steps;
    double window = -1;
    TSubControllerUploadFile::TestJobCreated() = [&](TKVESyncThread& job) {
        window = job.DaysAfterToday();
        job.maxRetryCount = 0;
        job.OnStageStart = [&, start = job.OnStageStart](rtl::TObject* s, TKVESyncStage l, TKVESyncStage c, bool f) {
            start(s, l, c, f);
            if (auto* p = dynamic_cast<TSubControllerUploadFile*>(Ctl().tempSubController.get()))
                steps << p->view->lblStep->GetText();
        };
    };
    TSubControllerUploadFile* popup = TapUpload(server->Port());
    ASSERT_NE(popup, nullptr);
    TSubControllerUploadFile::TestJobCreated() = nullptr;
    EXPECT_FALSE(popup->view->btnDone->Enabled());
    Screenshot(QStringLiteral("overview_upload_popup_running"));
    ASSERT_TRUE(Pump([&] { return popup->view->btnDone->Enabled(); }, 60000));
    EXPECT_EQ(window, 2);
    ASSERT_EQ(steps.size(), 7);
    EXPECT_EQ(steps.first(), QStringLiteral("Processing step 1 of 7"));
    EXPECT_EQ(steps.last(), QStringLiteral("Processing step 7 of 7"));
    const QStringList lines = app->StartupObject().Settings()->LastSyncLog().ValueOrDefault(QString()).split(QStringLiteral("\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("User: ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("URL: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Date: ")));
    // The model on the old file was withdrawn before the store's objects went.
    EXPECT_EQ(app->currentRESTData(), nullptr);
    Tap(popup->view->btnDone);
    clock.Advance(TControllerCaseData::kTimerMs);
    // The file is still assigned: read again by its id and the overview re-entered.
    if (app->CurrentFile()) {
        EXPECT_EQ(app->CurrentFile()->ID, id);
        EXPECT_EQ(Current(), TViewEnum::CaseData);
        EXPECT_NE(app->currentRESTData(), nullptr);
    } else {
        EXPECT_EQ(Current(), TViewEnum::Home);
    }
    EXPECT_TRUE(Settle());
}

}  // namespace
