// The stages that obtain a token and bring the server's data onto the device: the
// token, the user profile, definitions and class mappings, value lists, catalogue,
// programs, project files, photos and logos, the download activities and the token's
// deletion. Each downloads first and then stores what arrived in one transaction, so
// a failure keeps what the device held.

#include "sync/SyncJob.h"

#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/ObjectGraphReader.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "casefile/FileStates.h"
#include "casefile/UnreadableTexts.h"
#include "documents/ProgramModel.h"
#include "documents/UserModel.h"
#include "sync/CatalogueClient.h"
#include "sync/ConnectionServices.h"
#include "sync/DefinitionClients.h"
#include "sync/FileActivitiesClient.h"
#include "sync/FilesClient.h"
#include "sync/LogoAssociations.h"
#include "sync/PhotosClient.h"
#include "sync/ProgramsClient.h"
#include "sync/ServerConnection.h"
#include "sync/StageSupport.h"
#include "sync/StoredFileOwners.h"
#include "sync/SyncStore.h"
#include "sync/PhotoNames.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cmath>

using namespace syncstages;

namespace {

const QString kFileListReply = QStringLiteral("The reply listing the assigned files");

// Settings row of the application (after a reload), with a sync-state row.
TKOSettings& SettingsOf(IConnectionServices* services) {
    TKOSettings* settings = services ? services->Settings() : nullptr;
    if (!settings) throw EKVESyncError(QStringLiteral("The settings are not loaded"));
    return *settings;
}

TKOSyncState& SyncStateOf(TKOSettings& settings) {
    if (!settings.SyncState()) settings.SetSyncState(new TKOSyncState());
    return *settings.SyncState();
}

void SaveSettingsRow(TKOSettings& settings) {
    orm::TObjectManager& om = SyncObjectManager();
    om.SaveOrUpdate(&settings);
    om.Flush();
}

// Writes the bytes to the file whole or not at all.
void WriteWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw rtl::EInOutError(QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
}

// The download window: a file passes when it has no date, or its date is neither
// before the year 1902 (a date below 1000 days) nor more than `days` after now.
bool InWindow(const TKVEModel_FileDescriptor& descriptor, double days, bool isoOnly) {
    if (days < 1) return true;
    const QString text = descriptor.fileInfo ? descriptor.fileInfo->SiteAssessmentDate : QString();
    rtl::TDateTime now = rtl::Now();
    rtl::TDateTime date = now;
    if (isoOnly || text.toLower().contains(QLatin1Char('t'))) {
        now = rtl::NowUtc();
        date = now;
        if (!text.isEmpty() && !rtl::TryIsoToDateTime(text, date)) {
            SyncLog(Stamped(QStringLiteral("siteAssessmentDate of file %1 cannot be read (%2); read as no date").arg(descriptor.id, text)));
            date = now;
        }
    } else if (!text.isEmpty() && !rtl::TryStrToDateTime(text, date)) {
        SyncLog(Stamped(QStringLiteral("siteAssessmentDate of file %1 cannot be read (%2); read as no date").arg(descriptor.id, text)));
        date = now;
    }
    if (date < 1000) return false;
    return date <= now + std::floor(days);
}

// The local file of the id still holds what the server has not accepted (marked
// done or modified, or no state: it was kept by an upload); a download must not
// overwrite it.
bool HoldsUnsentWork(IConnectionServices* services, const QString& id) {
    rtl::TGUID guid;
    if (!rtl::TGUID::TryParse(id, guid)) return false;
    auto lock = LockStore();
    auto* file = SyncObjectManager().Find<TIBF_File>(guid);
    return file && services && (services->IsFileMarkedAsDone(file) || services->IsFileModified(file));
}

// The "Name" of the object whose "ID" is `id` in the downloaded text, or empty.
QString NameInDocument(const json::Node* node, const rtl::TGUID& id) {
    if (!node) return QString();
    if (const json::Object* object = node->AsObject()) {
        const json::Node* objectID = object->Find(u"ID");
        rtl::TGUID guid;
        if (objectID && objectID->IsString() && rtl::TGUID::TryParse(objectID->AsString()->Value(), guid) && guid == id) {
            const json::Node* name = object->Find(u"Name");
            return name && name->IsString() ? name->AsString()->Value() : QString();
        }
        for (const auto& pair : object->Pairs())
            if (QString name = NameInDocument(pair.value.get(), id); !name.isEmpty()) return name;
    } else if (const json::Array* array = node->AsArray()) {
        for (const auto& item : array->Items())
            if (QString name = NameInDocument(item.get(), id); !name.isEmpty()) return name;
    }
    return QString();
}

// Why the read of a downloaded file failed, naming the object (by its name too, found
// in the text) and the member whose value did not read when the reader says which.
QString ReadFailure(const std::exception& e, const TCustomJsonDeserializer::TFailedMember& at, const json::Node* text) {
    QString message = rtl::MessageOf(e);
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (at.key.isEmpty()) return message;
    TUnreadableText unreadable{at.className, at.objectID, at.key, message, QString()};
    rtl::TGUID id;
    if (rtl::TGUID::TryParse(at.objectID, id)) unreadable.objectName = NameInDocument(text, id);
    return unreadable.CannotBeRead();
}

// The entity's text member as stored: the object's JSON text ("null" for none).
QString JsonText(const rtl::TObject* member) { return json::ObjectToJsonString(member); }

// A new program entity from the server's model.
void FillProgram(TIBF_Program* p, const TKVEModel_Program& m) {
    p->SetTitle(m.title);
    p->SetDescription(m.description);
    p->SetModulePermissions(JsonText(m.permissions.get()));
    p->SetValueListValues(JsonText(m.valueListValues.get()));
    p->SetValueListOverrideManualEntries(JsonText(m.valueListOverrideManualEntries.get()));
    p->SetMeasureLibrary(JsonText(m.measures.get()));
    p->SetIsMultiFamily(m.isMultiFamily);
    p->SetFundingSources(JsonText(m.fundingSources.get()));
    p->SetReports(JsonText(m.reports.get()));
    p->SetClassIdentifiers(JsonText(m.classIdentifiers.get()));
    p->SetUsesRecommendations(m.UsesRecommendations);
    p->SetUseFundingSourceFilteringForExistingItems(m.useFundingSourceFilteringForExistingItems);
    p->SetIsMultiInstallerMode(m.IsMultiInstallerMode);
    p->SetBuildingInfoClassIDForNewFiles(m.BuildingInfoClassIDForNewFiles);
    p->SetSExpressionsBuildingInfoForNewFiles1(m.SExpressionsBuildingInfoForNewFiles1);
    p->SetSExpressionsBuildingInfoForNewFiles2(m.SExpressionsBuildingInfoForNewFiles2);
    p->SetSExpressionsBuildingInfoForNewFiles3(m.SExpressionsBuildingInfoForNewFiles3);
    p->SetSExpressionsBuildingInfoForNewFiles4(m.SExpressionsBuildingInfoForNewFiles4);
    p->SetSExpressionsBuildingInfoForNewFiles5(m.SExpressionsBuildingInfoForNewFiles5);
    p->SetClientInfoClassIDForNewFiles(m.ClientInfoClassIDForNewFiles);
    p->SetSExpressionsClientInfoForNewFiles1(m.SExpressionsClientInfoForNewFiles1);
    p->SetSExpressionsClientInfoForNewFiles2(m.SExpressionsClientInfoForNewFiles2);
    p->SetSExpressionsClientInfoForNewFiles3(m.SExpressionsClientInfoForNewFiles3);
    p->SetSExpressionsClientInfoForNewFiles4(m.SExpressionsClientInfoForNewFiles4);
    p->SetSExpressionsClientInfoForNewFiles5(m.SExpressionsClientInfoForNewFiles5);
    p->SetFilterColumn(m.FilterColumn);
    p->SetTaxMaterial(m.TaxMaterial);
    p->SetTaxInstallation(m.TaxInstallation);
    p->SetTaxMaterialExpression(m.TaxMaterialExpression);
    p->SetTaxInstallationExpression(m.TaxInstallationExpression);
    p->SetAllowedActionList(m.AllowedActionList);
    p->SetProgramOptions(JsonText(m.ProgramOptions.get()));
    p->SetEnergySavingParameters(m.EnergySavingParameters);
    p->SetBuildingInfoFlags(m.BuildingInfoFlags);
    p->SetProgramLookupTables(m.ProgramLookupTables);
    p->SetIsHideOperatingScheduleFunctionality(m.IsHideOperatingScheduleFunctionality);
    p->SetLogos(JsonText(m.Logos.get()));
    p->SetAuditScriptItems(JsonText(m.AuditScriptItems.get()));
    p->SetClientInfoScripts(JsonText(m.ClientInfoScripts.get()));
    p->SetBuildingInfoScripts(JsonText(m.BuildingInfoScripts.get()));
    p->SetAreaItemScripts(JsonText(m.AreaItemScripts.get()));
    p->SetProjectInfoScripts(JsonText(m.ProjectInfoScripts.get()));
}

// Deletes every stored object of the class through the manager of the transaction.
template <class T>
void RemoveAllStored(orm::TObjectManager& om) {
    LogMessage(ltInfo, QStringLiteral("Deleting all ") + meta::Registry::Instance().FindClass(typeid(T))->Name());
    for (T* object : om.FindAll<T>())
        if (om.IsAttached(object)) om.Remove(object);
}

}  // namespace

