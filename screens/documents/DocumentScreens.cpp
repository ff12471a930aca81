/*
 * Registers the attachments screen and the image and PDF document pop-ups, and adapts the image
 * pop-up to the case pop-up interface. The adapter obtains its own TSignableDocument, from the
 * request's JSON or by name from the request's file, and lends it to a TSubControllerDocument.
 * Closing that controller, or failing to get a document, is reported through OnClose.
 */
#include "screens/documents/DocumentScreens.h"

#include "app/ScreenRegistry.h"
#include "documents/SignableDocuments.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "screens/documents/SignableDocumentList.h"

namespace {

// The image document pop-up as the project overview and the proposal workspace open
// it: the document of the request's name in the request's file (its own copy), or the
// new document the request carries whole.
class TImageDocumentCasePopup : public TCasePopup {
public:
    void Present(ui::Control* host) override {
        if (!request.documentJson.isEmpty()) {
            // A new document given whole (the report page's page images).
            document = ReadDocument(request.documentJson);
            if (!document) {
                // Nothing was shown, yet the opener is told of a close, just as after a normal
                // one.
                if (OnClose) OnClose(this);
                return;
            }
            return Show(host);
        }
        // Lives only for this call, and found points into it, which is why the entry is copied
        // before the method returns.
        std::unique_ptr<TSignableDocuments> documents = documentlist::Read(request.file);
        const TSignableDocument* found = nullptr;
        if (documents) {
            // An exact match wins over one differing in case, whatever their order: for "plan" in
            // a list of "Plan", "plan" the second entry is taken. Within each pass the first match
            // counts.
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
        Show(host);
    }

    // The pop-up goes first because its dto holds a plain pointer to document.
    ~TImageDocumentCasePopup() override { popup.reset(); }

private:
    // Returns null both when parsing throws and when it yields no object, and logs either case.
    static std::unique_ptr<TSignableDocument> ReadDocument(const QString& text) {
        try {
            if (auto read = json::JsonToObject<TSignableDocument>(QStringView(text))) return read;
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("The new document does not read: %1").arg(rtl::MessageOf(e)));
            return nullptr;
        }
        LogMessage(ltExcept, QStringLiteral("The new document does not read"));
        return nullptr;
    }

    void Show(ui::Control* host) {
        popup = std::make_unique<TSubControllerDocument>();
        // The dto is filled before Present, since the pop-up reads the document and isNewDocument
        // while it fills its view.
        popup->dto->document = document.get();
        popup->dto->isNewDocument = request.isNewDocument;
        popup->SetOnClose([this](rtl::TObject*) {
            if (OnClose) OnClose(this);
        });
        popup->Present(host);
    }

    std::unique_ptr<TSignableDocument> document;
    std::unique_ptr<TSubControllerDocument> popup;
};

}  // namespace

void RegisterDocumentScreens(TScreenRegistry& screens, TKOApplication& application) {
    screens.Register(TViewEnum::Attachments, AttachmentsScreen(application));
    // The factory makes a fresh pop-up per call, so no document or state carries over from an
    // earlier opening.
    RegisterCasePopup(TCasePopupKind::ImageDocument, [] { return std::make_unique<TImageDocumentCasePopup>(); });
    RegisterCasePopup(TCasePopupKind::PDFDocument,
                      [&application] { return std::make_unique<TPdfDocumentCasePopup>(application); });
}
