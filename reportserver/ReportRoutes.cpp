/*
 * Answers the report page's requests for projections, proposal, file, settings and user data, and
 * applies the changes it sends back. Cost items and incentives are edited in the published model's
 * engine on the request's thread, under the model lock. PDFs, global properties and item
 * properties are changed through OnMainThread and finish with SaveAnchor. Code running on the main
 * thread may itself take the model lock, so a handler must not hold that lock while it calls
 * OnMainThread, or the two threads would wait for each other. Expected refusals set a status and
 * return; Fail throws when something the handler depends on is missing.
 */
#include "reportserver/ReportRoutes.h"

#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/JsonHelper.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/StrUtils.h"
#include "reportserver/ReportDTOs.h"
#include "reportserver/ReportServer.h"
#include "reportserver/RestServiceModel.h"
#include "documents/ExpressionDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "documents/SignableDocuments.h"

#include <QSaveFile>
#include <atomic>
#include <memory>
#include <stdexcept>

using namespace reportserver;

namespace {

const QByteArray kPropertyMethods = "POST, OPTIONS";

// A failure answered 500 by the server (the framework's answer in the original).
[[noreturn]] void Fail(const char* what) { throw std::runtime_error(what); }

// The size of a route's previous answer: the next one is written into a buffer reserved
// for about that size, once, instead of one grown by copies (the project file's text is
// megabytes). Routes run on several connection threads at once.
class TAnswerSizeHint {
public:
    qsizetype Expected() const {
        // Relaxed order is enough: the number is only a capacity hint and no other data is
        // published through it. A stale value costs a reallocation or some spare memory, never a
        // wrong answer.
        const qsizetype last = m_last.load(std::memory_order_relaxed);
        // A last answer of 1,600,000 bytes gives 1,700,000. Before the first answer the result is
        // 0, which means that nothing is known yet.
        return last + last / 16;  // room for an answer that has grown a little
    }
    void Remember(qsizetype size) { m_last.store(size, std::memory_order_relaxed); }

private:
    std::atomic<qsizetype> m_last{0};
};

// The object-graph writer's UTF-8 form written into a buffer reserved beforehand.
class TReservedObjectGraphWriter final : public TKelvaneTypedJsonSerializer {
public:
    QByteArray ToJsonUtf8(rtl::TObject* entity, qsizetype expectedBytes) {
        json::JsonStreamWriter out(json::JsonStreamWriter::Encoding::Utf8);
        // Without an earlier answer the hint is 0 and the buffer simply grows as it is written.
        if (expectedBytes > 0) out.ReserveTotal(size_t(expectedBytes));
        WriteRoot(out, entity, true);
        return out.Take();
    }
};

// Turns a missing application object into an exception, so callers can chain on the reference
// without testing it.
IApplicationServices& App() {
    IApplicationServices* app = Application();
    if (!app) Fail("no application services");
    return *app;
}

TRouteHandler OptionsHandler(const QByteArray& methods) {
    // The methods are captured by value because the handler lives on in the router after this
    // function has returned.
    return [methods](const TReportRequest&, TReportAnswer& a) { a.SetPreflightCors(methods); };
}

QString ProposalIDOf(const TRESTServiceModel& model) {
    // A model without projections gives an empty id instead of a null access; the lookup in the
    // engine then decides what that means.
    return model.resultProjections ? model.resultProjections->proposalID : QString();
}

// The proposal the cost-item and incentive routes work on; a model whose engine holds
// no proposal of that id fails the request (500).
Proposal* RequireProposal(const TRESTServiceModel& model) {
    // A missing engine and an unknown id end in the same failure. The item handlers call this with
    // the model lock held and keep it while they use the engine.
    Proposal* proposal = model.measureEngine ? model.measureEngine->GetProposal(ProposalIDOf(model)) : nullptr;
    if (!proposal) Fail("the engine holds no proposal with the projections' proposalID");
    return proposal;
}

// The text value of a required key: a string, or the text of a number; empty otherwise.
QString KeyText(const json::Object& object, const char* key) {
    // An absent key and a value of another type both come back as empty text, so the caller needs
    // one test for all of them. For example, {"id": 42} gives "42", while {"id": true} gives an
    // empty string.
    const json::Node* node = object.Find(QString::fromLatin1(key));
    if (!node) return {};
    if (node->IsString()) return node->AsString()->Value();
    if (node->IsNumber()) return node->AsNumber()->Text();
    return {};
}

// Writes the bytes over the target in one step: a failed write leaves the old file.
void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The size comparison also catches a short write, and without a successful commit the target
    // is not replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw rtl::EInOutError(QStringLiteral("Cannot write %1").arg(path));
}