// ---- token and user ------------------------------------------------------------------

void TKVESyncThread::DoConnect() { isSuccess = RequestToken(); }

bool TKVESyncThread::RequestToken() {
    int code = 0;
    bool ok = false;
    if (pwd.isEmpty()) {
        // No password on this device (it was not kept from the last start): the server
        // is not asked, and the user is told to type it again. The account's mark
        // stays as it was: nothing says the stored user name is wrong.
        errorString = QString::fromLatin1(NoPasswordText);
        isConnected = false;
        LogMessage(ltInfo, QStringLiteral("Token request not sent: no password"));
        return false;
    }
    {
        TStopwatch network(FTimings.network);
        ok = tokenObj->GetToken(username, pwd, code, errorString);
    }
    isConnected = ok;
    TStopwatch store(FTimings.store);
    auto lock = LockStore();
    fServices->ReloadSettings();
    TKOSettings& settings = SettingsOf(fServices);
    // Only the server's answer says whether the user name and password hold; a
    // request that got none (no connection, a reset, a time-out) leaves the mark as
    // it was, so a network failure does not send the user back to sign in.
    if (ok || code != 0) settings.SetIsUserAndPasswordCorrect(ok);
    if (ok) {
        settings.SetUserID(tokenObj->UserOID());
        settings.SetFullName(tokenObj->FullName());
    }
    SaveSettingsRow(settings);
    return ok;
}

void TKVESyncThread::DoGetUser() {
    // Without a token the profile is not asked for: the server would refuse it as
    // unauthorised, and the token request's own text says what went wrong.
    isSuccess = RequestToken();
    if (isSuccess) {
        int code = 0;
        TStopwatch network(FTimings.network);
        isSuccess = tokenObj->GetUser(code, errorString);
    }
    {
        TStopwatch store(FTimings.store);
        auto lock = LockStore();
        fServices->ReloadSettings();
        TKOSettings& settings = SettingsOf(fServices);
        SyncStateOf(settings).SetIsUserLoaded(isSuccess && !Cancelled());
        if (isSuccess) {
            settings.SetUserID(tokenObj->UserOID());
            settings.SetFullName(tokenObj->FullName());
            TKOUserData* data = settings.UserData();
            // After a 400 the server sent no profile: the stored one stays.
            if (const TKVEModel_User* user = tokenObj->User(); user && data) {
                data->SetFullName(user->fullName);
                data->Setaddress(user->address);
                data->Setzip(user->zip);
                data->Setemail(user->email);
                data->Setphone1(user->phone1);
                data->Setphone2(user->phone2);
                data->Setfax(user->fax);
                data->Setorganization(user->organization);
                data->Setcity(user->city);
                data->Setstate(user->state);
                data->SetorganizationID(user->organizationID);
                data->Setrole(user->role);
                data->SetappContainer(user->appContainer);
                // A local change of the id waits for kvessUpdateUser.
                if (!data->isExternalSystemUserIDUpdated().ValueOrDefault(false))
                    data->SetexternalSystemUserID(user->ExternalSystemUserID);
            }
        }
        SaveSettingsRow(settings);
    }
    if (!isSuccess) Progress(errorString, false);
}

bool TKVESyncThread::ReplyCannotBeRead(const char* stage, const QString& reply) {
    const QString why = tokenObj->UnreadableReply();
    if (why.isEmpty()) return false;
    errorString = reply + QStringLiteral(" cannot be read: ") + why;
    SyncLog(Stamped(QStringLiteral("TKVESyncThread.") + QLatin1String(stage) + QStringLiteral(": ") + errorString));
    FReplyUnreadable = true;
    return true;
}

