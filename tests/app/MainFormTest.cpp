// The main form in its window, driven as a user meets it: the splash with the build
// text covers the form until the start-up, one second after the window is shown, has
// put the first screen in front, and stays, saying why, when the start-up fails; the
// back key (Escape on a desktop) goes back; closing the window ends the program
// without a screen change, telling every screen; the main form's controller switches
// tabs, the pop-over layer and the wait message. The splash and the first screen are
// saved as PNGs in the build's screenshots folder.

#include "app/ControllerMainView.h"
#include "app/MainForm.h"
#include "app/PlaceholderView.h"
#include "app/ScreenRegistry.h"
#include "platform/log/Version.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Host.h"
#include "platform/ui/PageScrollBox.h"
#include "platform/ui/PopupOverlay.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "tests/app/support/AppFixture.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <map>

namespace {

using apptest::AppFixture;

class MainForm : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The form registers the screens it makes.
        app->PresentationController().UnregisterViewController(TViewEnum::Welcome);
        app->PresentationController().UnregisterViewController(TViewEnum::Home);
        screens.Register(TViewEnum::Welcome, PlaceholderScreen(TViewEnum::Welcome));
        screens.Register(TViewEnum::Home, PlaceholderScreen(TViewEnum::Home));
        form = std::make_unique<TViewMain>(*app, screens);
        host = std::make_unique<ui::WindowHost>(*form);
    }
    void TearDown() override {
        host.reset();
        form.reset();
        AppFixture::TearDown();
    }
    void Press(int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(host->Widget(), &down);
        QApplication::sendEvent(host->Widget(), &up);
    }
    QImage Screenshot(const QString& name) {
        host->Flush();
        const QImage image = host->Grab();
        image.save(uitest::ScreenshotDir() + u'/' + name + QStringLiteral(".png"));
        return image;
    }

    // The form again, with the screens `make` makes for `views`.
    void RemakeForm(std::initializer_list<TViewEnum> views, const TScreenFactory& make) {
        host.reset();
        form.reset();
        for (TViewEnum view : views) screens.Register(view, make);
        form = std::make_unique<TViewMain>(*app, screens);
        host = std::make_unique<ui::WindowHost>(*form);
    }

    TScreenRegistry screens;
    std::unique_ptr<TViewMain> form;
    std::unique_ptr<ui::WindowHost> host;
};

TEST_F(MainForm, ShowsTheSplashUntilTheStartUpHasPresentedTheFirstScreen) {
    int startups = 0;
    form->OnStartupDone = [&](rtl::TObject*) { ++startups; };
    host->Show();
    EXPECT_EQ(host->Widget()->size(), QSize(768, 1024));
    EXPECT_EQ(form->lblBuildNumber->GetText(), GetBuildText());
    EXPECT_TRUE(form->lblBuildNumber->GetText().startsWith(QStringLiteral("Build: ")));
    EXPECT_TRUE(form->rectSplash->Visible());
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::None);
    const QImage splash = Screenshot(QStringLiteral("AppMainFormSplash"));
    // White around the logo, the logo's green in the middle.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(splash, 20, 20), 0xFFFFFFFF));
    EXPECT_FALSE(uitest::InkBox(splash, QRectF(109, 237, 550, 550), 0xFFFFFFFF).isEmpty());
    EXPECT_FALSE(uitest::InkBox(splash, QRectF(384, 1000, 384, 24), 0xFFFFFFFF).isEmpty());  // the build text

    clock.Advance(999);
    EXPECT_EQ(startups, 0);
    EXPECT_TRUE(form->rectSplash->Visible());
    clock.Advance(1);
    EXPECT_EQ(startups, 1);
    EXPECT_FALSE(form->rectSplash->Visible());
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Welcome);
    EXPECT_EQ(form->TCMain->ActiveTab(), form->TabOf(TViewEnum::Welcome));
    const QImage first = Screenshot(QStringLiteral("AppMainFormFirstScreen"));
    EXPECT_FALSE(uitest::Near(uitest::PixelAt(first, 20, 20), 0xFFFFFFFF));  // the placeholder's background
    clock.Advance(5000);
    EXPECT_EQ(startups, 1);  // the start-up timer fires once
}

