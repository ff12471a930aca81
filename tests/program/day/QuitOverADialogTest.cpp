// The window manager's close (the close button of the window's frame) over the dialogs of
// the device the photo pop-up opens with "Take Photo": the file dialog where there is no
// camera, the viewfinder where there is one. Whether the dialog is still open or was
// cancelled first, the close ends the program as any close does: the dialog goes as
// its Cancel goes, the photo pop-up is cancelled, the overview in front stores its
// stamp, no job starts and no other screen is entered.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/Guid.h"
#include "platform/ui/Host.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/photos/PhotoPopups.h"
#include "tests/app/support/NavigationRecorder.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/program/day/support/WindowManagerClose.h"
#include "tests/program/day/support/WorkingDayFixture.h"
#include "tests/sync/support/FakeServer.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QWidget>

namespace {

using namespace daytest;
using fakeserver::DayFixture;

struct DialogRow {
    const char* name;
    bool camera;       // a camera: the viewfinder; none: the file dialog
    bool cancelFirst;  // the dialog's Cancel tapped before the close
};

class QuitOverADialog : public WorkingDayFixture, public ::testing::WithParamInterface<DialogRow> {
protected:
    // The device's "Take Photo" dialog shown over the window, or null.
    static QDialog* ShownDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) return dialog;
        return nullptr;
    }
    // The dialog's button that reads `text`, or null.
    static QPushButton* ButtonOf(QDialog* dialog, const QString& text) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isVisible() && button->text().remove(u'&') == text) return button;
        return nullptr;
    }
    rtl::TDateTime StoredModified() {
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* file = store.Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
        return file ? file->LastModifiedDate() : -1;
    }
};

TEST_P(QuitOverADialog, TheWindowManagersCloseEndsTheProgramAsAnyCloseDoes) {
    const DialogRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Harbor Street Bakery")));
    const rtl::TDateTime modifiedBefore = StoredModified();
    // The window is the active one, as on a desktop: the dialog belongs to it.
    QWidget* window = host->Widget();
    window->activateWindow();
    ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == window; }, 10000)) << "the window never became active";

    // The device's own dialogs, not the test's stand-in.
    device::TakePhotoServiceScope desktop(nullptr);
    camera.SetPresent(row.camera);
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnPhotoNotes));
    ASSERT_TRUE(Settle());
    auto* photos = Find<TSubViewFrmAreaItemPhotos>();
    ASSERT_NE(photos, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(photos->btnTakePhoto));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(Pump([&] { return (dialog = ShownDialog()) != nullptr; }, 10000)) << "no Take Photo dialog";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Take Photo"));
    if (row.cancelFirst) {
        QPushButton* cancel = ButtonOf(dialog, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        uitest::TapThroughWindow(dialog, cancel->mapTo(dialog, QPointF(cancel->rect().center())));
        ASSERT_TRUE(Pump([] { return ShownDialog() == nullptr; }, 10000)) << "Cancel did not close the dialog";
        ASSERT_TRUE(Drain());
        ASSERT_NE(Find<TSubViewFrmAreaItemPhotos>(), nullptr) << "the pop-up stays after the dialog's Cancel";
    }

    const int requests = server->Count();
    {
        apptest::NavigationRecorder navigation(app->PresentationController());
        QString error;
        ASSERT_TRUE(SendWindowManagerClose(window->winId(), &error)) << error.toStdString();
        EXPECT_TRUE(Pump([&] { return !window->isVisible(); }, 10000)) << "the window ignored the close";
        EXPECT_TRUE(Pump([] { return ShownDialog() == nullptr; }, 10000)) << "the dialog outlived the window";
        EXPECT_TRUE(Settle());
        EXPECT_EQ(navigation.presented, QList<TViewEnum>()) << "no other screen is entered";
    }
    EXPECT_EQ(Find<TSubViewFrmAreaItemPhotos>(), nullptr) << "the photo pop-up is cancelled";
    EXPECT_EQ(Current(), TViewEnum::CaseData);
    EXPECT_EQ(server->Count(), requests) << "no job starts";
    ASSERT_NO_FATAL_FAILURE(SecondStart());
    // The overview's leave stamps the file: read through a manager of its own.
    EXPECT_GT(StoredModified(), modifiedBefore) << "the overview stored nothing on the way out";
}

const DialogRow kDialogRows[] = {
    {"FileDialogOpen", false, false},
    {"FileDialogCancelled", false, true},
    {"ViewfinderOpen", true, false},
    {"ViewfinderCancelled", true, true},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, QuitOverADialog, ::testing::ValuesIn(kDialogRows),
                         [](const ::testing::TestParamInfo<DialogRow>& info) { return std::string(info.param.name); });

}  // namespace
