#include "sync/CatalogueClient.h"

#include "casefile/AreaItemLookup.h"
#include "model/ApplicationFolders.h"
#include "model/programlibrary/CatalogueFiles.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/Files.h"
#include "sync/ServerConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Beside the catalogue folder: the new catalogue while it is unpacked, and the old
// one while the two are swapped.
QString SiblingFolder(const QString& folder, const char* suffix) { return folder + QLatin1String(suffix); }

QString CatalogueFolder() { return rtl::PathCombine(GetAppDataFolder(), QStringLiteral("CSV")); }

// Mends what a process ended during an earlier download left: a swap cut short
// between its two renames puts the old catalogue back, and a catalogue half
// unpacked, or one swapped out and not yet removed, goes.
void MendCatalogueFolder(const QString& folder) {
    const QString fresh = SiblingFolder(folder, ".new");
    const QString old = SiblingFolder(folder, ".old");
    if (!QDir(folder).exists() && QDir(old).exists() && !QDir().rename(old, folder))
        throw rtl::EInOutError(QStringLiteral("Cannot restore the catalogue folder"));
    for (const QString& leftover : {fresh, old}) {
        const QFileInfo info(leftover);
        const bool removed = info.isDir() ? QDir(leftover).removeRecursively() : (!info.exists() || QFile::remove(leftover));
        if (!removed) throw rtl::EInOutError(QStringLiteral("Cannot remove %1").arg(info.fileName()));
    }
}

// The catalogue archive does not read, or holds no usable catalogue: what the server
// sent, which a second request would bring again.
class EKVECatalogueError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EKVECatalogueError"); }
};

const QString kSearchIndexName = QStringLiteral("searchIndex.csv");

// The unpacked catalogue's search index is the one the search reads: the archive
// held it exactly once (`written` counts each entry written, so a second entry of the
// name shows twice), it is not empty, it reads, and at least one of its lines is a
// row the search lists. Raises EKVECatalogueError saying what is wrong otherwise.
void CheckSearchIndex(const QString& folder, const QStringList& written) {
    const qsizetype count = written.count(kSearchIndexName);
    if (count == 0) throw EKVECatalogueError(QStringLiteral("The catalogue archive holds no searchIndex.csv"));
    if (count > 1)
        throw EKVECatalogueError(QStringLiteral("The catalogue archive holds searchIndex.csv %1 times, not once").arg(count));
    const QString path = rtl::PathCombine(folder, kSearchIndexName);
    if (QFileInfo(path).size() == 0) throw EKVECatalogueError(QStringLiteral("The catalogue archive's searchIndex.csv is empty"));
    QString text;
    try {
        text = ReadCatalogueFile(path, kCatalogueFileSizeLimit);
    } catch (const rtl::Exception& e) {
        throw EKVECatalogueError(QStringLiteral("The catalogue archive's searchIndex.csv cannot be read: ") + e.Message());
    }
    TBOSearchItem item;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        TSearchIndexKind kind = TSearchIndexKind::NotListed;
        QString problem;
        if (ReadSearchIndexLine(line.toString(), item, kind, problem) && kind != TSearchIndexKind::NotListed) return;
    }
    throw EKVECatalogueError(QStringLiteral("The catalogue archive's searchIndex.csv holds no line the search can read"));
}

}  // namespace

net::ZipLimits TKVEAreaItems::CatalogueLimits() { return {kCatalogueFileSizeLimit, kCatalogueSizeLimit}; }

void TKVEAreaItems::ReplaceCatalogueFolder(net::ZipArchive& archive) {
    const QString folder = CatalogueFolder();
    const QString fresh = SiblingFolder(folder, ".new");
    const QString old = SiblingFolder(folder, ".old");
    net::ZipExtraction extraction;
    try {
        extraction = archive.ExtractAll(fresh, fExtractLimits);
    } catch (...) {
        QDir(fresh).removeRecursively();  // the catalogue in use stays as it was
        throw;
    }
    // An archive with a refused entry is not the catalogue the server meant to send:
    // the one in use stays, and the first refusal says why.
    if (!extraction.refusals.isEmpty()) {
        QDir(fresh).removeRecursively();
        throw EKVECatalogueError(extraction.refusals.first());
    }
    // Nor is one without the search index the search reads.
    try {
        CheckSearchIndex(fresh, extraction.written);
    } catch (...) {
        QDir(fresh).removeRecursively();
        throw;
    }
    if (QDir(folder).exists() && !QDir().rename(folder, old)) {
        QDir(fresh).removeRecursively();
        throw rtl::EInOutError(QStringLiteral("Cannot replace the catalogue folder"));
    }
    if (!QDir().rename(fresh, folder)) {
        QDir().rename(old, folder);
        QDir(fresh).removeRecursively();
        throw rtl::EInOutError(QStringLiteral("Cannot replace the catalogue folder"));
    }
    QDir(old).removeRecursively();
}

bool TKVEAreaItems::AreaItemsForUserAsZIP(int /*responseCode*/, QString& errorString) {
    errorString.clear();
    bool result = false;
    try {
        MendCatalogueFolder(CatalogueFolder());
        const net::RestResponse& reply = fSession->Execute(fSession->NewGetRequest(QStringLiteral("AreaItems/AreaItemsForUserAsZIP")));
        if (reply.status == 200) {
            const QString zipPath = rtl::PathCombine(GetAppDataFolder(), QStringLiteral("csv.zip"));
            QSaveFile file(zipPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(reply.raw) != reply.raw.size() || !file.commit())
                throw rtl::EInOutError(QStringLiteral("Cannot write csv.zip: ") + file.errorString());
            std::unique_ptr<net::ZipArchive> archive;
            try {
                archive = std::make_unique<net::ZipArchive>(zipPath);
            } catch (const net::EZipError& e) {
                throw EKVECatalogueError(e.Message());
            }
            ReplaceCatalogueFolder(*archive);
            result = true;
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (const EKVECatalogueError& e) {
        errorString = fSession->CriticalText();
        fSession->SetUnreadableReply(e.Message());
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