void TKVESyncThread::KeepSyncFlag(const std::function<void(bool)>& set) {
    TStopwatch store(FTimings.store);
    auto lock = LockStore();
    fServices->ReloadSettings();
    fServices->CheckAnchorObject();
    TKOSettings& settings = SettingsOf(fServices);
    set(isSuccess && !Cancelled());
    SaveSettingsRow(settings);
}

// ---- definitions, value lists, catalogue -------------------------------------------------

void TKVESyncThread::DoGetDefinitions() {
    isSuccess = true;
    int code = 0;
    TKVEValueListTypes valueLists(tokenObj.get());
    bool ok = false;
    {
        TStopwatch network(FTimings.network);
        ok = valueLists.GetValueListTypes(code, errorString);
    }
    if (!ok) {
        isSuccess = false;
        ReplyCannotBeRead("DoGetDefinitions", QStringLiteral("The reply with the value-list definitions"));
        Progress(errorString, false);
    } else {
        {
            TStopwatch store(FTimings.store);
            TStoreTransaction tx(true);
            RemoveAllStored<TIBF_ValueListMapping>(tx.Manager());
            for (const TKVEModel_ValueListMapping* model : valueLists.valueListTypes) {
                if (!model) continue;
                auto* mapping = tx.Make<TIBF_ValueListMapping>();
                mapping->SetClassIdentifier(model->ClassIdentifier);
                mapping->SetColumnName(model->ColumnName);
                mapping->SetDataType(model->DataType);
                tx.Manager().Save(mapping);
            }
            tx.Commit();
        }
        TKVEAreaItemTypes areaItemTypes(tokenObj.get());
        {
            TStopwatch network(FTimings.network);
            ok = areaItemTypes.GetAreaItemTypes(code, errorString);
        }
        if (!ok) {
            isSuccess = false;
            ReplyCannotBeRead("DoGetDefinitions", QStringLiteral("The reply with the area-item class mappings"));
            Progress(errorString, false);
        } else {
            TStopwatch store(FTimings.store);
            TStoreTransaction tx(true);
            RemoveAllStored<TIBF_AreaItemClassMappingModule>(tx.Manager());
            for (const TKVEModel_AreaItemClassMappingModule* model : areaItemTypes.mappingModules) {
                if (!model) continue;
                auto* module = tx.Make<TIBF_AreaItemClassMappingModule>();
                module->SetMappingModule(model->MappingModule);
                for (const TKVEModel_AreaItemClassMapping* m : model->ClassMappings) {
                    if (!m) continue;
                    auto* mapping = tx.Make<TIBF_AreaItemClassMapping>();
                    mapping->SetTargetType(m->TargetType);
                    mapping->SetClassIdentifier(m->ClassIdentifier);
                    mapping->SetDisplayGroups(m->DisplayGroups);
                    mapping->SetIsControl(m->IsControl);
                    for (const TKVEModel_MappingProperty* pm : m->Properties) {
                        if (!pm) continue;
                        auto* property = tx.Make<TIBF_MappingProperty>();
                        property->SetName(pm->Name);
                        property->SetColumnName(pm->ColumnName);
                        property->SetDataType(pm->DataType);
                        property->SetDisplayGroup(pm->DisplayGroup);
                        property->SetValueListClassType(pm->ValueListClassType);
                        property->SetAllowManualVLEntries(pm->AllowManualVLEntries);
                        property->SetIsReadOnly(pm->IsReadOnly);
                        mapping->Properties()->Add(property);
                    }
                    module->ClassMappings()->Add(mapping);
                }
                tx.Manager().Save(module);
            }
            tx.Commit();
        }
    }
    KeepSyncFlag([this](bool value) { SyncStateOf(SettingsOf(fServices)).SetIsClassMappingsLoaded(value); });
    TStopwatch store(FTimings.store);
    auto lock = LockStore();
    ValueListClassMappings().Initialize(SyncObjectManager());
    AreaItemClassMappings().Initialize(SyncObjectManager());
}

void TKVESyncThread::DoGetValueListItems() {
    isSuccess = true;
    struct Definition {
        QString classIdentifier;
        QString columnName;
    };
    QList<Definition> definitions;
    {
        auto lock = LockStore();
        for (TIBF_ValueListMapping* mapping : SyncObjectManager().FindAll<TIBF_ValueListMapping>())
            definitions.append({mapping->ClassIdentifier(), mapping->ColumnName()});
    }
    TKVEValueListItems client(tokenObj.get());
    int n = 1;
    for (const Definition& definition : definitions) {
        if (StopRequested()) break;
        Progress(rtl::Format(QStringLiteral("%s (%d of %d)"), {definition.classIdentifier, n, int(definitions.size())}), isSuccess);
        int code = 0;
        bool ok = false;
        {
            TStopwatch network(FTimings.network);
            ok = client.GetAllValueListItems(definition.classIdentifier, code, errorString);
        }
        if (!ok) {
            Progress(errorString, false);
            isSuccess = false;
            break;
        }
        QString line;
        QByteArray text;
        for (const TKVEModel_ValueListItem* item : client.valueListItems) {
            if (!item) continue;
            if (definition.columnName == QLatin1String("StringValue")) line = item->StringValue;
            else if (definition.columnName == QLatin1String("FloatValue")) line = rtl::FloatToStr(item->FloatValue.ValueOrDefault(0));
            else if (definition.columnName == QLatin1String("IntegerValue")) line = QString::number(item->IntegerValue.ValueOrDefault(0));
            // Another column repeats the line before it.
            text += line.toUtf8() + '\n';
        }
        try {
            WriteWhole(GetCSVFilePath(definition.classIdentifier), text);
        } catch (const rtl::EArgumentException&) {
            // A name that is no plain file name is logged by the path helper and skipped.
        }
        ++n;
    }
    KeepSyncFlag([this](bool value) { SyncStateOf(SettingsOf(fServices)).SetIsValueListsDownloaded(value); });
}

void TKVESyncThread::DoGetAreaItems() {
    isSuccess = true;
    TKVEAreaItems client(tokenObj.get());
    {
        TStopwatch network(FTimings.network);
        isSuccess = client.AreaItemsForUserAsZIP(0, errorString);
    }
    // Other failures of the catalogue are told by the stage's end alone.
    if (!isSuccess && ReplyCannotBeRead("DoGetAreaItems", QStringLiteral("The reply with the catalogue archive")))
        Progress(errorString, false);
    if (isSuccess) KeepSyncFlag([this](bool value) { SyncStateOf(SettingsOf(fServices)).SetIsAreaItemsDownloaded(value); });
}

// ---- programs --------------------------------------------------------------------------

