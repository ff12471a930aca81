#include "platform/device/ShareSheet.h"

#include "platform/rtl/MainThread.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace device {

namespace {

// Where the copy goes: the file's name in `folder`, or the first free numbered form of it.
QString FreeTarget(const QString& folder, const QString& path) {
    const QFileInfo source(path);
    const QDir dir(folder);
    QString target = dir.filePath(source.fileName());
    const QString suffix = source.suffix().isEmpty() ? QString() : u'.' + source.suffix();
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = dir.filePath(QStringLiteral("%1 (%2)%3").arg(source.completeBaseName()).arg(n).arg(suffix));
    return target;
}

ShareResult CopyInto(const QString& folder, const QString& path) {
    if (folder.isEmpty()) return {ShareOutcome::Cancelled, QString()};
    if (!QFileInfo(path).isFile())
        return {ShareOutcome::Failed, QStringLiteral("The file %1 does not exist.").arg(path)};
    if (!QFileInfo(folder).isDir())
        return {ShareOutcome::Failed, QStringLiteral("The folder %1 does not exist.").arg(folder)};
    const QString target = FreeTarget(folder, path);
    QFile source(path);
    // Qt writes the copy under a temporary name and renames it when complete, so a
    // failed copy leaves nothing behind.
    if (!source.copy(target))
        return {ShareOutcome::Failed,
                QStringLiteral("A copy of %1 could not be saved in %2: %3").arg(path, folder, source.errorString())};
    return {ShareOutcome::Shared, target};
}

IShareSheet* g_sheet = nullptr;

IShareSheet& DefaultSheet() {
    static DialogFolderPicker picker;
    static DesktopShareSheet sheet(picker);
    return sheet;
}

}  // namespace

void DialogFolderPicker::PickFolder(const QString& title, std::function<void(const QString& folder)> onPicked) {
    // A dialog needs the widget application; without one there is nothing to pick with.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        rtl::MainThread::ForceQueue([onPicked] { onPicked(QString()); });
        return;
    }
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The name field completes inline: its completion list would be a pop-up, and the
    // first click anywhere while a pop-up shows only closes it, so a click on "Choose"
    // right after typing a folder's name would do nothing.
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
        if (QCompleter* completer = field->completer()) completer->setCompletionMode(QCompleter::InlineCompletion);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, onPicked](int result) {
        const QStringList chosen = dialog->selectedFiles();
        onPicked(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    dialog->open();
}

void DesktopShareSheet::ShareFile(const QString& path, const QRectF&, ShareCompletion onComplete) {
    m_picker.PickFolder(QStringLiteral("Save a copy of %1").arg(QFileInfo(path).fileName()),
                        [path, onComplete](const QString& folder) {
                            const ShareResult result = CopyInto(folder, path);
                            // Always a later turn, whenever the picker answers.
                            rtl::MainThread::ForceQueue([onComplete, result] {
                                if (onComplete) onComplete(result);
                            });
                        });
}

void FakeShareSheet::ShareFile(const QString& path, const QRectF& anchor, ShareCompletion onComplete) {
    m_calls.push_back({path, anchor});
    m_pending.push_back(std::move(onComplete));
    if (!m_hold) CompletePending();
}

void FakeShareSheet::CompletePending() {
    std::vector<ShareCompletion> pending;
    pending.swap(m_pending);
    for (ShareCompletion& onComplete : pending)
        rtl::MainThread::ForceQueue([onComplete = std::move(onComplete), result = m_result] {
            if (onComplete) onComplete(result);
        });
}

IShareSheet& ShareSheet() { return g_sheet ? *g_sheet : DefaultSheet(); }

void SetShareSheet(IShareSheet* sheet) { g_sheet = sheet; }

ShareSheetScope::ShareSheetScope(IShareSheet* sheet) : m_previous(g_sheet) { g_sheet = sheet; }
ShareSheetScope::~ShareSheetScope() { g_sheet = m_previous; }

}  // namespace device