// ---- the six routes of cost items and incentives ----------------------------------------

// What differs between cost items and manual incentives.
template <class TItem>
struct ProposalItemKind {
    // A null result is treated as a failure and answered with 500.
    std::function<TItem*(TMeasuresEngine&, const QString& proposalID)> add;
    // A null result means that there is no such item, which the handlers answer with 404.
    std::function<TItem*(TMeasuresEngine&, const QString& proposalID, const QString& id)> get;
    std::function<void(TMeasuresEngine&, const QString& proposalID, const QString& id)> remove;
    // Takes over the editable fields only. The target's id must stay as it is, because the engine
    // finds the item by it.
    std::function<void(TItem& target, const TItem& source)> copy;
};

template <class TItem>
void AddProposalItemChanges(TReportRouter& router, TReportRESTServer& server, const char* path, const char* pathWithId,
                            const ProposalItemKind<TItem>& kind) {
    IReportServerHost* host = server.Host();
    // Create: a fresh id, whatever id the body names.
    router.Add(WithBodyCap(Route("PUT", path, true, true, [host, kind](const TReportRequest& r, TReportAnswer& a) {
        a.charset = true;
        // The shared pointer keeps this model alive to the end of the request, even if the host
        // publishes another one meanwhile.
        const std::shared_ptr<TRESTServiceModel> model = host->currentRESTData();
        if (!model) return void(a.status = 400);
        // Held to the end of the handler, so adding the item, filling it and reading its id are
        // one step for everyone else who takes this lock.
        TRESTServiceModelLock lock(*model);
        // Tested only once the lock is held, since the model may have been withdrawn while this
        // thread waited for it. The answer is the same 400 as for no model at all.
        if (model->isWithdrawn) return void(a.status = 400);
        if (!r.HasBody()) return void(a.status = 400);
        // A throw-away model exists but takes no changes, hence a conflict (409) and not a bad
        // request.
        if (model->isThrowAway) return void(a.status = 409);
        const std::unique_ptr<TItem> sent = json::JsonToObject<TItem>(QStringView(QString::fromUtf8(r.body)));
        if (!sent) Fail("the body is not an object");
        // Called for its check alone: it throws unless there is an engine with the proposal, and
        // the next statement dereferences that engine.
        RequireProposal(*model);
        TItem* item = kind.add(*model->measureEngine, ProposalIDOf(*model));
        if (!item) Fail("the item could not be added");
        kind.copy(*item, *sent);
        // This is the id that a later POST body or DELETE path has to name to reach the item.
        a.SetJson(QStringLiteral("{ \"id\": \"%1\" }").arg(item->id));
        a.SetCors(kAllMethods);
    }), kMaxProposalItemBytes));
    // Change: the item of the body's id.
    router.Add(WithBodyCap(Route("POST", path, true, false, [host, kind](const TReportRequest& r, TReportAnswer& a) {
        a.charset = true;
        const std::shared_ptr<TRESTServiceModel> model = host->currentRESTData();
        if (!model) return void(a.status = 400);
        TRESTServiceModelLock lock(*model);
        if (model->isWithdrawn) return void(a.status = 400);
        if (!r.HasBody()) return void(a.status = 400);
        if (model->isThrowAway) return void(a.status = 409);
        const std::unique_ptr<TItem> sent = json::JsonToObject<TItem>(QStringView(QString::fromUtf8(r.body)));
        if (!sent) Fail("the body is not an object");
        RequireProposal(*model);
        // The id inside the body selects the item, as this path has no id part. It is read only
        // for the lookup and is not copied.
        TItem* item = kind.get(*model->measureEngine, ProposalIDOf(*model), sent->id);
        if (!item) return void(a.status = 404);
        kind.copy(*item, *sent);
        a.SetCors(kAllMethods);
    }), kMaxProposalItemBytes));
    router.Add(Route("DELETE", pathWithId, false, false, [host, kind](const TReportRequest& r, TReportAnswer& a) {
        a.charset = true;
        const std::shared_ptr<TRESTServiceModel> model = host->currentRESTData();
        if (!model) return void(a.status = 400);
        TRESTServiceModelLock lock(*model);
        if (model->isWithdrawn) return void(a.status = 400);
        if (model->isThrowAway) return void(a.status = 409);
        RequireProposal(*model);
        const QString id = r.Param(QStringLiteral("id"));
        // Looked up first because the remove operation returns nothing; without this an unknown id
        // would be answered like a successful deletion.
        if (!kind.get(*model->measureEngine, ProposalIDOf(*model), id)) return void(a.status = 404);
        kind.remove(*model->measureEngine, ProposalIDOf(*model), id);
        a.SetCors(kAllMethods);
    }));
}