void TKVESyncThread::DoGetPrograms() {
    isSuccess = true;
    TKVEPrograms client(tokenObj.get());
    int code = 0;
    bool ok = false;
    {
        TStopwatch network(FTimings.network);
        ok = client.GetAssignedPrograms(code, errorString);
    }
    if (!ok) {
        isSuccess = false;
        ReplyCannotBeRead("DoGetPrograms", QStringLiteral("The reply listing the programs"));
        Progress(errorString, false);
    } else {
        for (const TKVEModel_ProgramDescriptor* descriptor : client.programDescriptors) {
            if (StopRequested()) break;
            const QString id = descriptor ? descriptor->id : QString();
            bool got = false;
            {
                TStopwatch network(FTimings.network);
                got = client.GetProgram(id, code, errorString);
            }
            if (!got) {
                isSuccess = false;
                ReplyCannotBeRead("DoGetPrograms", QStringLiteral("The reply with program %1").arg(id));
                break;
            }
        }
        if (!isSuccess) Progress(errorString, false);
    }
    // Only a complete set replaces the stored programs, in one transaction.
    if (isSuccess && !FStageCutShort && client.programs.Count() == client.programDescriptors.Count()) {
        QStringList notStoredHere;
        {
            TStopwatch store(FTimings.store);
            TStoreTransaction tx(true);
            RemoveAllStored<TIBF_Program>(tx.Manager());
            QSet<rtl::TGUID> ids;
            for (int i = 0; i < client.programs.Count(); ++i) {
                const QString id = client.programDescriptors[i]->id;
                rtl::TGUID guid;
                if (!rtl::TGUID::TryParse(id, guid) || guid.IsEmpty() || ids.contains(guid)) {
                    LogMessage(ltInfo, QStringLiteral("Program %1 (%2) not stored: its id is not a new GUID")
                                           .arg(id, client.programs[i]->title));
                    notStoredHere << QStringLiteral("program %1 [%2] is not stored: its id is not a new GUID. The "
                                                    "program's operator must correct it on the server.")
                                         .arg(id, client.programs[i]->title);
                    continue;
                }
                ids.insert(guid);
                auto* program = tx.Make<TIBF_Program>();
                FillProgram(program, *client.programs[i]);
                program->ID = guid;
                tx.Manager().SaveWithId(program);
            }
            tx.Commit();
            // A report template that does not unpack costs that report only: its
            // program is stored without it.
            for (const TKVERefusedReport& report : client.refusedReports) {
                rtl::TGUID guid;
                if (!rtl::TGUID::TryParse(report.programID, guid) || !ids.contains(guid)) continue;
                notStoredHere << QStringLiteral("report %1 [%2] of program %3 [%4] is not stored: %5. The program is "
                                                "stored without it; the program's operator must correct the report on "
                                                "the server.")
                                     .arg(report.reportID, report.reportTitle, report.programID, report.programTitle,
                                          report.why);
            }
            fServices->ReloadSettings();
            fServices->CheckAnchorObject();
        }
        // Told once the store is let go: the screen's handlers run meanwhile.
        for (const QString& line : notStoredHere) TellNotStored("DoGetPrograms", line);
    }
    KeepSyncFlag([this](bool value) { SyncStateOf(SettingsOf(fServices)).SetIsProgramsDownloaded(value); });
}

// ---- project files ----------------------------------------------------------------------

void TKVESyncThread::ClearFileLists() {
    fileIDs.clear();
    fileTypes.clear();
    fileStates.clear();
}

struct TKVESyncThread::TDownloadedFile {
    QString id;  // of the descriptor, as the server wrote it
    QString fileType;
    QString company;  // of the descriptor, for the log
    const char* stage = "DoGetFiles";
    bool makeCurrent = false;
    // The copy the upload kept that this file takes the place of, or empty.
    rtl::TGUID replacing;
    QString text;
    // The client's parse of the text (parsed here when it has none).
    std::unique_ptr<json::Node> document;
};

struct TKVESyncThread::TWaitingFiles {
    std::vector<std::unique_ptr<TDownloadedFile>> files;
};

namespace {

// A downloaded file names an object that belongs to another stored file.
class EKVEForeignObject : public EKVESyncError {
public:
    EKVEForeignObject(const QString& detail, bool ownerAwaited)
        : EKVESyncError(detail), ownerAwaited(ownerAwaited) {}
    // The other file's copy is one this download is still to replace.
    const bool ownerAwaited;
};

// "<id> [<company>]" of a stored file, for the log.
QString FileLabel(TIBF_File* file) {
    return file->ID.ToStringNoBraces() + QStringLiteral(" [") + CompanyOf(file) + QLatin1Char(']');
}

}  // namespace

