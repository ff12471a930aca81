#pragma once
// TKVEAreaItems: the client of the area-item catalogue. Its main request downloads
// the catalogue archive, keeps it as "csv.zip" in the application data folder and
// unpacks it into a fresh catalogue folder (TAVO/CSV). An archive with an entry that
// would leave the folder, a name holding a NUL, a link, or an entry that inflates
// beyond the limits is refused as a whole, and so is one that does not hold exactly
// one search index (searchIndex.csv) that is not empty, reads, and has a line the
// search lists: the download fails with the refusal's text and the catalogue in use
// stays. The paging and check requests are offered for catalogue checks. The
// responseCode parameters are inputs these methods do not write: callers learn the
// outcome from the result and errorString.

#include "platform/json/Json.h"
#include "platform/meta/Collections.h"
#include "platform/net/ZipArchive.h"
#include "sync/CatalogueCounts.h"

#include <QString>
#include <memory>

class TKVEToken;

class TKVEAreaItems {
public:
    explicit TKVEAreaItems(TKVEToken* session) : fSession(session) {}

    // GET "AreaItems/AreaItemsForUserAsZIP". On 200 the archive is saved and opened,
    // unpacked into a folder beside the catalogue folder (TAVO/CSV.new) and then
    // swapped in for it as a whole; any failure (a damaged archive, a refused entry,
    // no usable search index, a full disk) leaves the catalogue folder as it was,
    // with the "CRITICAL" text of the failure ("... Zip entry refused: <name>
    // (<reason>)", "... The catalogue archive holds no searchIndex.csv"). An archive
    // that cannot be opened, has a refused entry or no usable search index also
    // leaves that reason in the session's UnreadableReply(). What an earlier
    // download cut short by the end of the process left beside the folder is
    // cleared first.
    bool AreaItemsForUserAsZIP(int responseCode, QString& errorString);
    // GET "AreaItems/AreaItemSearchAndPage": keeps the reply's "items" array
    // (SearchItems) and its length in objectCount; a reply object without the array
    // keeps nothing, objectCount 0, and still succeeds.
    bool GetAreaItemsSearchAndPage(const QString& classIdentifier, int startIndex, int itemCount, int& objectCount,
                                   int responseCode, QString& errorString);
    // GET "AreaItems/AllAreaItemCounts": the item counts per type.
    bool GetAreaItemsCounts(int responseCode, QString& errorString);
    // GET "AreaItems/ListHash" with "classIdentifier": the list's "hash".
    bool GetAreaItemListHash(const QString& classIdentifier, int responseCode, QString& errorString, QString& listHash);

    // The items of the last search (part of its reply), or null.
    const json::Array* SearchItems() const { return fSearchItems; }
    meta::TObjectList<TKVEModel_AreaItemTypeDescriptorWithCount> areaItemCounts;

    // The limits on what the archive may inflate to; CatalogueLimits() unless set.
    void SetExtractLimits(const net::ZipLimits& limits) { fExtractLimits = limits; }
    // What a catalogue needs: no file beyond the size its readers take
    // (kCatalogueFileSizeLimit), all files together not beyond kCatalogueSizeLimit.
    static net::ZipLimits CatalogueLimits();
    static constexpr qint64 kCatalogueSizeLimit = qint64(1) << 30;

private:
    void ReplaceCatalogueFolder(net::ZipArchive& archive);

    TKVEToken* fSession;
    std::unique_ptr<json::Node> fSearchReply;
    const json::Array* fSearchItems = nullptr;
    net::ZipLimits fExtractLimits = CatalogueLimits();
};