ProposalItemKind<AdditionalCostItem> CostItems() {
    return {[](TMeasuresEngine& e, const QString& p) { return e.AddAddtionalProposalItem(p); },
            [](TMeasuresEngine& e, const QString& p, const QString& id) { return e.GetAddtionalProposalItem(p, id); },
            [](TMeasuresEngine& e, const QString& p, const QString& id) { e.DeleteAddtionalProposalItem(p, id); },
            [](AdditionalCostItem& t, const AdditionalCostItem& s) {
                // A new editable field of cost items has to be added here too, otherwise PUT and
                // POST drop it silently.
                t.title = s.title;
                t.cost = s.cost;
                t.marginPercent = s.marginPercent;
            }};
}

ProposalItemKind<ManualIncentive> Incentives() {
    return {[](TMeasuresEngine& e, const QString& p) { return e.AddAdditionalProposalIncentive(p); },
            [](TMeasuresEngine& e, const QString& p, const QString& id) {
                return e.GetAdditionalProposalIncentive(p, id);
            },
            [](TMeasuresEngine& e, const QString& p, const QString& id) { e.DeleteAdditionalProposalIncentive(p, id); },
            [](ManualIncentive& t, const ManualIncentive& s) {
                // As with cost items, a field missing from this list is ignored in what the page
                // sends, and the id stays untouched.
                t.title = s.title;
                t.comment = s.comment;
                t.amount = s.amount;
                t.lockKeyAspects = s.lockKeyAspects;
            }};
}

// ---- item properties ------------------------------------------------------------------------

void SendErrorReply(TReportAnswer& a, int status, const QString& error) {
    a.status = status;
    // The placeholder has no quotes around it because JsonStringLiteral supplies them together
    // with the escaping.
    a.SetJson(QStringLiteral("{\"ok\":false,\"error\":%1}").arg(JsonStringLiteral(error)));
}

// The change object carries the outcome back as well: it is filled on the main thread and read by
// the request's handler after OnMainThread returns.
void Reject(TItemPropertyChange& change, int status, const QString& error) {
    change.success = false;
    change.statusCode = status;
    change.errorText = error;
}

// The accessor of the change's property, or a rejection.
const TAreaItemPropertyMappingAccessor* PropertyOf(const TAreaItemClassMappingAccessor& accessor,
                                                   TItemPropertyChange& change, const QString& classIdentifier) {
    // On null the rejection is already recorded in the change, so the caller only has to return.
    // An unknown name gives 404, a known but read-only property 403.
    const TAreaItemPropertyMappingAccessor* property = accessor.GetPropertyAccessorByString(change.name);
    if (!property) {
        Reject(change, 404, QStringLiteral("unknown property %1 for %2").arg(change.name, classIdentifier));
        return nullptr;
    }
    if (property->IsReadOnly()) {
        Reject(change, 403, QStringLiteral("property %1 of %2 is read only").arg(change.name, classIdentifier));
        return nullptr;
    }
    return property;
}

}  // namespace

// ---- registration -------------------------------------------------------------------------------

void TRestfulReportComponent::Init(TReportRouter& router) {
    // The host must be in place before this runs, because some of these functions fetch it from
    // the server while registering and keep the pointer in their handlers.
    InitResultProjection(router);
    InitFileOperations(router);
    InitAdditionalCostItems(router);
    InitAdditionalSavingsItems(router);
    InitConfigXMLService(router);
    InitUserService(router);
    InitPDFService(router);
    InitGlobalsService(router);
    InitItemPropertyService(router);
}

void TRestfulReportComponent::InitResultProjection(TReportRouter& router) {
    IReportServerHost* host = FServer.Host();
    // Shared rather than captured by value: an atomic cannot be copied, and all copies of the
    // handler should see the same last size.
    auto size = std::make_shared<TAnswerSizeHint>();
    router.Add(Route("GET", "/report/resultProjections", false, true, [host, size](const TReportRequest&, TReportAnswer& a) {
        a.charset = true;
        const std::shared_ptr<TRESTServiceModel> model = host->currentRESTData();
        // No model is an ordinary state for this route and is answered with a null projection,
        // whereas the proposal route answers 400.
        if (!model) return a.SetJson(QStringLiteral("{\"resultProjections\": null }"));
        // UTF-8 written once, as the walk goes, and handed to the answer as it is.
        QByteArray text;
        {
            // Only the walk over the projections needs the lock; the block ends before the text is
            // searched and sent, so other users of the model wait less.
            TRESTServiceModelLock lock(*model);
            if (model->isWithdrawn) return a.SetJson(QStringLiteral("{\"resultProjections\": null }"));
            text = TTAVOJson::ObjectToJsonUtf8(model->resultProjections.get(), cmNull, size->Expected());
        }
        // The raw text's size is remembered, not that of the cleaned text below, because the raw
        // text is what the next reservation has to hold.
        size->Remember(text.size());
        a.body = ReplaceNonFiniteNumbers(text);
        a.SetCors("GET", false);
        a.NoStore();
    }));
}