TKVESyncThread::TFileStoring TKVESyncThread::StoreDownloadedFile(TDownloadedFile& download, TIBF_UserExtension* anchor,
                                                                 bool mayWait) {
    using Clock = std::chrono::steady_clock;
    const rtl::TGUID& replacing = download.replacing;
    const auto refuse = [&](const QString& why) {
        NameRefusedFile(download.stage, download.id, download.company, why);
        return TFileStoring::Skipped;
    };
    // The client has parsed the reply already; a text without its document is parsed here.
    if (!download.document) {
        try {
            TStopwatch json(FTimings.json);
            download.document = json::Parse(download.text);
        } catch (const rtl::Exception& e) {
            return refuse(e.Message());
        }
    }
    if (!download.document || !download.document->IsObject()) return refuse(QStringLiteral("the text is not a JSON object"));

    // The read is JSON work, what it asks of the store (and the rest) store work.
    const Clock::time_point start = Clock::now();
    std::chrono::nanoseconds reading{0};
    std::chrono::nanoseconds finding{0};
    struct Account {
        TKVESyncTimings& timings;
        const Clock::time_point& start;
        std::chrono::nanoseconds& reading;
        std::chrono::nanoseconds& finding;
        ~Account() {
            timings.json += reading - finding;
            timings.store += (Clock::now() - start) - (reading - finding);
        }
    } account{FTimings, start, reading, finding};

    // A copy the upload kept goes in the same transaction as its successor comes
    // (its cascade as when the upload removes a file, foreign keys off).
    TStoreTransaction tx(!replacing.IsEmpty());
    orm::TObjectManager& om = tx.Manager();
    TIBF_File* replaced = nullptr;
    bool replacedWasCurrent = false;
    if (!replacing.IsEmpty()) {
        replaced = om.Find<TIBF_File>(replacing);
        if (replaced && fServices && (fServices->IsFileMarkedAsDone(replaced) || fServices->IsFileModified(replaced))) {
            // Edited on the device since the upload: the edit is the device's work.
            SyncLog(Stamped(QStringLiteral("TKVESyncThread.DoGetFiles: file %1 was changed during the sync and stays on "
                                           "this device")
                                .arg(replacing.ToStringNoBraces())));
            return TFileStoring::Skipped;
        }
        if (replaced) {
            IApplicationServices* app = Application();
            replacedWasCurrent = app && app->CurrentFile() == replaced;
            if (anchor) anchor->TransferFiles()->Remove(replaced);
            om.Remove(replaced);
            // The list is written without it now: its successor has the same id, which
            // a later comparison of the list would not see as a change.
            if (anchor) om.Flush(std::vector<rtl::TObject*>{anchor});
        }
    }
    // After a failure the rows of the replaced copy are back; the anchor's list and
    // the current file take them up again.
    const auto restoreReplaced = [&] {
        if (!replaced) return;
        try {
            if (anchor && om.IsAttached(anchor)) om.Refresh(anchor);
            if (replacedWasCurrent) fServices->SetCurrentFile(om.Find<TIBF_File>(replacing));
        } catch (...) {
        }
    };
    TKelvaneJsonDeserializer reader;
    // A list the text gives as anything but an array or null would leave the file
    // stored without its areas, items or schedules.
    reader.StrictLists = true;
    // Before anything is read, each object the text names is looked up in the store.
    // One that belongs to another stored file is not taken: another file's data would
    // be rewritten or moved into this one. Objects no file owns (programs and the like)
    // are reused; the file's own objects are read again in place.
    using ObjectKey = QPair<const orm::TClassMapping*, rtl::TGUID>;
    QHash<ObjectKey, rtl::TObject*> stored;
    reader.OnObjectsToFind = [&](TCustomJsonDeserializer*, const std::vector<TObjectToFind>& objects) {
        TStopwatch store(finding);
        // The file the server named: its own objects (itself included) are read in
        // place. Any other stored file, even as the text's root, is another file's.
        rtl::TGUID fileID;
        rtl::TGUID::TryParse(download.id, fileID);
        TStoredFileOwners owners(om);
        for (const TObjectToFind& object : objects) {
            const rtl::TGUID guid = rtl::TGUID::FromString(object.objectID);
            const orm::TClassMapping& mapping = om.Mapping().Get(object.objectClass);
            rtl::TObject* found = om.Find(object.objectClass, guid);
            stored.insert({&mapping, guid}, found);
            if (!found) continue;
            for (TIBF_File* owner : owners.FilesOwning(found)) {
                if (owner->ID == fileID) continue;
                const bool unsent = fServices && (fServices->IsFileMarkedAsDone(owner) || fServices->IsFileModified(owner));
                throw EKVEForeignObject(QStringLiteral("its %1 %2 belongs to file %3, which stays on this device%4")
                                            .arg(object.objectClass->Name(), guid.ToStringNoBraces(), FileLabel(owner),
                                                 unsent ? QStringLiteral(" with changes the server has not accepted")
                                                        : QString()),
                                        FAwaitingDownload.contains(owner->ID));
            }
        }
    };
    // Objects the store does not hold yet are made as the read meets them and stored,
    // in that order, once the read has filled them: each row is written once.
    std::vector<rtl::TObject*> created;
    QHash<ObjectKey, rtl::TObject*> made;
    reader.OnFindObject = [&](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString& id, rtl::TObject*& found) {
        TStopwatch store(finding);
        const rtl::TGUID guid = rtl::TGUID::FromString(id);
        const orm::TClassMapping& mapping = om.Mapping().Get(cls);
        found = made.value({&mapping, guid}, nullptr);
        if (found) return;
        const auto known = stored.constFind({&mapping, guid});
        found = known != stored.constEnd() ? *known : om.Find(cls, guid);
        if (found) {
            LogMessage(ltInfo, QStringLiteral("Object is already in DB: ") + cls->Name());
            return;
        }
        found = orm::TMappingExplorer::CreateInstance(cls);
        tx.Adopt(found);
        created.push_back(found);
        made.insert({&mapping, guid}, found);
        om.Explorer().SetIdValue(found, meta::TValue(guid));
    };
    TIBF_File* file = nullptr;
    bool addedToAnchor = false;
    TKOFileState* newState = nullptr;
    try {
        {
            TStopwatch json(reading);
            file = dynamic_cast<TIBF_File*>(
                reader.FromJson(download.document.get(), meta::Registry::Instance().FindClass(typeid(TIBF_File))));
            // The objects hold what they need; the tree goes with the read.
            download.document.reset();
            download.text.clear();
        }
        if (!file) throw EKVESyncError(QStringLiteral("the text holds no project file"));
        if (!replacing.IsEmpty() && file->ID != replacing)
            throw EKVESyncError(QStringLiteral("the text holds file %1, not file %2")
                                    .arg(file->ID.ToStringNoBraces(), replacing.ToStringNoBraces()));
        // Every document text is read as the screens and the rehash will read it: a
        // file stored with one that does not read could not be opened or rehashed.
        std::optional<TUnreadableText> unreadable;
        {
            TStopwatch json(reading);
            unreadable = FindUnreadableText(file, TFileTexts::All);
        }
        if (unreadable) throw EKVESyncError(unreadable->CannotBeRead());
        om.InsertWithIds(created);
        if (anchor && !anchor->TransferFiles()->Contains(file)) {
            anchor->TransferFiles()->Add(file);
            addedToAnchor = true;
        }
        om.SaveOrUpdate(file);
        // Only what the read changed is written: comparing every object the manager
        // holds made each file's transaction cost grow with the files stored before
        // it. The objects the read made were inserted just now as they stand (their
        // rows and list links), so only the ones the store held before are compared,
        // with the file, the anchor whose list takes it, and the settings.
        std::vector<rtl::TObject*> changed;
        {
            const QSet<rtl::TObject*> inserted(created.begin(), created.end());
            for (rtl::TObject* entity : reader.Entities())
                if (!inserted.contains(entity)) changed.push_back(entity);
        }
        changed.push_back(file);
        if (anchor) changed.push_back(anchor);
        TKOSettings* settings = Application() ? Application()->SettingsObject() : nullptr;
        if (settings && !GetFileState(file)) {
            // A new state (not done, not modified) joins the settings row in this
            // transaction and is written with the rest.
            newState = new TKOFileState();
            tx.Adopt(newState);
            newState->SetFileOid(file->ID);
            newState->SetMarkedAsDone(false);
            newState->SetIsNewAndLocal(false);
            settings->FileStates()->Add(newState);
            changed.push_back(settings);
        }
        tx.Commit(changed);
    } catch (const orm::ESQLiteError&) {
        if (addedToAnchor) anchor->TransferFiles()->Remove(file);
        if (newState) RemoveFileState(file->ID);
        tx.Rollback();
        restoreReplaced();
        throw;  // the store itself fails: the job cannot go on
    } catch (const EKVEForeignObject& e) {
        // Nothing was read; the copy this file replaces is back.
        tx.Rollback();
        restoreReplaced();
        if (mayWait && e.ownerAwaited) return TFileStoring::Waiting;
        return refuse(e.Message());
    } catch (const std::exception& e) {
        // The rows are rolled back; objects the read changed in memory are read again.
        if (addedToAnchor) anchor->TransferFiles()->Remove(file);
        if (newState) RemoveFileState(file->ID);
        tx.Rollback();
        const QSet<rtl::TObject*> createdSet(created.begin(), created.end());
        for (rtl::TObject* entity : reader.Entities()) {
            if (createdSet.contains(entity) || !om.IsAttached(entity)) continue;
            try {
                om.Refresh(entity);
            } catch (...) {
            }
        }
        restoreReplaced();
        return refuse(ReadFailure(e, reader.FailedMember(), download.document.get()));
    }
    if (replacedWasCurrent) fServices->SetCurrentFile(nullptr);
    if (download.makeCurrent) fServices->SetCurrentFile(file);
    return TFileStoring::Stored;
}

