// Message dialogs: asynchronous answers (never inside the call), the dialog drawn
// over a form and answered by a tap or a key through the form's dispatch, one dialog
// at a time, and the recording hook with its script and pending answers.

#include "platform/ui/Dialogs.h"

#include "platform/rtl/MainThread.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ui;

namespace {

// The buttons of the dialog shown, by caption.
Text* DialogButton(FormDialogs& dialogs, const QString& caption) {
    // The search starts at the dialog on show and keeps the controls still to visit on its own
    // stack. A dialog must be up: with none, Current() is null and the loop would read the
    // children of a null control, so check Current() before calling this.
    std::vector<Control*> pending{dialogs.Current()};
    while (!pending.empty()) {
        Control* c = pending.back();
        pending.pop_back();
        // Name and caption must both match, so a message text with the same wording is not taken
        // for a button.
        if (auto* t = dynamic_cast<Text*>(c); t && t->Name() == "dialogbutton" && t->GetText() == caption) return t;
        pending.insert(pending.end(), c->Controls().begin(), c->Controls().end());
    }
    return nullptr;
}

void Tap(Form& form, Control* c) {
    // The tap goes in at the control's centre, turned into form coordinates because the form's
    // dispatch expects those.
    const PointF p = c->LocalToAbsolute(c->LocalRect().Center());
    form.DispatchMouseDown(MouseButton::Left, ssLeft | ssTouch, p.x, p.y);
    form.DispatchMouseUp(MouseButton::Left, ssTouch, p.x, p.y);
}

TEST(FormDialogs, ShownOverTheFormAndAnsweredByATapInALaterTurn) {
    Form form;
    auto* underneath = new Rectangle(&form);
    underneath->SetAlign(AlignLayout::Client);
    int clicksBelow = 0;
    underneath->OnClick = [&](rtl::TObject*) { ++clicksBelow; };
    underneath->SetParent(&form);
    FormDialogs dialogs(form);
    // Routes the static Dialogs calls to this instance. Declared after dialogs, it ends before
    // dialogs is destroyed.
    DialogServiceScope scope(dialogs);

    std::vector<TModalResult> answers;
    Dialogs::MessageDlg("Do you want to remove the item \"Boiler 2\"?", MsgDlgType::Confirmation, mbYesNo, mbNo,
                        [&](TModalResult r) { answers.push_back(r); });
    ASSERT_NE(dialogs.Current(), nullptr);
    uitest::RenderAndSave(form, "MessageDialog");

    // The layer takes every tap: nothing beneath is clicked.
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 5, 5);
    form.DispatchMouseUp(MouseButton::Left, 0, 5, 5);
    EXPECT_EQ(clicksBelow, 0);

    Text* yes = DialogButton(dialogs, "Yes");
    ASSERT_NE(yes, nullptr);
    Tap(form, yes);
    EXPECT_TRUE(answers.empty());  // not inside the tap
    // The dialog has left the form by the time the tap returns; its answer still waits for
    // CheckSynchronize below.
    EXPECT_EQ(dialogs.Current(), nullptr);
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(answers, std::vector<TModalResult>{mrYes});
}

TEST(FormDialogs, KeysAnswerAndDialogsWaitTheirTurn) {
    Form form;
    FormDialogs dialogs(form);
    std::vector<QString> log;
    // Both dialogs are requested before a key is pressed, so the second has to queue behind the
    // first.
    dialogs.ShowMessage("First", [&](TModalResult r) { log.push_back(QStringLiteral("first %1").arg(r)); });
    dialogs.MessageDialog("Second", MsgDlgType::Confirmation, mbOKCancel, mbOK,
                          [&](TModalResult r) { log.push_back(QStringLiteral("second %1").arg(r)); });
    int key = vk::Return;
    QChar ch;
    form.DispatchKeyDown(key, ch, 0);
    rtl::MainThread::CheckSynchronize();
    ASSERT_NE(dialogs.Current(), nullptr);  // the second now
    key = vk::Escape;
    form.DispatchKeyDown(key, ch, 0);
    rtl::MainThread::CheckSynchronize();
    // The numbers are the modal results as integers: Return gave 1 on the first dialog, Escape
    // gave 2 on the OK/Cancel one.
    EXPECT_EQ(log, (std::vector<QString>{"first 1", "second 2"}));
    EXPECT_EQ(dialogs.Current(), nullptr);
    EXPECT_EQ(form.ChildrenCount(), 0);  // the layers are gone
}

TEST(RecordingDialogs, RecordsTextsAndAnswersFromTheScript) {
    RecordingDialogs dialogs;
    DialogServiceScope scope(dialogs);
    // One scripted answer for three dialogs: "Remove?" uses up mrNo, the plain message gets mrOk
    // without needing the script, and "Leave?" finds the script empty and stays pending. That is
    // why two answers and one pending dialog are expected below.
    dialogs.Script({mrNo});
    std::vector<TModalResult> answers;
    auto keep = [&](TModalResult r) { answers.push_back(r); };
    Dialogs::MessageDlg("Remove?", MsgDlgType::Confirmation, mbYesNo, mbYes, keep);
    Dialogs::ShowMessage("12a is not a valid integer number", keep);
    Dialogs::MessageDlg("Leave?", MsgDlgType::Warning, mbYesNo, mbNo, keep);
    EXPECT_TRUE(answers.empty());
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(answers, (std::vector<TModalResult>{mrNo, mrOk}));
    EXPECT_EQ(dialogs.PendingCount(), 1);
    dialogs.AnswerPending(mrYes);
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(answers.back(), mrYes);
    // Texts are recorded in the order asked, whether the answer came from the script or later.
    EXPECT_EQ(dialogs.Texts(), QStringList({"Remove?", "12a is not a valid integer number", "Leave?"}));
    EXPECT_EQ(dialogs.Records()[2].type, MsgDlgType::Warning);
}

}  // namespace