void TRestfulReportComponent::InitFileOperations(TReportRouter& router) {
    TReportRESTServer* server = &FServer;
    auto size = std::make_shared<TAnswerSizeHint>();
    router.Add(Route("GET", "/report/file", false, true, [server, size](const TReportRequest& r, TReportAnswer& a) {
        a.charset = true;
        const std::shared_ptr<TRESTServiceModel> model = server->Host()->currentRESTData();
        if (!model) return a.SetJson(QStringLiteral("{\"file\": \"Not currently loaded\" }"));
        // The file's entities are read on the main thread, under the model's lock there;
        // this thread holds no lock while it waits. The text is written once, as UTF-8,
        // and handed to the answer as it is.
        QByteArray text;
        server->OnMainThread(r, [&] {
            TRESTServiceModelLock lock(*model);
            // A model can be published while no file is open; the answer is then the JSON value
            // null.
            TIBF_File* file = App().CurrentFile();
            text = file ? TReservedObjectGraphWriter().ToJsonUtf8(file, size->Expected()) : QByteArrayLiteral("null");
        });
        // The null text is left out of the hint. Its 4 bytes would give 4 + 4/16 = 4 and so
        // replace a useful size of megabytes, making the next real answer grow by copies.
        if (text != "null") size->Remember(text.size());
        a.body = std::move(text);
        a.SetCors("GET", false);
        a.NoStore();
    }));
}

void TRestfulReportComponent::InitAdditionalCostItems(TReportRouter& router) {
    IReportServerHost* host = FServer.Host();
    router.Add(Route("OPTIONS", "/report/additionalCostItems", false, false, OptionsHandler(kAllMethods)));
    router.Add(Route("OPTIONS", "/report/additionalCostItems/{id}", false, false, OptionsHandler(kAllMethods)));
    router.Add(Route("GET", "/report/proposal", false, true, [host](const TReportRequest&, TReportAnswer& a) {
        a.charset = true;
        const std::shared_ptr<TRESTServiceModel> model = host->currentRESTData();
        if (!model) return void(a.status = 400);
        QString text;
        {
            TRESTServiceModelLock lock(*model);
            if (model->isWithdrawn) return void(a.status = 400);
            // Unlike RequireProposal, a missing proposal is no failure here: the null pointer goes
            // to the writer as it is.
            const Proposal* proposal =
                model->measureEngine ? model->measureEngine->GetProposal(ProposalIDOf(*model)) : nullptr;
            text = TTAVOJson::ObjectToJsonString(proposal, cm999999);
        }
        a.SetJson(ReplaceNonFiniteNumbers(text));
        a.SetCors("GET", false);
        a.NoStore();
    }));
    AddProposalItemChanges(router, FServer, "/report/additionalCostItems", "/report/additionalCostItems/{id}",
                           CostItems());
}

void TRestfulReportComponent::InitAdditionalSavingsItems(TReportRouter& router) {
    router.Add(Route("OPTIONS", "/report/ManualIncentive", false, false, OptionsHandler(kAllMethods)));
    router.Add(Route("OPTIONS", "/report/ManualIncentive/{id}", false, false, OptionsHandler(kAllMethods)));
    AddProposalItemChanges(router, FServer, "/report/ManualIncentive", "/report/ManualIncentive/{id}", Incentives());
}

void TRestfulReportComponent::InitConfigXMLService(TReportRouter& router) {
    TReportRESTServer* server = &FServer;
    router.Add(Route("GET", "/report/configXML", false, true, [server](const TReportRequest& r, TReportAnswer& a) {
        // Filled on the main thread, where the settings are read, and turned into text afterwards
        // on this thread. OnMainThread waits, so the reference to this local stays valid.
        TConfigJSON config;
        server->OnMainThread(r, [&] {
            const TKOSettings* settings = App().SettingsObject();
            if (!settings) Fail("no settings row");
            config.url = settings->PortalURL();
            config.userName = settings->Username();
            config.pwd = QString();  // the password never leaves the device
            config.build = settings->TAVOVersion().Value();  // raises without a value: 500
            config.company = settings->Company();
        });
        a.charset = true;
        a.SetJson(ReplaceNonFiniteNumbers(TTAVOJson::ObjectToJsonString(&config, cm999999)));
        a.SetCors("GET", false);
        a.NoStore();
    }));
}

