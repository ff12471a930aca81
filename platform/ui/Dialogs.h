#pragma once
// Message dialogs. Every dialog is asynchronous, as on the tablet: the call returns
// at once and the close handler receives the modal result in a later turn of the
// main thread. The current dialog service shows them: FormDialogs draws them over a
// form, RecordingDialogs records texts and answers from a script (tests); without an
// installed service a dialog is logged and answered with its default button.

#include "platform/ui/Form.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum MsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using MsgDlgButtons = unsigned;
constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

using TDialogCloseProc = std::function<void(TModalResult result)>;

// The result a button gives.
TModalResult ModalResultOf(MsgDlgBtn button);

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // The text with an OK button.
    virtual void ShowMessage(const QString& text, TDialogCloseProc onClose) = 0;
    virtual void MessageDialog(const QString& text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton,
                               TDialogCloseProc onClose) = 0;
};

namespace Dialogs {
IDialogService& Service();
// `service` becomes the current one (null: the logging default).
void SetService(IDialogService* service);
void ShowMessage(const QString& text, TDialogCloseProc onClose = {});
void MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton,
                TDialogCloseProc onClose = {});
}  // namespace Dialogs

// While one lives the program is ending and no one answers: a dialog asked is logged,
// neither shown nor answered, so what only its answer would do is not done (the answer
// that changes least). Scopes nest.
class QuietDialogsScope {
public:
    QuietDialogsScope();
    ~QuietDialogsScope();
    QuietDialogsScope(const QuietDialogsScope&) = delete;
    QuietDialogsScope& operator=(const QuietDialogsScope&) = delete;
    static bool Active();
};

// Installs a service for the scope and restores the previous one.
class DialogServiceScope {
public:
    explicit DialogServiceScope(IDialogService& service);
    ~DialogServiceScope();
    DialogServiceScope(const DialogServiceScope&) = delete;
    DialogServiceScope& operator=(const DialogServiceScope&) = delete;

private:
    IDialogService* m_previous;
};

// Dialogs drawn over a form: a dimmed layer over everything with a white box holding
// the text and a row of buttons; one dialog at a time, later ones wait. Return picks
// the default button, Escape Cancel or No (OK when it is the only button).
class FormDialogs : public IDialogService {
public:
    // `form` must outlive the dialogs.
    explicit FormDialogs(Form& form);
    ~FormDialogs() override;
    void ShowMessage(const QString& text, TDialogCloseProc onClose) override;
    void MessageDialog(const QString& text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton,
                       TDialogCloseProc onClose) override;
    // The dialog shown now (its layer over the form), or null.
    Control* Current() const { return m_overlay; }
    // Closes the dialog shown now as its button would (tests, and the keys).
    void Close(TModalResult result);

private:
    struct Request {
        QString text;
        MsgDlgType type;
        MsgDlgButtons buttons;
        MsgDlgBtn defaultButton;
        TDialogCloseProc onClose;
    };
    void ShowNext();
    Form& m_form;
    std::deque<Request> m_waiting;
    Control* m_overlay = nullptr;
    Request m_current;
    // Closed layers, freed in a later turn; the token keeps that turn from running
    // after this object is gone.
    std::vector<Control*> m_retired;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The test hook: records each dialog and answers it from a script of results, in a
// later turn of the main thread (MainThread::CheckSynchronize runs it). A dialog with
// no scripted answer waits for AnswerPending, except a plain OK message, which is
// answered OK.
class RecordingDialogs : public IDialogService {
public:
    struct Record {
        QString text;
        MsgDlgType type;
        MsgDlgButtons buttons;
        MsgDlgBtn defaultButton;
        TModalResult answer;  // mrNone while waiting
    };

    void ShowMessage(const QString& text, TDialogCloseProc onClose) override;
    void MessageDialog(const QString& text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton,
                       TDialogCloseProc onClose) override;

    // The answers for the next dialogs, in order.
    void Script(std::initializer_list<TModalResult> answers) { m_script.insert(m_script.end(), answers); }
    const std::vector<Record>& Records() const { return m_records; }
    QStringList Texts() const;
    int PendingCount() const { return int(m_pending.size()); }
    // Answers the oldest waiting dialog (in a later turn, as always).
    void AnswerPending(TModalResult result);

private:
    void Deliver(size_t record, TModalResult result, TDialogCloseProc onClose);
    std::deque<TModalResult> m_script;
    std::vector<Record> m_records;
    std::deque<std::pair<size_t, TDialogCloseProc>> m_pending;
};

}  // namespace ui
