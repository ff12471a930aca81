#pragma once
// Read-only look-ups over the funding sources of a project file's program: the
// price rows of a catalogue item, names and positions of the sources, the
// catalogue items a set of sources covers and a source's default incentive. No
// eligibility, budget or cap checks: callers apply what they read.
//
// A source is addressed by its position in fundingSources (from 0) or by its
// name; names compare exactly and the first source with a name wins.

#include "platform/rtl/Guid.h"
#include "documents/MeasuresAndProposals.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TIBF_File;

// The application object's cache of the programs' parsed funding sources. The
// application services hand it out (ProgramFundingSourcesCache(),
// model/ApplicationServices.h).
class IProgramFundingSourcesCache {
public:
    virtual ~IProgramFundingSourcesCache() = default;
    // The funding sources of the program with that identifier, owned by the cache;
    // null when the cache holds none for it.
    virtual TFundingSources* FindProgramFundingSources(const rtl::TGUID& programID) const = 0;
};

// The funding sources of a program's FundingSources text (not empty, not "null"),
// as the download stores them: written from the server's model, whose
// materialTaxPercentage is a text ("6.25", or "" when the server set none), while
// this model holds a number. A number, a number written as text and an empty text
// (0) are all read; any other value raises json::EConversionError naming the member,
// text that is not JSON json::EJsonParseError.
std::unique_ptr<TFundingSources> ReadFundingSources(const QString& text);

// One price row found for a catalogue item: the name of its source and the row,
// which stays owned by the source.
struct TFundingSourceCostEntry {
    QString name;
    FundingSourceCost* costItem = nullptr;
};

class TFundingSourceHelper {
public:
    // Bound to nothing: every look-up answers as for an empty set.
    TFundingSourceHelper() = default;
    TFundingSourceHelper(const TFundingSourceHelper&) = delete;
    TFundingSourceHelper& operator=(const TFundingSourceHelper&) = delete;

    // Binds to the funding sources of the file's program, borrowed from the
    // application object's cache: only when the file has a program whose
    // FundingSources text is not empty and the cache holds them; otherwise an
    // empty set. A null file is allowed.
    void SetFile(TIBF_File* theFile);

    // For each source in order and each of its rows in order whose catalogItemID
    // equals `catalogId` exactly: the source's name and the row.
    std::vector<TFundingSourceCostEntry> GetCostItemsForCatalogID(const QString& catalogId) const;
    // The last row of the source at that position whose catalogItemID equals
    // `catalogId` exactly; null for a position out of range or no such row.
    FundingSourceCost* GetCostItemsForCatalogIDAndFundingSource(const QString& catalogId,
                                                                int fundingSourceIndex) const;
    // The position of the first source of each name of the comma text, in the
    // order of the names; names without a source are skipped.
    QList<int> GetIndexesFromIDs(const QString& ids) const;
    // The catalogItemID of every row of the sources at those positions (positions
    // out of range are skipped), sorted and each once, both ignoring letter case.
    QStringList GetListOfContainedItems(const QList<int>& fundingSourceIndexes) const;
    // The defaultIncentivePercentage of the first source with exactly that name; 0
    // when there is none.
    double GetFundingSourceDefaultIncentive(const QString& fundingSourceName) const;
    // The names of all sources in order as comma text (names with blanks, commas,
    // quotes or control characters quoted), as GetIndexesFromIDs reads it.
    QString GetFundingSourceNamesAsCommaString() const;

    // The bound sources: borrowed from the cache or owned by the helper; null
    // before SetFile.
    TFundingSources* fundingSources() const { return FFundingSources; }

private:
    const FundingSource* SourceAt(int index) const;

    TFundingSources* FFundingSources = nullptr;
    std::unique_ptr<TFundingSources> FOwnedFundingSources;
};