// A failed start-up leaves the splash, says why and tells the program, at once and
// once the message is answered (the program then ends).
TEST_F(MainForm, AFailedStartUpLeavesTheSplashSaysWhyAndTellsTheProgram) {
    QStringList failed;
    int answered = 0;
    form->OnStartupFailed = [&failed](const QString& message) { failed << message; };
    form->OnStartupFailureAnswered = [&answered](rtl::TObject*) { ++answered; };
    // A start-up object that cannot present its first screen.
    app->PresentationController().UnregisterViewController(TViewEnum::Welcome);
    host->Show();
    clock.Advance(1000);
    EXPECT_TRUE(form->rectSplash->Visible());
    EXPECT_EQ(dialogs.Texts(), QStringList{"View not registered: 1"});
    EXPECT_EQ(failed, QStringList{"View not registered: 1"});
    EXPECT_EQ(answered, 0);
    rtl::MainThread::CheckSynchronize();  // the message is answered OK
    EXPECT_EQ(answered, 1);
}

TEST_F(MainForm, TheBackKeyGoesBack) {
    host->Show();
    clock.Advance(1000);
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Home));
    Press(Qt::Key_Escape);
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Welcome);
    EXPECT_EQ(form->TCMain->ActiveTab(), form->TabOf(TViewEnum::Welcome));
    // The first screen is not left by going back.
    Press(Qt::Key_Escape);
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Welcome);
}

// A screen whose controller records its enter, leave and quit hooks, and that records
// being told that the program ends, as "<screen> <what>".
class ClosingProbe : public TScreenFrame {
public:
    ClosingProbe(ui::Component* owner, const QString& name, QStringList& hooks)
        : TScreenFrame(owner), controller(name, hooks), name(name), hooks(hooks) {}
    TViewControllerBaseImpl* Controller() override { return &controller; }
    void ProgramClosing() override { hooks << name + QStringLiteral(" closing"); }

private:
    class Recording : public TViewControllerBaseImpl {
    public:
        Recording(const QString& name, QStringList& hooks) : name(name), hooks(hooks) {}
        void BeforeEnterView() override { hooks << name + QStringLiteral(" enter"); }
        void BeforeLeaveView() override {
            hooks << name + QStringLiteral(" leave");
            StoreLeave(false);
        }
        // Stores as its leave does, and would ask whether to do more.
        bool StoreLeave(bool quitting) override {
            if (quitting) hooks << name + QStringLiteral(" store");
            ui::Dialogs::MessageDlg(QStringLiteral("Move the items too?"), ui::MsgDlgType::Confirmation, ui::mbYesNo,
                                    ui::mbYes, [this](ui::TModalResult result) {
                                        if (result == ui::mrYes) hooks << name + QStringLiteral(" answered");
                                    });
            return true;
        }

    private:
        QString name;
        QStringList& hooks;
    };
    Recording controller;
    QString name;
    QStringList& hooks;
};

class ClosingMainForm : public MainForm {
protected:
    // The form again, with probes as its two screens.
    void SetUp() override {
        MainForm::SetUp();
        for (const auto& [view, name] : {std::pair{TViewEnum::Welcome, "Welcome"}, std::pair{TViewEnum::Home, "Home"}})
            screens.Register(view, [this, name = QString::fromLatin1(name)](ui::Control* tab) -> TScreenFrame* {
                auto* frame = new ClosingProbe(tab, name, hooks);
                frame->SetParent(tab);
                return frame;
            });
        RemakeForm({}, nullptr);
    }
    // Started, the home screen over the welcome screen, the hooks so far forgotten.
    void StartOnHome() {
        host->Show();
        clock.Advance(1000);
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Home));
        hooks.clear();
    }
    QStringList hooks;
};

// Closing the window ends the program: the screen in front stores its work (StoreOnQuit),
// no screen change (the back key's would enter the screen below), every screen told once.
TEST_F(ClosingMainForm, ClosingTheWindowTellsEveryScreenAndDoesNotGoBack) {
    StartOnHome();
    EXPECT_FALSE(form->IsClosing());
    host->Widget()->close();
    EXPECT_TRUE(form->IsClosing());
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Home);
    EXPECT_EQ(form->TCMain->ActiveTab(), form->TabOf(TViewEnum::Home));
    EXPECT_EQ(hooks, (QStringList{"Home store", "Welcome closing", "Home closing"}));
    form->FormClose();  // the program's end calls it again
    EXPECT_EQ(hooks.size(), 3);
}

