#pragma once
// The multiple e-mail pop-up of the documents screen: the open file's PDF documents in
// a list with check boxes (all checked), the recipient (the client's primary address),
// subject and body, the size of the checked documents, and the status log of the send.
// Send e-mails the checked documents through the server (DocumentEmail.h). The pop-up
// closes itself (OnClose) at the successful end of the disconnect stage, after a job
// that did not succeed, when a checked document's file is missing, and by Cancel.
// Freeing it while its job runs cancels the job ("Could not send email." unless the
// message had been sent).

#include "screens/documents/DocumentEmail.h"
#include "screens/frames/SubController.h"

#include <memory>
#include <vector>

class TKelvaneButton;
class TKOApplication;
class TSignableDocument;
class TSignableDocuments;
namespace ui {
class Edit;
class Label;
class Layout;
class ListBox;
class Memo;
}  // namespace ui

class TSubViewMultipleEmail : public TSubViewFrame {
public:
    explicit TSubViewMultipleEmail(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewMultipleEmail"); }

    ui::Rectangle* rectEmail = nullptr;
    ui::Label* lblTitle = nullptr;
    ui::Label* lblSendTo = nullptr;
    ui::Edit* edtSendTo = nullptr;
    ui::Label* lblSubject = nullptr;
    ui::Edit* edtSubject = nullptr;
    ui::Memo* memBody = nullptr;
    ui::Label* lblSelectDocuments = nullptr;
    ui::ListBox* lbDocuments = nullptr;
    ui::Label* lblStatus = nullptr;
    ui::Memo* memStatus = nullptr;
    TKelvaneButton* btnEmailSend = nullptr;
    TKelvaneButton* btnEmailCancel = nullptr;
};

class TSubControllerMultipleEmail : public TSubController {
public:
    TSubControllerMultipleEmail(TKOApplication& application, documentemail::TDocumentEmailConnection connection);
    ~TSubControllerMultipleEmail() override;

    // The send procedure with the documents of the checked rows, in row order.
    void SendClick();
    // The selection summary over the checked rows whose file exists.
    void UpdateSelectionSummary();

    TSubViewMultipleEmail* EmailView() const { return static_cast<TSubViewMultipleEmail*>(view); }
    // The document of each row of the list.
    const std::vector<TSignableDocument*>& RowDocuments() const { return rowDocuments; }
    documentemail::TDocumentEmailSend* Sender() const { return send.get(); }

    std::unique_ptr<TSignableDocuments> currentDocuments;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    void CloseOnce();

    TKOApplication& application;
    documentemail::TDocumentEmailConnection connection;
    std::unique_ptr<documentemail::TDocumentEmailSend> send;
    std::vector<TSignableDocument*> rowDocuments;
    bool closed = false;
};
