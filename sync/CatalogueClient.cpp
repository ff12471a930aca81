#include "sync/CatalogueClient.h"

#include "model/ApplicationFolders.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/Files.h"
#include "sync/ServerConnection.h"

#include <QDir>
#include <QSaveFile>

bool TKVEAreaItems::AreaItemsForUserAsZIP(int /*responseCode*/, QString& errorString) {
    errorString.clear();
    bool result = false;
    try {
        const net::RestResponse& reply = fSession->Execute(fSession->NewGetRequest(QStringLiteral("AreaItems/AreaItemsForUserAsZIP")));
        if (reply.status == 200) {
            const QString zipPath = rtl::PathCombine(GetAppDataFolder(), QStringLiteral("csv.zip"));
            QSaveFile file(zipPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(reply.raw) != reply.raw.size() || !file.commit())
                throw rtl::EInOutError(QStringLiteral("Cannot write csv.zip: ") + file.errorString());
            net::ZipArchive archive(zipPath);
            QDir(GetCSVFolder()).removeRecursively();
            archive.ExtractAll(GetCSVFolder(), fExtractLimits);
            result = true;
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (...) {
        errorString = fSession->CriticalText();
    }
    return result;
}

bool TKVEAreaItems::GetAreaItemsSearchAndPage(const QString& classIdentifier, int startIndex, int itemCount,
                                              int& objectCount, int /*responseCode*/, QString& errorString) {
    errorString.clear();
    objectCount = 0;
    fSearchItems = nullptr;
    fSearchReply.reset();
    bool result = false;
    try {
        net::RestRequest request = fSession->NewGetRequest(QStringLiteral("AreaItems/AreaItemSearchAndPage"));
        request.query.append({QStringLiteral("classIdentifier"), classIdentifier});
        request.query.append({QStringLiteral("startIndex"), QString::number(startIndex)});
        request.query.append({QStringLiteral("itemCount"), QString::number(itemCount)});
        const net::RestResponse& reply = fSession->Execute(request);
        if (reply.status == 200) {
            std::unique_ptr<json::Node> value = fSession->ParseResponse();
            if (value && value->IsObject()) {
                if (json::Node* items = value->AsObject()->Find(u"items"); items && items->IsArray()) {
                    fSearchItems = items->AsArray();
                    objectCount = fSearchItems->Count();
                }
                fSearchReply = std::move(value);
                result = true;
            }
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (...) {
        errorString = fSession->CriticalText();
    }
    return result;
}

bool TKVEAreaItems::GetAreaItemsCounts(int /*responseCode*/, QString& errorString) {
    areaItemCounts.Clear();
    int status = 0;
    return KVEGetArray(*fSession, fSession->NewGetRequest(QStringLiteral("AreaItems/AllAreaItemCounts")), status, errorString,
                       [this](const json::Node& element) {
                           areaItemCounts.Add(json::JsonToObject<TKVEModel_AreaItemTypeDescriptorWithCount>(element).release());
                       });
}

bool TKVEAreaItems::GetAreaItemListHash(const QString& classIdentifier, int /*responseCode*/, QString& errorString,
                                        QString& listHash) {
    errorString.clear();
    listHash.clear();
    bool result = false;
    try {
        net::RestRequest request = fSession->NewGetRequest(QStringLiteral("AreaItems/ListHash"));
        request.query.append({QStringLiteral("classIdentifier"), classIdentifier});
        const net::RestResponse& reply = fSession->Execute(request);
        if (reply.status == 200) {
            const std::unique_ptr<json::Node> value = fSession->ParseResponse();
            if (value && value->IsObject()) {
                listHash = json::JsonToObject<TKVEModel_HashID>(*value)->hash;
                result = true;
            }
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (...) {
        errorString = fSession->CriticalText();
    }
    return result;
}