// A pop-up open over the screen in front when the window closes.
class OpenPopup : public ui::Rectangle, public ui::PopupOverlay {
public:
    OpenPopup(QStringList& hooks) : ui::Rectangle(nullptr), hooks(hooks) {}
    void CancelPopup() override {
        hooks << QStringLiteral("pop-up cancelled");
        open = false;
    }
    bool HoldsPopup() const override { return open; }

private:
    QStringList& hooks;
    bool open = true;
};

// The pop-up goes first as its Cancel does, then the screen stores what its leave
// stores; the question its leave asks is not asked at the program's end (its answer's
// work not done), while leaving the screen asks it.
TEST_F(ClosingMainForm, ThePopupIsCancelledFirstAndTheLeavesQuestionIsNotAsked) {
    StartOnHome();
    const size_t asked = dialogs.Records().size();  // the welcome screen's leave asked
    auto* popup = new OpenPopup(hooks);
    popup->SetParent(form->TabOf(TViewEnum::Home));
    host->Widget()->close();
    clock.Advance(100);
    EXPECT_EQ(hooks, (QStringList{"pop-up cancelled", "Home store", "Welcome closing", "Home closing"}));
    EXPECT_EQ(dialogs.Records().size(), asked);
    EXPECT_FALSE(ui::QuietDialogsScope::Active());
}

TEST_F(ClosingMainForm, LeavingTheScreenAsksItsQuestion) {
    StartOnHome();
    const qsizetype asked = dialogs.Texts().size();  // the welcome screen's leave asked
    dialogs.Script({ui::mrYes});
    ASSERT_TRUE(app->PresentationController().Back());
    clock.Advance(100);
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(dialogs.Texts().mid(asked), QStringList{"Move the items too?"});
    EXPECT_EQ(hooks.mid(0, 1), QStringList{"Home leave"});
    EXPECT_TRUE(hooks.contains(QStringLiteral("Home answered")));
}

// The window closes while a switch back with the wait message is under way: before its
// first tick the screen in front stores its work; once that tick has left the screen
// (its leave stored what it held) nothing is stored again. Either way the screen below
// is not entered.
class ClosingDuringASwitch : public ClosingMainForm, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosingDuringASwitch, TheScreenInFrontStoresOnceAndNothingIsEntered) {
    const bool leftAlready = GetParam();
    StartOnHome();
    ASSERT_TRUE(app->PresentationController().BackWithWaitMessage(QStringLiteral("Processing...")));
    if (leftAlready) {
        dialogs.Script({ui::mrNo});  // the leave's question
        clock.Advance(10);
        ASSERT_EQ(hooks, QStringList{"Home leave"});
    }
    host->Widget()->close();
    clock.Advance(100);
    const QString stored = leftAlready ? QStringLiteral("Home leave") : QStringLiteral("Home store");
    EXPECT_EQ(hooks, (QStringList{stored, "Welcome closing", "Home closing"}));
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Home);
    EXPECT_FALSE(app->PresentationController().IsSwitchPending());
}

INSTANTIATE_TEST_SUITE_P(Ticks, ClosingDuringASwitch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AfterTheLeave" : "BeforeTheLeave");
                         });

TEST_F(ClosingMainForm, ClosingTheWindowBeforeTheStartUpDropsTheStartUp) {
    int startups = 0;
    form->OnStartupDone = [&](rtl::TObject*) { ++startups; };
    host->Show();
    host->Widget()->close();
    clock.Advance(5000);
    EXPECT_EQ(startups, 0);
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::None);
}

// A first screen that counts the taps it gets anywhere on it.
class TapProbe : public TScreenFrame {
public:
    TapProbe(ui::Component* owner, int& taps) : TScreenFrame(owner) {
        SetAlign(ui::AlignLayout::Client);
        auto* surface = new ui::Rectangle(this);
        surface->SetAlign(ui::AlignLayout::Client);
        surface->SetFillColor(0xFFDDEEFF);
        surface->OnClick = [&taps](rtl::TObject*) { ++taps; };
        surface->SetParent(this);
    }
    TViewControllerBaseImpl* Controller() override { return &controller; }

private:
    TViewControllerBaseImpl controller;
};

