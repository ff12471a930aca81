#pragma once
// The share sheet: offers a file to whatever the device shares files with, anchored at
// the rectangle of the control that asked (in the window's coordinates), and tells the
// caller once the user is done with it.
//
// The completion handler runs exactly once, on the main thread, in a later turn than
// the ShareFile call (never inside it), so a caller may disable its controls right
// after ShareFile and enable them again in the handler.
//
// On the desktop (DesktopShareSheet) sharing means saving a copy of the file into a
// folder the user picks through a folder dialog (IFolderPicker; DialogFolderPicker is
// the desktop's dialog, tests install their own). Tests of callers install a
// FakeShareSheet.

#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

namespace device {

enum class ShareOutcome {
    Shared,     // handed on (on the desktop: the copy is written)
    Cancelled,  // the user closed the sheet without sharing
    Failed,     // the file could not be shared; the message says why
};

struct ShareResult {
    ShareOutcome outcome = ShareOutcome::Cancelled;
    // Shared: where the file went (the desktop's copy); Failed: the reason.
    QString message;
};

using ShareCompletion = std::function<void(const ShareResult& result)>;

class IShareSheet {
public:
    virtual ~IShareSheet() = default;
    virtual void ShareFile(const QString& path, const QRectF& anchor, ShareCompletion onComplete) = 0;
};

// Asks the user for a folder. `onPicked` runs once on the main thread with the folder,
// or with an empty text when the user cancels.
class IFolderPicker {
public:
    virtual ~IFolderPicker() = default;
    virtual void PickFolder(const QString& title, std::function<void(const QString& folder)> onPicked) = 0;
};

// The desktop's folder dialog, shown over the application's active window and
// answered when the user closes it (the call returns at once).
class DialogFolderPicker : public IFolderPicker {
public:
    void PickFolder(const QString& title, std::function<void(const QString& folder)> onPicked) override;
};

// Saves a copy of the file into the folder the user picks, under the file's own name;
// when that name is taken there, under the first free "name (2).ext", "name (3).ext" ...,
// so nothing in the folder is replaced. No folder picked: Cancelled. A file that is
// missing or cannot be copied: Failed, with the reason.
class DesktopShareSheet : public IShareSheet {
public:
    // `picker` must outlive the sheet.
    explicit DesktopShareSheet(IFolderPicker& picker) : m_picker(picker) {}
    void ShareFile(const QString& path, const QRectF& anchor, ShareCompletion onComplete) override;

private:
    IFolderPicker& m_picker;
};

// A share sheet for tests: records each call and completes it with the set result in a
// later turn of the main thread, or, while held, keeps it until CompletePending.
class FakeShareSheet : public IShareSheet {
public:
    struct Call {
        QString path;
        QRectF anchor;
    };

    void ShareFile(const QString& path, const QRectF& anchor, ShareCompletion onComplete) override;

    const std::vector<Call>& Calls() const { return m_calls; }
    // The result the next completions give (Shared at first).
    void SetResult(const ShareResult& result) { m_result = result; }
    // While held, calls wait for CompletePending instead of completing by themselves.
    void SetHold(bool hold) { m_hold = hold; }
    int PendingCount() const { return int(m_pending.size()); }
    // Completes the waiting calls (in a later turn, as always).
    void CompletePending();

private:
    std::vector<Call> m_calls;
    std::vector<ShareCompletion> m_pending;
    ShareResult m_result{ShareOutcome::Shared, QString()};
    bool m_hold = false;
};

// The share sheet the application uses: the installed one, else the desktop's with its
// folder dialog. Main thread only.
IShareSheet& ShareSheet();
// Installs the sheet (not owned); null goes back to the desktop's.
void SetShareSheet(IShareSheet* sheet);

// Installs a share sheet for a scope and restores the previous one (tests).
class ShareSheetScope {
public:
    explicit ShareSheetScope(IShareSheet* sheet);
    ~ShareSheetScope();
    ShareSheetScope(const ShareSheetScope&) = delete;
    ShareSheetScope& operator=(const ShareSheetScope&) = delete;

private:
    IShareSheet* m_previous;
};

}  // namespace device