void TKVESyncThread::NameRefusedFile(const char* stage, const QString& id, const QString& company, const QString& why) {
    // Whether the device holds a copy of the file (kept when this one is refused).
    bool held = false;
    {
        rtl::TGUID fileID;
        auto lock = LockStore();
        held = rtl::TGUID::TryParse(id, fileID) && SyncObjectManager().Find<TIBF_File>(fileID);
    }
    // Named, with the reason, in the job's log and in the screen's, which the user reads
    // and keeps; the screen's line ends with what the user can do. Not asked for again
    // by a later run of the stage.
    FFilesTaken.insert(id.toLower());
    FStageAdvanced = true;
    const QString line = QStringLiteral("file %1 [%2] is not stored: ").arg(id, company) + why;
    SyncLog(Stamped(QStringLiteral("TKVESyncThread.") + QLatin1String(stage) + QStringLiteral(": ") + line));
    QString shown = line;
    while (shown.endsWith(QLatin1Char('.'))) shown.chop(1);
    shown += held ? QStringLiteral(". The copy on this device is kept") : QStringLiteral(". This device has no copy of it");
    shown += QStringLiteral("; the program's operator must correct the file on the server.");
    notStored << shown;
    Progress(shown, true);
}

void TKVESyncThread::TellNotStored(const char* stage, const QString& line) {
    SyncLog(Stamped(QStringLiteral("TKVESyncThread.") + QLatin1String(stage) + QStringLiteral(": ") + line));
    notStored << line;
    Progress(line, true);
}

void TKVESyncThread::TakeDownloadedFile(std::unique_ptr<TDownloadedFile> file, TIBF_UserExtension* anchor,
                                        TWaitingFiles* waiting) {
    switch (StoreDownloadedFile(*file, anchor, waiting != nullptr)) {
    case TFileStoring::Stored:
        FFilesTaken.insert(file->id.toLower());
        FStageAdvanced = true;
        FAwaitingDownload.remove(file->replacing);
        fileIDs << file->id;
        fileStates << QStringLiteral("false");
        fileTypes << file->fileType;
        break;
    case TFileStoring::Waiting:
        SyncLog(Stamped(QStringLiteral("TKVESyncThread.%1: file %2 [%3] names objects of a file this download replaces and "
                                           "waits for its new copy")
                            .arg(QLatin1String(file->stage), file->id, file->company)));
        waiting->files.push_back(std::move(file));
        break;
    case TFileStoring::Skipped: break;
    }
}

void TKVESyncThread::StoreWaitingFiles(TWaitingFiles& waiting, TIBF_UserExtension* anchor) {
    // The copies these files replace are still to be replaced.
    for (const auto& file : waiting.files)
        if (!file->replacing.IsEmpty()) FAwaitingDownload.insert(file->replacing);
    // Again while a pass stores or refuses a file: it may be the copy another waits for.
    bool moved = true;
    while (moved && !waiting.files.empty() && !StopRequested()) {
        moved = false;
        std::vector<std::unique_ptr<TDownloadedFile>> files;
        files.swap(waiting.files);
        for (auto& file : files) {
            const size_t before = waiting.files.size();
            TakeDownloadedFile(std::move(file), anchor, &waiting);
            moved = moved || waiting.files.size() == before;
        }
    }
    // What still waits waits for copies that stay (their new ones were not stored, or
    // they wait for each other): refused.
    std::vector<std::unique_ptr<TDownloadedFile>> files;
    files.swap(waiting.files);
    for (auto& file : files) {
        if (StopRequested()) break;
        TakeDownloadedFile(std::move(file), anchor, nullptr);
    }
    FAwaitingDownload.clear();
}