void TRestfulReportComponent::InitUserService(TReportRouter& router) {
    TReportRESTServer* server = &FServer;
    router.Add(Route("GET", "/report/user", false, true, [server](const TReportRequest& r, TReportAnswer& a) {
        TUserJSON user;
        server->OnMainThread(r, [&] {
            TKOSettings* settings = App().SettingsObject();
            if (!settings) Fail("no settings row");
            const TKOUserData* data = settings->UserData();
            // Leaves the lambda only, not the handler: without user data the route still answers,
            // with the fields at their defaults.
            if (!data) return;
            user.fullName = data->FullName();
            user.organization = data->organization();
            user.organizationAddress = data->address();
            user.organizationCity = data->city();
            user.organizationState = data->state();
            user.organizationZip = data->zip();
            user.auditorEmail = data->email();
            user.auditorPhone = data->phone1();
        });
        a.charset = true;
        a.SetJson(ReplaceNonFiniteNumbers(TTAVOJson::ObjectToJsonString(&user, cm999999)));
        a.SetCors("GET", false);
        a.NoStore();
    }));
}

void TRestfulReportComponent::InitPDFService(TReportRouter& router) {
    TReportRESTServer* server = &FServer;
    router.Add(Route("POST", "/report/pdf", false, true, [server](const TReportRequest& r, TReportAnswer& a) {
        if (!r.HasBody()) return void(a.status = 400);
        try {
            const std::unique_ptr<TPDFDocumentDTO> dto =
                json::JsonToObject<TPDFDocumentDTO>(QStringView(QString::fromUtf8(r.body)));
            if (!dto) Fail("the body is not an object");
            const QString folder = GetPhotoFolder();
            // An empty PDF counts as success and changes nothing, neither the folder nor the list
            // of documents.
            if (dto->pdf.isEmpty()) return a.SetCors(kAllMethods);
            // Decoded before the main thread is involved, so that a large document does not hold
            // it up and a failure here changes nothing.
            const QByteArray bytes = rtl::DecodeBase64(dto->pdf);
            // A return inside the lambda cannot end the handler, so a refusal travels out through
            // this variable; 0 means not refused.
            int refused = 0;
            server->OnMainThread(r, [&] {
                TIBF_File* file = App().CurrentFile();
                if (!file) Fail("no file is open");
                // The file keeps its documents as one JSON text. It is read, changed and written
                // back within a single main-thread call, so no other main-thread work can alter it
                // in between and be overwritten.
                const QString stored = file->SignableDocuments().ValueOrDefault();
                std::unique_ptr<TSignableDocuments> documents =
                    json::JsonToObject<TSignableDocuments>(QStringView(stored));
                // If the stored text yields no list, a new one is started.
                if (!documents) documents = std::make_unique<TSignableDocuments>();
                // The first entry of that name and type keeps its file; an entry without
                // pages counts as none.
                TSignableDocument* match = nullptr;
                for (TSignableDocument* document : documents->documents) {
                    if (document && document->name == dto->identifier && document->documentType == dto->documentType &&
                        document->pages.Count() > 0) {
                        match = document;
                        break;
                    }
                }
                // Sending the same name and type again overwrites the file of the entry's first
                // page; otherwise a new name is generated. Two uploads of "contract" with equal
                // type thus leave one entry and one file.
                const QString name = match ? match->pages[0] : TPhotosEncodeDecode::NewPhotoFileName(QStringLiteral(".pdf"));
                // A matched name comes from the stored list and not from the generator, so it is
                // checked like any other outside name.
                const QString target = PlainFilePath(folder, name);
                if (target.isEmpty()) {
                    LogFormat(ltInfo, QStringLiteral("REST /pdf refused the page name %s"), {LogSafe(name)});
                    refused = 400;
                    return;
                }
                // Written before the list is touched: if this throws, the stored documents remain
                // as they were and no entry points to a file that was not written.
                WriteWholeFile(target, bytes);
                if (match) {
                    // Only the time changes; the entry's name, pages and flags stay.
                    match->lastChanged = rtl::Now();
                } else {
                    auto* document = new TSignableDocument();
                    document->name = dto->identifier;
                    document->pages.Add(name);
                    document->isSigned = true;
                    document->isStoredAsPhotos = false;
                    document->isPDF = true;
                    document->documentType = dto->documentType;
                    document->lastChanged = rtl::Now();
                    document->isPDFAnnotationsProcessed = false;
                    document->pdfDocumentAnnotationCount = 0;
                    documents->documents.Add(document);
                }
                // The new text has to be set before SaveAnchor, which would otherwise run without
                // this change.
                file->SetSignableDocuments(json::ObjectToJsonString(documents.get()));
                App().SaveAnchor();
            });
            // Checked before the cross-origin headers are set, so a refusal carries only its
            // status.
            if (refused) return void(a.status = refused);
            a.SetCors(kAllMethods);
        } catch (const EServiceUnavailable&) {
            throw;
        } catch (const std::exception& e) {
            LogFormat(ltInfo, QStringLiteral("REST /pdf failed: %s"), {LogSafe(QString::fromUtf8(e.what()))});
            a = TReportAnswer{};
            a.status = 500;
        }
    }));
    router.Add(Route("OPTIONS", "/report/pdf", false, false, OptionsHandler(kAllMethods)));
}