class LongStartMainForm : public MainForm {
protected:
    // Over a signed-in account with three project files.
    void SetUp() override {
        MainForm::SetUp();
        UseTapProbe();
        SignIn();
        SaveLightingMapping();
        for (int f = 0; f < 3; ++f) AddFile(2, 2);
    }
    // The form again, with a tap probe as the home screen.
    void UseTapProbe() {
        RemakeForm({TViewEnum::Home}, [this](ui::Control* tab) -> TScreenFrame* {
            auto* frame = new TapProbe(tab, taps);
            frame->SetParent(tab);
            return frame;
        });
    }
    // The first screen coming and the window closing, in order, into `events`.
    void RecordFirstScreenAndClose() {
        form->OnStartupDone = [this](rtl::TObject*) { events << QStringLiteral("first screen"); };
        form->OnClose = [this](rtl::TObject*) {
            events << QStringLiteral("closed");
            form->FormClose();
        };
    }
    int taps = 0;
    QStringList events;
};

// A start-up that takes long (the clock moves 600 ms at each report of its progress):
// the splash says which project file it checks, of how many, and the display shows it
// (the window repaints while the start-up runs). What
// the window system gives meanwhile reaches no screen: a tap and a key are dropped (not
// given to the first screen later), a timer that falls due and a queued call wait for
// the first screen, and a request to close the window is kept until the start-up, its
// save of the store included, is over; then the window closes.
TEST_F(LongStartMainForm, ShowsItsProgressOnTheSplashAndLetsNothingElseThrough) {
    testsupport::LogCapture log;
    RecordFirstScreenAndClose();
    int keys = 0;
    form->OnKeyDown = [&](rtl::TObject*, int&, QChar&, ui::ShiftState) { ++keys; };
    bool timerFired = false;
    bool queuedRan = false;
    rtl::TimerService::Instance().Start(TViewMain::kStartupDelayMs + 500, false, [&] { timerFired = true; });
    QStringList shown;  // the progress line as each report finds it
    std::vector<QImage> pictures;
    int reports = 0;
    app->OnProgress = [&](const QString&) {
        clock.Advance(600);
        ++reports;
        shown << form->lblStartupProgress->GetText();
        EXPECT_TRUE(form->rectSplash->Visible());
        EXPECT_FALSE(timerFired);
        EXPECT_FALSE(queuedRan);
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(keys, 0);
        EXPECT_FALSE(form->IsClosing());
        if (!shown.last().isEmpty()) pictures.push_back(uitest::DisplayPicture(host->Widget()));
        if (reports == 3) {
            // Given as the window system queues them: a tap in the middle, a key, a close.
            QWidget* window = host->Widget();
            const QPointF middle(384, 512);
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, middle, window->mapToGlobal(middle),
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, middle,
                                                                window->mapToGlobal(middle), Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
            QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent());
            rtl::MainThread::ForceQueue([&] { queuedRan = true; });
        }
    };
    host->Show();
    clock.Advance(TViewMain::kStartupDelayMs);
    EXPECT_EQ(events, QStringList{QStringLiteral("first screen")});
    EXPECT_FALSE(form->rectSplash->Visible());
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Home);
    for (const QString& line : {QStringLiteral("Checking project file 1 of 3"), QStringLiteral("Checking project file 2 of 3"),
                                QStringLiteral("Checking project file 3 of 3")})
        EXPECT_TRUE(shown.contains(line)) << line.toStdString() << " not in " << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.first(), QString()) << "nothing before the first report";
    EXPECT_EQ(form->lblStartupProgress->GetText(), QStringLiteral("Saving the project files"));
    EXPECT_TRUE(app->OnProgress) << "the listener is left in place";
    // The display's pictures during the start-up: the line under the logo, changing.
    ASSERT_GE(pictures.size(), 2u);
    const ui::RectF line = form->lblStartupProgress->AbsoluteRect();
    const QRectF lineRect(QPointF(line.left, line.top), QPointF(line.right, line.bottom));
    EXPECT_FALSE(uitest::InkBox(pictures.front(), lineRect, 0xFFFFFFFF).isEmpty());
    EXPECT_NE(pictures.front(), pictures.back());
    pictures.front().save(uitest::ScreenshotDir() + QStringLiteral("/AppMainFormStartupProgress.png"));
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Rehash Files - Done")).size(), 1);

    // What waited comes now; the tap and the key are gone.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return queuedRan && events.size() == 2; }));
    clock.Advance(0);
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(events, (QStringList{QStringLiteral("first screen"), QStringLiteral("closed")}));
    EXPECT_TRUE(form->IsClosing());
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(keys, 0);
}

// ---- a long start on the display a user has ------------------------------------------------

