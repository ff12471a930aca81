// The proposal workspace's "Cost Saving Analysis" tab: the program's report list, the
// report page written to its file and shown in the web view, the model published for
// the report server, the "Edit Utilities" bar, and the documents the report page sends
// back.

#include "app/ApplicationObject.h"
#include "app/RestServiceModel.h"
#include "casefile/ReportHelper.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "documents/SignableDocuments.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WebBrowser.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/SignableDocumentList.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"

#include <QDir>
#include <QSaveFile>

namespace {

// The document the report page sent, read from its JSON; null (logged) when it does not
// read as one.
std::unique_ptr<TSignableDocument> ReceivedDocument(const QString& text) {
    try {
        if (auto document = json::JsonToObject<TSignableDocument>(QStringView(text))) return document;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Proposal workspace: the document sent by the report page does not read: %1")
                                 .arg(rtl::MessageOf(e)));
        return nullptr;
    }
    LogMessage(ltExcept, QStringLiteral("Proposal workspace: the document sent by the report page does not read"));
    return nullptr;
}

}  // namespace

QString TControllerProposalNew::ReportFilePath() {
    return QDir(GetHTMLTempFolder()).filePath(QString::fromLatin1(kReportFileName));
}

void TControllerProposalNew::FillReportList() {
    ui::ComboBox& box = *view.cbReports;
    const ui::TNotifyEvent change = std::exchange(box.OnChange, nullptr);
    box.BeginUpdate();
    box.Items().Clear();
    if (reportHelper)
        for (const QString& title : reportHelper->GetReportNames()) box.Items().Add(title);
    box.SetItemIndex(0);
    box.EndUpdate();
    box.OnChange = change;
}

void TControllerProposalNew::LoadReport() { DoDeferredLoadReport(); }

void TControllerProposalNew::DoDeferredLoadReport() {
    // A deferred action still pending is dropped: loading is what it would end in.
    deferTimer->SetEnabled(false);
    // The page talks to whatever listens on the report server's port: it is loaded
    // only while this program's server runs there.
    if (!reportHelper || !webCostAndSavings || isFileNotReadable || !ReportServerRunning()) return;
    const QString content = reportHelper->GetReport(view.cbReports->ItemIndex());
    if (content.isEmpty()) return;
    webCostAndSavings->LoadEmpty();
    // Written whole under a temporary name and renamed over the page, so the browser
    // never reads half a page; UTF-8 as the template has it, no byte-order mark added.
    const QString path = ReportFilePath();
    const QByteArray bytes = content.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        LogMessage(ltExcept, QStringLiteral("Proposal workspace: the report page could not be written to %1: %2")
                                 .arg(path, file.errorString()));
        return;
    }
    webCostAndSavings->LoadFromFile(path);
    // The browser is a native view over everything: a document pop-up keeps it hidden,
    // and without a running server the tab's text stands in its place.
    webCostAndSavings->SetVisible(!isDocumentPopupShown && isWebservicePortAvailable);
}

void TControllerProposalNew::UpdateUtilityMissingBar() {
    const ProposalResultProjections* projections = measureEngine ? measureEngine->ResultProjections() : nullptr;
    view.layUtilityMissing->SetVisible(projections && projections->usedButMissingUtilities.Count() > 0 &&
                                       isProposalEditUtilitiesVisible);
}

void TControllerProposalNew::FillCostAndSavingsWebService() {
    if (!isWebservicePortAvailable || !restModel || isFileNotReadable) return;
    {
        // The model refers to the engine's projections of the last calculation; they name
        // the proposal on screen before the server can read them again.
        EngineLock lock(*this);
        restModel->resultProjections = TRESTServiceModel::EngineProjections(measureEngine);
        if (restModel->resultProjections && currentProposal) {
            restModel->resultProjections->proposalID = currentProposal->id;
            restModel->resultProjections->proposalName = currentProposal->title;
            restModel->resultProjections->proposalDescription = currentProposal->assumptions;
        }
        UpdateUtilityMissingBar();
    }
    application.PublishRESTData(restModel);
}

void TControllerProposalNew::DoOnSignableDocumentGenerated() {
    std::unique_ptr<TSignableDocument> document = ReceivedDocument(application.currentSignableDocument);
    if (!document) return;
    if (isFileNotReadable) {
        LogMessage(ltExcept, QStringLiteral("Proposal workspace: document %1 from the report page is not filed: the "
                                            "file's measures or proposals do not read")
                                 .arg(document->name));
        return;
    }
    if (document->isPDF) {
        TIBF_File* file = application.CurrentFile();
        if (!file) {
            LogMessage(ltExcept, QStringLiteral("Proposal workspace: a PDF document arrived with no open file; not kept"));
            return;
        }
        // A stored list that does not read is left as it is rather than replaced.
        std::unique_ptr<TSignableDocuments> documents = documentlist::Read(file);
        if (!documents) return;
        document->isSigned = true;
        documents->documents.Add(document.release());
        documentlist::Write(file, *documents);
        // Written without the setter's change report: stamped and marked for upload here.
        application.UpdateHash(file, false, true);
        application.SaveAnchor();
        return;
    }
    // Page images: the image document pop-up over the workspace, the report hidden
    // under it. A pop-up still open keeps its place: the page's next document waits
    // and opens once it has closed, so each reaches the file.
    if (tempSubController) {
        LogMessage(ltInfo, QStringLiteral("Proposal workspace: document %1 from the report page waits for the pop-up "
                                          "shown to close")
                               .arg(document->name));
        waitingDocuments.emplace_back(document->name, application.currentSignableDocument);
        return;
    }
    ShowSignableDocument(application.currentSignableDocument, document->name);
}

bool TControllerProposalNew::ShowSignableDocument(const QString& documentJson, const QString& name) {
    std::unique_ptr<TCasePopup> popup = MakeCasePopup(TCasePopupKind::ImageDocument);
    if (!popup) {
        LogMessage(ltInfo,
                   QStringLiteral("Proposal workspace: no image document pop-up to show document %1").arg(name));
        return false;
    }
    popup->request.kind = TCasePopupKind::ImageDocument;
    popup->request.file = application.CurrentFile();
    popup->request.documentName = name;
    popup->request.documentJson = documentJson;
    popup->request.isNewDocument = true;
    popup->OnClose = [this](rtl::TObject*) { DoSCSignableDocumentClose(); };
    TCasePopup* shown = popup.get();
    isDocumentPopupShown = true;
    if (webCostAndSavings) webCostAndSavings->SetVisible(false);
    tempSubController = std::move(popup);
    shown->Present(&view);
    return true;
}

void TControllerProposalNew::ShowNextWaitingDocument() {
    while (!tempSubController && !waitingDocuments.empty()) {
        const auto [name, documentJson] = waitingDocuments.front();
        waitingDocuments.pop_front();
        ShowSignableDocument(documentJson, name);
    }
    if (!tempSubController && isDocumentPopupShown) {
        isDocumentPopupShown = false;
        if (webCostAndSavings) webCostAndSavings->SetVisible(true);
    }
}

void TControllerProposalNew::DoSCSignableDocumentClose() {
    CloseTempSubController();
    // A document waiting opens next: the report stays hidden in between.
    if (!waitingDocuments.empty()) return;
    isDocumentPopupShown = false;
    if (webCostAndSavings) webCostAndSavings->SetVisible(true);
}