void TKVESyncThread::DoGetFiles() {
    SyncLog(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVESyncThread.DoGetFiles ---------------> Start "));
    isSuccess = true;
    // A retry keeps what the runs before it stored (and lists them for the activities).
    if (FStageRun == 0) {
        ClearFileLists();
        FFilesTaken.clear();
        FFileFailures.clear();
    }
    TKVEFiles client(tokenObj.get());
    int code = 0;
    bool ok = false;
    {
        TStopwatch network(FTimings.network);
        ok = client.GetAssignedFiles(true, code, errorString);
    }
    if (!ok) {
        isSuccess = false;
        ReplyCannotBeRead("DoGetFiles", kFileListReply);
        Progress(errorString, false);
    }
    SyncLog(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVESyncThread.DoGetFiles (Process the data) ---------------> Start "));
    if (ok) {
        TIBF_UserExtension* anchor = nullptr;
        {
            auto lock = LockStore();
            fServices->ReloadSettings();
            anchor = fServices->CheckAnchorObject();
        }
        const int total = client.fileDescriptors.Count();
        int n = 0;
        TWaitingFiles waiting;
        for (const TKVEModel_FileDescriptor* descriptor : client.fileDescriptors) {
            if (StopRequested()) break;
            ++n;  // passed-over files are counted too
            if (!descriptor || !InWindow(*descriptor, FDaysAfterToday, false)) continue;
            if (FFilesTaken.contains(descriptor->id.toLower())) continue;  // by an earlier run
            if (!DownloadFile(client, *descriptor, anchor, "DoGetFiles", false, true, waiting)) break;
            Progress(rtl::Format(QStringLiteral("(%d of %d) [%s]"),
                                 {n, total, descriptor->clientInfo ? descriptor->clientInfo->company : QString()}),
                     true);
        }
        if (isSuccess && !FStageCutShort) {
            Progress(QStringLiteral("Processing..."), true);
            TStopwatch store(FTimings.store);
            RemoveFilesNoLongerAssigned(client);
            StoreWaitingFiles(waiting, anchor);
            auto lock = LockStore();
            if (IApplicationServices* app = Application()) app->SaveAnchor();
        }
        DropWaitingFiles(waiting);
    }
    SyncLog(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVESyncThread.DoGetFiles (Process the data) ---------------> End "));
    KeepSyncFlag([this](bool value) { SyncStateOf(SettingsOf(fServices)).SetIsFilesDownloaded(value); });
    SyncLog(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVESyncThread.DoGetFiles ---------------> Completed "));
}

bool TKVESyncThread::DownloadFile(TKVEFiles& client, const TKVEModel_FileDescriptor& descriptor,
                                  TIBF_UserExtension* anchor, const char* stage, bool makeCurrent, bool mayGiveUp,
                                  TWaitingFiles& waiting) {
    if (HoldsUnsentWork(fServices, descriptor.id)) {
        SyncLog(Stamped(QStringLiteral("TKVESyncThread.%1: file %2 is not downloaded: this device holds changes of it "
                                       "that the server has not accepted")
                            .arg(QLatin1String(stage), descriptor.id)));
        return true;
    }
    const QString fileType = descriptor.fileInfo ? descriptor.fileInfo->fileType : QString();
    // This file's share of the job's timings, whichever way it ends.
    struct Record {
        TKVESyncTimings& timings;
        const TKVESyncTimings::File before{timings.network, timings.json, timings.store};
        ~Record() {
            timings.files.push_back({timings.network - before.network, timings.json - before.json, timings.store - before.store});
        }
    } record{FTimings};
    int code = 0;
    bool ok = false;
    {
        const auto parsedBefore = client.jsonTime;
        {
            TStopwatch network(FTimings.network);
            ok = client.GetFile(descriptor.id, fileType, code, errorString);
        }
        // The client parses the reply as it takes it.
        const auto parsing = client.jsonTime - parsedBefore;
        FTimings.network -= parsing;
        FTimings.json += parsing;
    }
    if (!ok && code == 200) {
        // It arrived whole and would come the same way again: named as a file that
        // does not read is named, and passed over.
        const QString why = tokenObj->UnreadableReply().isEmpty() ? errorString : tokenObj->UnreadableReply();
        NameRefusedFile(stage, descriptor.id, descriptor.clientInfo ? descriptor.clientInfo->company : QString(),
                        QStringLiteral("the reply with the file cannot be read: ") + why);
        return true;
    }
    if (!ok) {
        // Its transfer broke off, or the server answered an error: the stage is run
        // again (after a new token) as any failed stage is. A file that fails as often
        // as a stage may run is given up on, and the other files go on.
        const int failures = ++FFileFailures[descriptor.id.toLower()];
        if (mayGiveUp && failures > maxRetryCount && !Cancelled()) {
            NameRefusedFile(stage, descriptor.id, descriptor.clientInfo ? descriptor.clientInfo->company : QString(),
                            QStringLiteral("its download failed %1 times, the last time with: %2")
                                .arg(failures)
                                .arg(errorString));
            return true;
        }
        isSuccess = false;
        Progress(errorString, false);
        return false;
    }
    isSuccess = true;
    auto file = std::make_unique<TDownloadedFile>();
    file->id = descriptor.id;
    file->fileType = fileType;
    file->company = descriptor.clientInfo ? descriptor.clientInfo->company : QString();
    file->stage = stage;
    file->makeCurrent = makeCurrent;
    file->text = client.fileTexts.isEmpty() ? QString() : client.fileTexts.takeLast();
    if (!client.fileDocuments.empty()) {
        file->document = std::move(client.fileDocuments.back());
        client.fileDocuments.pop_back();
    }
    // A copy the upload kept for this download is replaced by it.
    if (rtl::TGUID guid; rtl::TGUID::TryParse(descriptor.id, guid) && FAwaitingDownload.contains(guid)) file->replacing = guid;
    TakeDownloadedFile(std::move(file), anchor, &waiting);
    return true;
}

void TKVESyncThread::DropWaitingFiles(TWaitingFiles& waiting) {
    for (const auto& file : waiting.files)
        SyncLog(Stamped(QStringLiteral("TKVESyncThread.%1: file %2 [%3] is not stored: the download ended before the files it "
                                       "waited for were replaced")
                            .arg(QLatin1String(file->stage), file->id, file->company)));
    waiting.files.clear();
}

void TKVESyncThread::RemoveFilesNoLongerAssigned(const TKVEFiles& client) {
    QSet<rtl::TGUID> assigned;
    for (const TKVEModel_FileDescriptor* descriptor : client.fileDescriptors)
        if (rtl::TGUID guid; descriptor && rtl::TGUID::TryParse(descriptor->id, guid)) assigned.insert(guid);
    // The others the server still assigns (passed over by the window, or not
    // readable as sent) stay as they are.
    const QSet<rtl::TGUID> leaving = FAwaitingDownload - assigned;
    FAwaitingDownload.clear();
    if (leaving.isEmpty()) return;
    TStoreTransaction tx(true);
    orm::TObjectManager& om = tx.Manager();
    TIBF_UserExtension* anchor = fServices->CheckAnchorObject();
    IApplicationServices* app = Application();
    for (const rtl::TGUID& id : leaving) {
        TIBF_File* file = om.Find<TIBF_File>(id);
        if (!file || fServices->IsFileMarkedAsDone(file) || fServices->IsFileModified(file)) continue;
        SyncLog(Stamped(QStringLiteral("file %1 is no longer assigned to this device and leaves it").arg(id.ToStringNoBraces())));
        while (TKOFileState* state = RemoveFileState(id))
            if (om.IsAttached(state)) om.Remove(state);
        if (anchor) anchor->TransferFiles()->Remove(file);
        if (app && app->CurrentFile() == file) fServices->SetCurrentFile(nullptr);
        om.Remove(file);
    }
    if (TKOSettings* settings = fServices->Settings()) om.SaveOrUpdate(settings);
    tx.Commit();
}

void TKVESyncThread::DoGetSpecificFile() {
    if (fileIDs.size() != 1) {
        isSuccess = false;
        errorString = QStringLiteral("Missing fileid during GetSpecificFile");
        Progress(errorString, false);
        return;
    }
    const QString wanted = fileIDs.first();
    isSuccess = true;
    ClearFileLists();
    TKVEFiles client(tokenObj.get());
    int code = 0;
    bool ok = false;
    {
        TStopwatch network(FTimings.network);
        ok = client.GetAssignedFiles(true, code, errorString);
    }
    if (!ok) {
        isSuccess = false;
        ReplyCannotBeRead("DoGetSpecificFile", kFileListReply);
        Progress(errorString, false);
    } else {
        TIBF_UserExtension* anchor = nullptr;
        {
            auto lock = LockStore();
            fServices->ReloadSettings();
            anchor = fServices->CheckAnchorObject();
        }
        TWaitingFiles waiting;
        for (const TKVEModel_FileDescriptor* descriptor : client.fileDescriptors) {
            if (StopRequested()) break;
            if (!descriptor || !InWindow(*descriptor, FDaysAfterToday, true)) continue;
            if (descriptor->id.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            if (!DownloadFile(client, *descriptor, anchor, "DoGetSpecificFile", true, false, waiting)) break;
        }
        if (isSuccess && !FStageCutShort) {
            TStopwatch store(FTimings.store);
            RemoveFilesNoLongerAssigned(client);
            StoreWaitingFiles(waiting, anchor);
            auto lock = LockStore();
            if (IApplicationServices* app = Application()) app->SaveAnchor();
        }
        DropWaitingFiles(waiting);
    }
    KeepSyncFlag([this](bool value) { SyncStateOf(SettingsOf(fServices)).SetIsFilesDownloaded(value); });
}

// ---- photos and logos ---------------------------------------------------------------------

void TKVESyncThread::DoGetPhotos() {
    isSuccess = true;
    QStringList names;
    QStringList pages;
    {
        auto lock = LockStore();
        for (TIBF_File* file : SyncObjectManager().FindAll<TIBF_File>())
            if (file->FileState() != TEnumFileState::Done) AddPhotoNamesOf(file, names, &pages);
    }
    const QString folder = GetPhotoFolder();
    for (int i = int(names.size()) - 1; i >= 0; --i)
        if (QFileInfo(rtl::PathCombine(folder, names[i])).isFile()) names.removeAt(i);
    const QSet<QString> pageNames(pages.cbegin(), pages.cend());
    TKVEPhotos client(tokenObj.get());
    client.maxPhotoBytes = maxPhotoBytes;
    for (int p = 0; p < names.size(); ++p) {
        if (StopRequested()) break;
        QByteArray bytes;
        bool ok = false;
        {
            TStopwatch network(FTimings.network);
            ok = client.GetPhoto(QStringLiteral("portal://") + names[p], 0, errorString, bytes,
                                 pageNames.contains(names[p]) ? TKVEPhotoKind::DocumentPage : TKVEPhotoKind::Photo);
        }
        // Only what its name says is written: a reply that does not read, too large a
        // photo or bytes of another kind are told with their cause.
        const QString problem = ok ? PhotoBytesProblem(names[p], bytes) : errorString;
        QString message;
        if (ok && problem.isEmpty()) {
            WriteWhole(TPhotosEncodeDecode::PhotoFilePath(names[p]), bytes);
            message = rtl::Format(QStringLiteral("(%d of %d)"), {p + 1, int(names.size())});
        } else if (problem.isEmpty()) {
            message = rtl::Format(QStringLiteral("Skipping (%d of %d) not found in Cloud! [%s]"), {p + 1, int(names.size()), names[p]});
        } else {
            message = rtl::Format(QStringLiteral("Skipping (%d of %d) [%s]: "), {p + 1, int(names.size()), names[p]}) + problem;
        }
        Progress(message, true);
        LogMessage(ltInfo, QStringLiteral("TKVESyncThread.DoGetPhotos: ") + message);
    }
    KeepSyncFlag([this](bool value) { SyncStateOf(SettingsOf(fServices)).SetIsPhotosDownloaded(value); });
}

void TKVESyncThread::DoGetLogos() {
    isSuccess = true;
    QStringList names;
    {
        auto lock = LockStore();
        TLogoHelper logos(&SyncObjectManager());
        try {
            logos.Initialize();
            names = logos.IntegrateProgramAndFileLogos();
        } catch (const rtl::Exception& e) {
            LogMessage(ltInfo, QStringLiteral("TKVESyncThread.DoGetLogos: the logo associations cannot be read: ") + e.Message());
        }
    }
    if (!names.isEmpty()) {
        TKVEPhotos client(tokenObj.get());
        client.maxPhotoBytes = maxPhotoBytes;
        for (const QString& name : names) {
            if (StopRequested()) break;
            if (!rtl::IsSafeFileName(name)) continue;
            QByteArray bytes;
            QString error;
            bool ok = false;
            {
                TStopwatch network(FTimings.network);
                ok = client.GetPhoto(QStringLiteral("portal://") + name, 0, error, bytes, TKVEPhotoKind::Logo);
            }
            if (!ok && error.isEmpty()) continue;  // a missing logo is passed over
            const QString problem = ok ? PhotoBytesProblem(name, bytes) : error;
            if (problem.isEmpty()) {
                WriteWhole(rtl::PathCombine(GetLogosFolder(), name), bytes);
                continue;
            }
            const QString message = QStringLiteral("Logo [%1] is not stored: %2").arg(name, problem);
            Progress(message, true);
            LogMessage(ltInfo, QStringLiteral("TKVESyncThread.DoGetLogos: ") + message);
        }
        auto lock = LockStore();
        try {
            TLogoHelper(&SyncObjectManager()).Initialize();
        } catch (const rtl::Exception& e) {
            LogMessage(ltInfo, QStringLiteral("TKVESyncThread.DoGetLogos: the logo associations cannot be read: ") + e.Message());
        }
    }
    KeepSyncFlag([this](bool value) { SyncStateOf(SettingsOf(fServices)).SetIsLogosDownloaded(value); });
}

// ---- activities and the token's end ---------------------------------------------------------

void TKVESyncThread::DoPostDownloadActivities() {
    isSuccess = true;
    TKVEFileActivities client(tokenObj.get());
    for (int i = 0; i < fileIDs.size(); ++i) {
        if (StopRequested()) break;
        if (fileStates.value(i).isEmpty()) continue;
        bool ok = false;
        {
            TStopwatch network(FTimings.network);
            ok = client.PutActivity(fileIDs[i], fileTypes.value(i), 0, 0, errorString);
        }
        if (!ok) {
            isSuccess = false;
            Progress(errorString, false);
            break;
        }
    }
}

void TKVESyncThread::DoDisConnect() {
    TStopwatch network(FTimings.network);
    isSuccess = tokenObj->DeleteToken();
    FTokenDeleted = isSuccess;
}