// Copies the stored file (its row, areas, items and state row) `copies` times in one
// transaction; the keys of copy n are the template's with n in their first eight hex
// digits.
void CopyStoredFile(orm::TSQLiteConnection& db, const QString& templateId, int copies) {
    struct Table {
        const char* name;
        const char* where;  // the template's rows
        QStringList keys;   // the columns that name copied rows
    };
    const Table tables[] = {
        {"IBF_FILE", "IBF_File_ID = ?1", {"IBF_File_ID"}},
        {"IBF_AREA", "IBF_Area_File_ID = ?1", {"IBF_Area_ID", "IBF_Area_File_ID"}},
        {"IBF_AREA_ITEM", "IBF_AreaItem_Area_ID IN (SELECT IBF_Area_ID FROM IBF_AREA WHERE IBF_Area_File_ID = ?1)",
         {"IBF_AreaItem_ID", "IBF_AreaItem_Area_ID"}},
        {"KOFILE_STATE", "FILE_OID = ?1", {"KOFileState_ID", "FILE_OID"}},
    };
    std::vector<orm::Statement> inserts;
    for (const Table& table : tables) {
        QStringList columns;
        orm::Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table.name)));
        while (info.Step()) columns << info.ColumnText(1);
        QStringList values;
        for (const QString& column : columns)
            values << (table.keys.contains(column) ? QStringLiteral("'{' || printf('%08X', ?2) || substr(%1, 10)").arg(column)
                                                   : column);
        inserts.emplace_back(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
                                     .arg(QLatin1String(table.name), columns.join(u','), values.join(u','),
                                          QLatin1String(table.where)));
    }
    db.Execute(QStringLiteral("BEGIN"));
    for (int copy = 1; copy <= copies; ++copy)
        for (orm::Statement& insert : inserts) {
            insert.BindTextStatic(1, templateId);
            insert.BindInt64(2, copy);
            insert.Execute();
        }
    db.Execute(QStringLiteral("COMMIT"));
}

// The main form on the X display a user has (xcb, on the test's own Xvfb: ctest's
// test_app_long_start), over a store of 200 files of 2,000 items, with the real clock.
class LongStartOnTheDisplay : public LongStartMainForm {
protected:
    static constexpr int kFiles = 200;
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "runs on the X display (test_app_long_start)";
        QElapsedTimer building;
        building.start();
        AppFixture::SetUp();
        SignIn();
        SaveLightingMapping();
        const StoredFile stored = AddFile(20, 100, TEnumFileState::InProgress,
                                          QStringLiteral(R"({"stages":[{"stageID":1,"fileType":"SiteAssessmentData"}]})"));
        CopyStoredFile(Connection(), stored.file->ID.ToString(), kFiles - 1);
        // The store as a start finds it: a new application object and form over it.
        app.reset();
        MainForm::SetUp();
        UseTapProbe();
        std::printf("store of %d files built in %lld ms\n", kFiles, static_cast<long long>(building.elapsed()));
    }
    rtl::RealClock realClock;
    rtl::ClockScope realClockScope{realClock};
};