void TRestfulReportComponent::InitGlobalsService(TReportRouter& router) {
    TReportRESTServer* server = &FServer;
    router.Add(Route("OPTIONS", "/report/globals", false, false, OptionsHandler("OPTIONS")));
    router.Add(Route("GET", "/report/globals", false, true, [server](const TReportRequest& r, TReportAnswer& a) {
        a.charset = true;
        // Nullable keeps "no properties stored" apart from a stored text; only the former is
        // replaced by the empty list below.
        rtl::Nullable<QString> stored;
        server->OnMainThread(r, [&] {
            if (TIBF_File* file = App().CurrentFile()) stored = file->GlobalScriptProperties();
        });
        // The empty list for a file without properties (or no file) carries the same
        // headers: a report page, loaded from a file of its own origin, can read it.
        a.SetJson(stored.HasValue() ? ReplaceNonFiniteNumbers(stored.Value()) : QStringLiteral("{\"items\":[]}"));
        a.SetCors("GET", false);
        a.NoStore();
    }));
    // The body is capped (kMaxGlobalPropertiesBytes, 413 with the cross-origin headers):
    // what a report page keeps there fits easily; anything larger would be copied into
    // the open file and written with every save.
    auto store = [server](const TReportRequest& r, TReportAnswer& a) {
        a.charset = true;
        bool hasFile = false;
        // A first look only, to answer 410 before the body is examined. The file may be closed
        // before the second main-thread call, which therefore tests again.
        server->OnMainThread(r, [&] { hasFile = App().CurrentFile() != nullptr; });
        if (!hasFile) return void(a.status = 410);
        // Set this early so that the answer to an empty body and the 500 below carry the headers
        // too; the catch block changes the status and keeps the rest.
        a.SetCors(kAllMethods);
        // A request without a body succeeds and leaves the stored properties alone.
        if (!r.HasBody()) return;
        // Every white-space character goes, inside string values too.
        QString text;
        for (const QChar c : QString::fromUtf8(r.body))
            if (!c.isSpace()) text += c;
        bool stored = false;
        try {
            // The parsed document is used only as a test; what gets stored is the stripped text. A
            // body of nothing but blanks is empty by now and fails here, unlike a missing body.
            if (text.isEmpty() || !GlobalProperties::CreateFromString(text)) Fail("not a global properties document");
            server->OnMainThread(r, [&] {
                TIBF_File* file = App().CurrentFile();
                if (!file) Fail("no file is open");
                file->SetGlobalScriptProperties(text);
                App().SaveAnchor();
                stored = true;
            });
        } catch (const EServiceUnavailable&) {
            throw;
        } catch (const std::exception& e) {
            LogFormat(ltInfo, QStringLiteral("REST /globals failed: %s"), {LogSafe(QString::fromUtf8(e.what()))});
            a.status = 500;
            a.charset = false;
        }
        Q_UNUSED(stored);
    };
    router.Add(WithBodyCap(Route("POST", "/report/globals", true, false, store), kMaxGlobalPropertiesBytes, kAllMethods));
}

