#include "screens/documents/DocumentScreens.h"

#include "app/ScreenRegistry.h"
#include "documents/SignableDocuments.h"
#include "platform/log/Log.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "screens/documents/SignableDocumentList.h"

namespace {

// The image document pop-up as the project overview opens it: the document of the
// request's name in the request's file (its own copy).
class TImageDocumentCasePopup : public TCasePopup {
public:
    void Present(ui::Control* host) override {
        std::unique_ptr<TSignableDocuments> documents = documentlist::Read(request.file);
        const TSignableDocument* found = nullptr;
        if (documents) {
            for (const TSignableDocument* entry : documents->documents)
                if (entry && !found && entry->name == request.documentName) found = entry;
            for (const TSignableDocument* entry : documents->documents)
                if (entry && !found && entry->name.compare(request.documentName, Qt::CaseInsensitive) == 0) found = entry;
        }
        if (!found) {
            LogMessage(ltInfo, QStringLiteral("Document %1 is not in the file").arg(request.documentName));
            if (OnClose) OnClose(this);
            return;
        }
        document = documentlist::Copy(*found);
        popup = std::make_unique<TSubControllerDocument>();
        popup->dto->document = document.get();
        popup->dto->isNewDocument = request.isNewDocument;
        popup->SetOnClose([this](rtl::TObject*) {
            if (OnClose) OnClose(this);
        });
        popup->Present(host);
    }

    ~TImageDocumentCasePopup() override { popup.reset(); }

private:
    std::unique_ptr<TSignableDocument> document;
    std::unique_ptr<TSubControllerDocument> popup;
};

}  // namespace

void RegisterDocumentScreens(TScreenRegistry& screens, TKOApplication& application) {
    screens.Register(TViewEnum::Attachments, AttachmentsScreen(application));
    RegisterCasePopup(TCasePopupKind::ImageDocument, [] { return std::make_unique<TImageDocumentCasePopup>(); });
    RegisterCasePopup(TCasePopupKind::PDFDocument,
                      [&application] { return std::make_unique<TPdfDocumentCasePopup>(application); });
}