// The start with 200 files of 2,000 items: the display's pictures of the window taken
// every three seconds while it runs differ, each showing on the splash how far the
// start is; the window follows a resize asked of the window system meanwhile (the
// last picture has the new size, before the start ends); a tap given meanwhile reaches
// no screen, and a request to close the window waits until the start has saved the
// store, then closes it.
TEST_F(LongStartOnTheDisplay, ShowsItsProgressFollowsAResizeAndClosesOnlyAfterTheSave) {
    testsupport::LogCapture log;
    RecordFirstScreenAndClose();
    struct Grab {
        QImage picture;
        QString line;
        QRectF lineRect;
    };
    std::vector<Grab> grabs;
    bool asked = false;
    QWidget* window = host->Widget();
    const QSize resized(700, 900);
    const rtl::TDateTime began = rtl::NowUtc();
    // An observer of the display, every three seconds while the start runs (as the
    // start lets the event loop turn: a timer of Qt's, which the start does not hold).
    QTimer observer;
    observer.setInterval(3000);
    QObject::connect(&observer, &QTimer::timeout, [&] {
        if (!events.isEmpty()) return;
        EXPECT_FALSE(form->IsClosing());
        const ui::RectF line = form->lblStartupProgress->AbsoluteRect();
        grabs.push_back({uitest::DisplayPicture(window), form->lblStartupProgress->GetText(),
                         QRectF(QPointF(line.left, line.top), QPointF(line.right, line.bottom))});
        if (asked || grabs.back().line.isEmpty()) return;
        asked = true;
        // Through the window system: the resize, and as it queues them a tap and a close.
        window->windowHandle()->resize(resized);
        const QPointF middle(350, 450);
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, middle, window->mapToGlobal(middle),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, middle, window->mapToGlobal(middle),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent());
    });
    observer.start();
    host->Show();
    QElapsedTimer starting;
    starting.start();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !events.isEmpty(); }, 900000)) << "the start did not end";
    observer.stop();
    std::printf("first screen after %lld ms, %zu pictures taken\n", static_cast<long long>(starting.elapsed()), grabs.size());
    ASSERT_EQ(events, QStringList{QStringLiteral("first screen")});
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Home);

    std::vector<const Grab*> shown;
    for (const Grab& grab : grabs)
        if (!grab.line.isEmpty()) shown.push_back(&grab);
    ASSERT_GE(shown.size(), 2u) << grabs.size() << " pictures";
    static const QRegularExpression progress(
        QStringLiteral("^(Loading the project files|Checking project file \\d+ of 200|Saving the project files)$"));
    for (const Grab* grab : shown) {
        EXPECT_TRUE(progress.match(grab->line).hasMatch()) << grab->line.toStdString();
        std::printf("picture: %s\n", qPrintable(grab->line));
        EXPECT_FALSE(uitest::InkBox(grab->picture, grab->lineRect, 0xFFFFFFFF).isEmpty()) << grab->line.toStdString();
    }
    EXPECT_NE(shown.front()->line, shown.back()->line);
    EXPECT_NE(shown.front()->picture, shown.back()->picture);
    EXPECT_EQ(shown.back()->picture.size() / shown.back()->picture.devicePixelRatio(), resized)
        << "the window followed the resize before the start ended";
    shown.front()->picture.save(uitest::ScreenshotDir() + QStringLiteral("/AppLongStartSplashFirst.png"));
    shown.back()->picture.save(uitest::ScreenshotDir() + QStringLiteral("/AppLongStartSplashLast.png"));

    // The close waited for the save; the tap reached no screen.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("first screen"), QStringLiteral("closed")}));
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Rehash Files - Done")).size(), 1);
    EXPECT_EQ(taps, 0);
    // Read back through a connection of its own: every file was stamped by the start.
    orm::TSQLiteConnection second(Connection().FileName());
    EXPECT_EQ(second.QueryText(QStringLiteral("SELECT COUNT(*) FROM IBF_FILE WHERE LAST_MODIFIED_DATE >= %1")
                                   .arg(double(began) - 1.0 / 86400, 0, 'f', 9)),
              QString::number(kFiles));
}

TEST_F(MainForm, TheControllerSwitchesTabsThePopOverLayerAndTheWaitMessage) {
    host->Show();
    clock.Advance(1000);
    TControllerMain& controller = form->Controller();
    controller.GotoView(TViewEnum::Home);
    EXPECT_EQ(form->TCMain->ActiveTab(), form->TabOf(TViewEnum::Home));
    EXPECT_FALSE(form->rectGrayBackground->Visible());

    controller.GotoView(TViewEnum::PopMeasureInfo);  // over the home screen
    EXPECT_TRUE(form->rectGrayBackground->Visible());
    EXPECT_EQ(form->TCMain->ActiveTab(), form->TabOf(TViewEnum::Home));
    EXPECT_EQ(form->tcPopOver->ActiveTab(), form->TabOf(TViewEnum::PopMeasureInfo));
    controller.GotoView(TViewEnum::Home);
    EXPECT_FALSE(form->rectGrayBackground->Visible());

    try {
        controller.GotoView(TViewEnum::None);
        ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("View not registered"));
    }
    EXPECT_TRUE(form->rectGrayBackground->Visible());
    controller.GotoView(TViewEnum::Home);

    controller.ShowWaitMessage(QStringLiteral("Loading the project ..."));
    controller.ShowWaitMessage(QStringLiteral("Calculating the proposals ..."));
    EXPECT_EQ(form->lblWaitMessage->GetText(), QStringLiteral("Calculating the proposals ..."));
    EXPECT_TRUE(form->rectWaitMessage->Visible());
    const QImage wait = Screenshot(QStringLiteral("AppMainFormWaitMessage"));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(wait, 384, 512), 0xFFFFFFFF));  // the white box in the middle
    controller.HideWaitMessage();
    EXPECT_FALSE(form->rectWaitMessage->Visible());
}