void TRestfulReportComponent::InitItemPropertyService(TReportRouter& router) {
    TReportRESTServer* server = &FServer;
    // Both routes share the checks; `recommended` selects the keys and the change.
    auto handler = [server](bool recommended) {
        // Captured by value: this inner handler outlives both the factory call and the
        // registration.
        return [server, recommended](const TReportRequest& r, TReportAnswer& a) {
            const QString route =
                recommended ? QStringLiteral("/recommendedItemProperty") : QStringLiteral("/existingItemProperty");
            // Set before the first check, because a refusal replaces only the status and the body,
            // and the page must be able to read the error text.
            a.SetCors(kPropertyMethods);
            a.charset = true;
            // Captures the answer and the route by reference, so it may be used only while this
            // request is being handled.
            auto refuse = [&](int status, const QString& error) {
                SendErrorReply(a, status, error);
                LogFormat(ltInfo, QStringLiteral("REST %s rejected: %s"), {route, LogSafe(error)});
            };
            IApplicationServices* app = Application();
            // Both Apply methods repeat this test on the main thread, as the file may be closed in
            // the meantime.
            if (!app || !app->CurrentFile()) return refuse(410, QStringLiteral("no file is currently loaded"));
            const QString body = QString::fromUtf8(r.body).trimmed();
            if (body.isEmpty()) return refuse(400, QStringLiteral("missing request body"));
            std::unique_ptr<json::Node> parsed;
            try {
                // A parse error leaves the pointer null, so broken JSON and JSON that is not an
                // object get the same 400 below.
                parsed = json::Parse(body);
            } catch (const std::exception&) {
            }
            if (!parsed || !parsed->IsObject()) return refuse(400, QStringLiteral("body is not a json object"));
            const json::Object& object = *parsed->AsObject();
            TItemPropertyChange change;
            // The order decides which missing key is reported: a body lacking both "id" and "name"
            // is refused for "id".
            const QStringList keys = recommended ? QStringList{QStringLiteral("measureID"), QStringLiteral("transformationID"),
                                                               QStringLiteral("name")}
                                                 : QStringList{QStringLiteral("id"), QStringLiteral("name")};
            for (const QString& key : keys) {
                const QString value = KeyText(object, key.toLatin1().constData());
                // Trimming serves the test alone; the value is kept with its blanks. A numeric id
                // is accepted as well, since KeyText returns its text.
                if (value.trimmed().isEmpty())
                    return refuse(400, QStringLiteral("missing or empty \"%1\"").arg(key));
                if (key == QLatin1String("id")) change.id = value;
                if (key == QLatin1String("measureID")) change.measureID = value;
                if (key == QLatin1String("transformationID")) change.transformationID = value;
                if (key == QLatin1String("name")) change.name = value;
            }
            // Compared without regard to case, so "Transformation.Cost" is refused as well. Only
            // the recommended route treats this prefix as read only.
            if (recommended && change.name.toLower().startsWith(QLatin1String("transformation.")))
                return refuse(403, QStringLiteral("property %1 is read only").arg(change.name));
            const json::Node* value = object.Find(QStringLiteral("value"));
            // A missing "value" and an explicit null mean the same: the property is set to null.
            if (!value || value->IsNull()) {
                change.value = rtl::Variant::Null();
            } else if (value->IsNumber()) {
                double number = 0;
                value->AsNumber()->ToDouble(number);
                change.value = number;
            } else if (value->IsBoolean()) {
                change.value = value->IsTrue();
            } else if (value->IsString()) {
                change.value = value->AsString()->Value();
            } else {
                // Arrays and objects end up here, before anything has been changed.
                return refuse(400, QStringLiteral("\"value\" must be a string, number, boolean or null"));
            }
            server->OnMainThread(r, [&] {
                // The recommended change needs the server's host, so a short-lived component is
                // built around the same server; the other method is static and needs none.
                if (recommended)
                    TRestfulReportComponent(*server).ApplyRecommendedItemProperty(change);
                else
                    ApplyExistingItemProperty(change);
            });
            // Each failing path in the Apply methods goes through Reject, so status and text are
            // filled in whenever success is false.
            if (!change.success) return refuse(change.statusCode, change.errorText);
            a.SetJson(QStringLiteral("{\"ok\":true}"));
            if (recommended)
                LogFormat(ltInfo, QStringLiteral("REST /recommendedItemProperty: set %s of measureID %s, transformationID %s"),
                          {LogSafe(change.name), LogSafe(change.measureID), LogSafe(change.transformationID)});
            else
                LogFormat(ltInfo, QStringLiteral("REST /existingItemProperty: set %s of item %s"),
                          {LogSafe(change.name), LogSafe(change.id)});
        };
    };
    router.Add(Route("OPTIONS", "/report/existingItemProperty", false, false, OptionsHandler(kPropertyMethods)));
    router.Add(WithBodyCap(Route("POST", "/report/existingItemProperty", true, true, handler(false)),
                           kMaxItemPropertyBytes, kPropertyMethods));
    router.Add(Route("OPTIONS", "/report/recommendedItemProperty", false, false, OptionsHandler(kPropertyMethods)));
    router.Add(WithBodyCap(Route("POST", "/report/recommendedItemProperty", true, true, handler(true)),
                           kMaxItemPropertyBytes, kPropertyMethods));
}

// ---- the property changes, on the main thread --------------------------------------------------

