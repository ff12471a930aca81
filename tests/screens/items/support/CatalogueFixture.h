#pragma once
// The area-item catalogue of the item list tests and benchmark: catalogue files written
// into a documents folder as the synchronisation leaves them (TAVO/CSV: one
// <class>.csv per class with each item's object-graph JSON, and the search index
// searchIndex.csv), loaded by the application's real catalogue search
// (TAreaItemLookup behind the application object's TCatalogueLookup). The state "not
// yet available" is reached by starting a load and stopping it (the search then raises
// its message until it loads again); tests/app/support/FakeAreaItemLookup.h holds a load open
// instead. No test framework here: the benchmark compiles it too.

#include <QString>
#include <vector>

class TAreaItemLookup;
class TKOApplication;

namespace itemlisttest {

// One catalogue item.
struct CatalogueRow {
    QString caption;
    QString classIdentifier;
    bool recommended = false;  // offered for recommendations only
    bool both = false;         // offered as existing and recommended item
    bool mustBeChanged = false;
    bool allFundingSources = true;
};

// The identifier of the n-th row (from 1): "{CA7A1000-0000-4000-8000-00000000000n}".
QString CatalogueID(int n);

// Writes the class files and the search index of `rows` (in that order) into the
// catalogue folder of `documentsFolder`, replacing what was there.
void WriteCatalogue(const QString& documentsFolder, const std::vector<CatalogueRow>& rows);
// The small catalogue of the tests: eight items in three classes (Lamp, Fixture,
// Thermostat), existing, recommended and both, one generic.
std::vector<CatalogueRow> SmallCatalogue();
// A search index of `rows` generated rows (40 classes, the three kinds of rows, words
// of makers, kinds, forms and sizes), without class files: the benchmarks' catalogue.
void WriteGeneratedCatalogue(const QString& documentsFolder, int rows);

// The application's catalogue search (null when the application holds another lookup).
TAreaItemLookup* Catalogue(TKOApplication& application);
// Starts the load of the catalogue and runs the main thread's queue until it has
// completed; false after `timeoutMs`.
bool LoadCatalogue(TKOApplication& application, int timeoutMs = 20000);
// Starts a load and stops it: the catalogue is not available until it loads again
// (LoadCatalogue).
void MakeCatalogueUnavailable(TKOApplication& application);

}  // namespace itemlisttest
