// The share sheet: the desktop form saves a copy of the file into the folder the user
// picks (through a picker the tests answer), never replacing a file there, and reports
// once, in a later turn; the fake that callers' tests install completes or holds. The
// desktop's folder dialog, driven through its window: a folder's name typed, then one
// click on "Choose".

#include "platform/device/ShareSheet.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

namespace {

using device::DesktopShareSheet;
using device::FakeShareSheet;
using device::ShareOutcome;
using device::ShareResult;

// Answers every question at once with the folder it is given (empty: cancelled).
class AnsweringPicker : public device::IFolderPicker {
public:
    void PickFolder(const QString& title, std::function<void(const QString&)> onPicked) override {
        titles << title;
        onPicked(answer);
    }
    QString answer;
    QStringList titles;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Shares the file and waits for the completion, which must not come inside the call.
std::optional<ShareResult> Share(device::IShareSheet& sheet, const QString& path) {
    std::optional<ShareResult> result;
    int completions = 0;
    sheet.ShareFile(path, QRectF(10, 20, 30, 40), [&](const ShareResult& r) {
        result = r;
        ++completions;
    });
    EXPECT_EQ(completions, 0) << "completed inside ShareFile";
    testsupport::PumpUntil([&] { return completions > 0; });
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(completions, 1);
    return result;
}

TEST(DesktopShareSheet, SavesACopyInThePickedFolderUnderAFreeName) {
    const struct {
        QStringList present;  // files already in the folder
        QString copy;
    } cases[] = {
        {{}, QStringLiteral("Offer.pdf")},
        {{QStringLiteral("Offer.pdf")}, QStringLiteral("Offer (2).pdf")},
        {{QStringLiteral("Offer.pdf"), QStringLiteral("Offer (2).pdf")}, QStringLiteral("Offer (3).pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy.toStdString());
        testsupport::TempFolder source, target;
        const QString path = source.File(QStringLiteral("Offer.pdf"));
        WriteFile(path, "%PDF-1.7 the document");
        for (const QString& name : c.present) WriteFile(target.File(name), "kept");
        AnsweringPicker picker;
        picker.answer = target.Path();
        DesktopShareSheet sheet(picker);

        const std::optional<ShareResult> result = Share(sheet, path);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, ShareOutcome::Shared);
        EXPECT_EQ(result->message, target.File(c.copy));
        EXPECT_EQ(picker.titles, QStringList{QStringLiteral("Save a copy of Offer.pdf")});
        EXPECT_EQ(ReadFile(target.File(c.copy)), QByteArray("%PDF-1.7 the document"));
        for (const QString& name : c.present) EXPECT_EQ(ReadFile(target.File(name)), QByteArray("kept"));
        EXPECT_EQ(QDir(target.Path()).entryList(QDir::Files).size(), c.present.size() + 1);
    }
}

TEST(DesktopShareSheet, ReportsACancelledPickAndAFileThatCannotBeCopied) {
    testsupport::TempFolder source, target;
    const QString path = source.File(QStringLiteral("Offer.pdf"));
    WriteFile(path, "%PDF");
    const struct {
        QString name;
        QString file;
        QString folder;
        ShareOutcome outcome;
        QString message;
    } cases[] = {
        {QStringLiteral("no folder picked"), path, QString(), ShareOutcome::Cancelled, QString()},
        {QStringLiteral("missing file"), source.File(QStringLiteral("gone.pdf")), target.Path(), ShareOutcome::Failed,
         QStringLiteral("The file %1 does not exist.").arg(source.File(QStringLiteral("gone.pdf")))},
        {QStringLiteral("folder is a file"), path, path, ShareOutcome::Failed,
         QStringLiteral("The folder %1 does not exist.").arg(path)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        AnsweringPicker picker;
        picker.answer = c.folder;
        DesktopShareSheet sheet(picker);
        const std::optional<ShareResult> result = Share(sheet, c.file);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, c.outcome);
        EXPECT_EQ(result->message, c.message);
        EXPECT_TRUE(QDir(target.Path()).isEmpty());
    }
}

TEST(FakeShareSheet, CompletesInALaterTurnOrHoldsUntilToldAndIsInstalledForAScope) {
    FakeShareSheet fake;
    {
        device::ShareSheetScope scope(&fake);
        EXPECT_EQ(&device::ShareSheet(), &fake);
        const std::optional<ShareResult> result = Share(device::ShareSheet(), QStringLiteral("/tmp/a.pdf"));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, ShareOutcome::Shared);
    }
    EXPECT_NE(&device::ShareSheet(), &fake);
    ASSERT_EQ(fake.Calls().size(), 1u);
    EXPECT_EQ(fake.Calls()[0].path, QStringLiteral("/tmp/a.pdf"));
    EXPECT_EQ(fake.Calls()[0].anchor, QRectF(10, 20, 30, 40));

    fake.SetHold(true);
    fake.SetResult({ShareOutcome::Cancelled, QString()});
    int completions = 0;
    fake.ShareFile(QStringLiteral("/tmp/b.pdf"), QRectF(), [&](const ShareResult& r) {
        EXPECT_EQ(r.outcome, ShareOutcome::Cancelled);
        ++completions;
    });
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(fake.PendingCount(), 1);
    fake.CompletePending();
    EXPECT_EQ(completions, 0) << "completed inside CompletePending";
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(fake.PendingCount(), 0);
}

// The folder dialog the picker shows, once it shows.
QFileDialog* ShownFolderDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// Input given to the dialog's window as the window system gives it: Qt routes it to
// the focused field, the widget under the pointer, or a pop-up that is open.
void TypeIntoWindow(QWidget* window, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window->windowHandle(), &release);
        testsupport::PumpUntil([] { return false; }, 20);
    }
}

void ClickThroughWindow(QWidget* window, QWidget* target) {
    const QPointF at = target->mapTo(window, QPointF(target->rect().center()));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
}

// The dialog completes a typed folder name (the list of the folder read on a thread of
// its own): one click on "Choose" afterwards picks that folder. A completion shown as a
// pop-up would take the click only to close itself.
TEST(DialogFolderPicker, OneClickOnChooseAfterTypingAFolderNamePicksIt) {
    testsupport::TempFolder root;
    ASSERT_TRUE(QDir(root.Path()).mkpath(QStringLiteral("Signed documents")));
    ASSERT_TRUE(QDir(root.Path()).mkpath(QStringLiteral("Site photos")));
    device::DialogFolderPicker picker;
    std::optional<QString> picked;
    picker.PickFolder(QStringLiteral("Save a copy of Offer.pdf"), [&](const QString& folder) { picked = folder; });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return (dialog = ShownFolderDialog()) != nullptr; }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save a copy of Offer.pdf"));
    dialog->setDirectory(root.Path());
    // The folder's list has been read (two folders shown).
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();

    TypeIntoWindow(dialog, QStringLiteral("Signed documents"));
    ASSERT_TRUE(name->text().startsWith(QStringLiteral("Signed documents"))) << name->text().toStdString();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a pop-up would take the next click";
    QPushButton* choose = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible() && button->text().remove(u'&') == QLatin1String("Choose")) choose = button;
    ASSERT_NE(choose, nullptr);
    ASSERT_TRUE(choose->isEnabled());
    ClickThroughWindow(dialog, choose);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return picked.has_value(); }, 2000)) << "the first click on Choose did nothing";
    EXPECT_EQ(QDir(*picked).canonicalPath(), QDir(root.File(QStringLiteral("Signed documents"))).canonicalPath());
    EXPECT_EQ(ShownFolderDialog(), nullptr);
}

}  // namespace