void TRestfulReportComponent::ApplyExistingItemProperty(TItemPropertyChange& change) {
    IApplicationServices& app = App();
    if (!app.CurrentFile()) return Reject(change, 410, QStringLiteral("no file is currently loaded"));
    orm::TObjectManager* manager = app.ObjectManager();
    TIBF_AreaItem* item = nullptr;
    try {
        // Text that is not a GUID raises in FromString. That, an unknown id and a missing object
        // manager all leave the item null and lead to the same 404.
        if (manager) item = manager->Find<TIBF_AreaItem>(rtl::TGUID::FromString(change.id));
    } catch (const rtl::Exception&) {
        item = nullptr;  // not a GUID: no such item
    }
    if (!item) return Reject(change, 404, QStringLiteral("unknown item id %1").arg(change.id));
    const TAreaItemClassMappingAccessor accessor(item);
    if (!accessor.IsValidMapping())
        return Reject(change, 500, QStringLiteral("invalid class mapping for %1").arg(item->ClassIdentifier()));
    const TAreaItemPropertyMappingAccessor* property = PropertyOf(accessor, change, item->ClassIdentifier());
    if (!property) return;
    QString error;
    // A value that the property does not accept ends here, before the hash is updated or anything
    // is saved.
    if (!property->TrySetValue(item, change.value, error)) return Reject(change, 400, error);
    // The hash is brought up to date after the value is set and before SaveAnchor, so that it
    // belongs to the changed item.
    app.UpdateHash(item, true, true);
    app.SaveAnchor();
    change.success = true;
}

// Changes one property of a recommended item, which exists only as encoded text inside a
// transformation. The text is decoded into an object, the value is set there, and the object is
// encoded again and passed through the engine to the file. Must run on the main thread, with no
// model lock held by the waiting request.
void TRestfulReportComponent::ApplyRecommendedItemProperty(TItemPropertyChange& change) const {
    IApplicationServices& app = App();
    TIBF_File* file = app.CurrentFile();
    if (!file) return Reject(change, 410, QStringLiteral("no file is currently loaded"));
    // The published model's engine under its lock, else an engine of this change alone.
    const std::shared_ptr<TRESTServiceModel> model = FServer.Host()->currentRESTData();
    // Held through a pointer because only one branch needs it. It stays locked to the end of the
    // function, past UpdateFile and SaveAnchor, and is declared after the model so that it is
    // released while the model still exists.
    std::unique_ptr<TRESTServiceModelLock> lock;
    std::shared_ptr<TMeasuresEngine> engine;
    if (model && model->measureEngine) {
        lock = std::make_unique<TRESTServiceModelLock>(*model);
        engine = model->measureEngine;
    } else {
        engine = std::make_shared<TMeasuresEngine>();
        // A new engine knows no transformations until it has the file, so this must come before
        // the lookup below.
        engine->SetFile(file);
    }
    TransformationV1* transformation = engine->GetTransformation(change.measureID, change.transformationID);
    if (!transformation)
        return Reject(change, 404,
                      QStringLiteral("transformation not found for measureID %1, transformationID %2")
                          .arg(change.measureID, change.transformationID));
    // Without action data there is no encoded item to change, although the transformation itself
    // was found.
    if (!transformation->actionV1)
        return Reject(change, 500,
                      QStringLiteral("transformation %1 has no action data").arg(change.transformationID));
    std::unique_ptr<TIBF_AreaItem> item;
    try {
        // A copy: the value is set on it before it is written back.
        item = TDecodedAreaItems::Shared().Copy(transformation->actionV1->jsonObject);
    } catch (const std::exception&) {
        // An exception and a null result are reported alike, as an item that cannot be
        // deserialized.
        item.reset();
    }
    if (!item)
        return Reject(change, 500,
                      QStringLiteral("cannot deserialize item for measureID %1, transformationID %2")
                          .arg(change.measureID, change.transformationID));
    const QString classIdentifier = item->ClassIdentifier();
    const TAreaItemClassMappingAccessor accessor(classIdentifier);
    if (!accessor.IsValidMapping())
        return Reject(change, 500, QStringLiteral("invalid class mapping for %1").arg(classIdentifier));
    const TAreaItemPropertyMappingAccessor* property = PropertyOf(accessor, change, classIdentifier);
    if (!property) return;
    QString error;
    // The value is set on the copy, so a refusal leaves the transformation's text exactly as it
    // was.
    if (!property->TrySetValue(item.get(), change.value, error)) return Reject(change, 400, error);
    // The order from here on matters: the new text goes into the engine's transformation,
    // UpdateFile carries the engine's state to the file, the file's hash follows, and SaveAnchor
    // comes last. Saving any earlier would miss the change.
    transformation->actionV1->jsonObject = SerializeToBase64(item.get());
    engine->UpdateFile();
    app.UpdateHash(file, true, true);
    app.SaveAnchor();
    change.success = true;
}