// A screen of the given height above its last button, laid out as the screens are
// (aligned Client on its tab).
class TallScreen : public TScreenFrame {
public:
    TallScreen(ui::Component* owner, float height) : TScreenFrame(owner) {
        SetAlign(ui::AlignLayout::Client);
        auto* body = new ui::Layout(this);
        body->SetAlign(ui::AlignLayout::Top);
        body->SetHeight(height);
        body->SetParent(this);
        last = new ui::Rectangle(this);
        last->SetAlign(ui::AlignLayout::Top);
        last->SetHeight(40);
        last->SetPosition({0, height + 1});
        last->SetParent(this);
        last->OnClick = [this](rtl::TObject*) { ++taps; };
    }
    TViewControllerBaseImpl* Controller() override { return &controller; }
    ui::Rectangle* last = nullptr;
    int taps = 0;

private:
    TViewControllerBaseImpl controller;
};

// In a window lower than a screen the screen scrolls (the wheel through the window),
// its last button reached and tapped; the next screen comes with its top in view; a
// window high enough again lays the screen out in the window, as without scrolling.
TEST_F(MainForm, AScreenHigherThanTheWindowScrollsTheNextComesWithItsTop) {
    std::map<TViewEnum, TallScreen*> made;
    for (TViewEnum view : {TViewEnum::Welcome, TViewEnum::Home})
        screens.Register(view, [&made, view](ui::Control* tab) -> TScreenFrame* {
            auto* frame = new TallScreen(tab, 1000);
            frame->SetParent(tab);
            made[view] = frame;
            return frame;
        });
    RemakeForm({}, nullptr);
    host->Widget()->resize(1280, 800);
    host->Show();
    clock.Advance(1000);
    TControllerMain& controller = form->Controller();
    controller.GotoView(TViewEnum::Home);
    TallScreen& home = *made.at(TViewEnum::Home);
    EXPECT_FLOAT_EQ(home.Height(), 1040);
    const auto middle = [](ui::Control* c) {
        const ui::RectF r = c->AbsoluteRect();
        return QPointF((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    EXPECT_GT(middle(home.last).y(), 800);
    for (int notch = 0; notch < 10; ++notch) {
        QWheelEvent wheel(QPointF(600, 400), host->Widget()->mapToGlobal(QPointF(600, 400)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(host->Widget(), &wheel);
    }
    EXPECT_FLOAT_EQ(form->sbScreens->ViewportPosition().y, 240);
    const QPointF at = middle(home.last);
    ASSERT_LT(at.y(), 800);
    uitest::StrokeOnWidget(host->Widget(), {at});  // a press and a release
    EXPECT_EQ(home.taps, 1);
    Screenshot(QStringLiteral("AppMainFormScrolledScreen"));

    controller.GotoView(TViewEnum::Welcome);
    EXPECT_FLOAT_EQ(form->sbScreens->ViewportPosition().y, 0) << "the next screen comes with its top";

    host->Widget()->resize(1280, 1100);
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(made.at(TViewEnum::Welcome)->Height(), 1100);
    EXPECT_FALSE(form->sbScreens->Scrolls());
}

// ---- scaling on small screens -----------------------------------------------------------------

struct DisplayCase {
    const char* name;
    TDisplayMetrics metrics;
    double factor;
    double diagonal;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

const DisplayCase kDisplays[] = {
    {"Tablet", {true, 2, 264, 1536, 2048}, 1.0, 9.70},
    {"LargePhone", {true, 3, 460, 1179, 2556}, 1.0, 6.12},
    {"SmallPhone", {true, 3, 460, 1080, 1920}, 1.0 / 3, 4.79},
    {"DesktopScaleOne", {true, 1, 96, 1920, 1080}, 1.0, 0},
    {"NoMetrics", {}, 1.0, 0},
};

class DisplayScale : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayScale, ScalesTheLayoutOnlyBelowSixInches) {
    const DisplayCase& c = GetParam();
    double diagonal = -1;
    EXPECT_DOUBLE_EQ(FormScaleForDisplay(c.metrics, diagonal), c.factor);
    EXPECT_NEAR(diagonal, c.diagonal, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Table, DisplayScale, ::testing::ValuesIn(kDisplays),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
