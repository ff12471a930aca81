/*
 * Writes catalogue files in CSV form under a documents folder and steers the application's
 * catalogue lookup through loading them. One writer turns given rows into a search index plus one
 * file per class holding the full items; the other generates an index of any size without class
 * files. Both clear the folder first, so nothing of an earlier catalogue remains. The files must
 * be in place before LoadCatalogue starts the load and waits for it.
 */
#include "tests/screens/items/support/CatalogueFixture.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "casefile/AreaItemLookup.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/StrUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <map>

namespace itemlisttest {

namespace {

QString CsvFolder(const QString& documentsFolder) { return documentsFolder + QStringLiteral("/TAVO/CSV"); }

// Replaces the whole file. If it can't be opened, nothing is written and nothing is reported.
void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(text);
}

const char* Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

// The number is padded to twelve decimal digits, so 3 gives
// {CA7A1000-0000-4000-8000-000000000003}. Tests can thus work out a row's identifier from its
// place in the catalogue.
QString CatalogueID(int n) { return QStringLiteral("{CA7A1000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// A row's place, counted from 1, decides its identifier, hash and costs: the third row gets hash
// C-3, material cost 30 and labor cost 15.
void WriteCatalogue(const QString& documentsFolder, const std::vector<CatalogueRow>& rows) {
    const QString folder = CsvFolder(documentsFolder);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Collects the item lines by class, so that each class file is written once, after the loop.
    std::map<QString, QByteArray> classFiles;
    QByteArray index;
    int n = 0;
    for (const CatalogueRow& row : rows) {
        const QString id = CatalogueID(++n);
        // Columns: search text, class, identifier, control, caption, hash, recommended,
        // filter value, all funding sources, both, generic.
        index += QStringLiteral("\"%1\",%2,%3,false,\"%1\",C-%4,%5,,%6,%7,%8\r\n")
                     .arg(row.caption, row.classIdentifier, id)
                     .arg(n)
                     .arg(QLatin1String(Bool(row.recommended)), QLatin1String(Bool(row.allFundingSources)),
                          QLatin1String(Bool(row.both)), QLatin1String(Bool(row.mustBeChanged)))
                     .toUtf8();
        TIBF_AreaItem item;
        // The same identifier goes into the index line and the item, which ties the two files
        // together.
        item.ID = rtl::TGUID::FromString(id);
        item.SetName(row.caption);
        item.SetClassIdentifier(row.classIdentifier);
        item.SetMustBeChanged(row.mustBeChanged);
        item.SetMaterialCost(10.0 * n);
        item.SetLaborCost(5.0 * n);
        // The serializer gives Base64, while the class file holds the decoded text.
        const QString json = QString::fromUtf8(rtl::DecodeBase64(SerializeAreaItemToBase64(&item)));
        classFiles[row.classIdentifier] += (id + QStringLiteral(",x,y,z,\"") + row.caption + QStringLiteral("\",\"") +
                                            json + QStringLiteral("\"\r\n"))
                                               .toUtf8();
    }
    WriteText(folder + QStringLiteral("/searchIndex.csv"), index);
    for (const auto& [cls, text] : classFiles) WriteText(folder + QLatin1Char('/') + cls + QStringLiteral(".csv"), text);
}

// The order matters, because WriteCatalogue numbers the rows: "LED troffer 2x4" is fifth, so its
// costs are 50 and 25. A row put in the middle shifts the identifiers and costs of those after it.
std::vector<CatalogueRow> SmallCatalogue() {
    return {
        {QStringLiteral("T8 fluorescent tube 4ft"), QStringLiteral("Lamp")},
        {QStringLiteral("Incandescent bulb 60W"), QStringLiteral("Lamp")},
        {QStringLiteral("Lamp (generic)"), QStringLiteral("Lamp"), false, false, true},
        {QStringLiteral("LED lamp kit 4ft"), QStringLiteral("Lamp"), true},
        {QStringLiteral("LED troffer 2x4"), QStringLiteral("Fixture"), false, true},
        {QStringLiteral("Fluorescent troffer 2x4"), QStringLiteral("Fixture")},
        {QStringLiteral("Programmable thermostat"), QStringLiteral("Thermostat"), true},
        {QStringLiteral("Manual thermostat"), QStringLiteral("Thermostat")},
    };
}

void WriteGeneratedCatalogue(const QString& documentsFolder, int rows) {
    static const char* const makers[] = {"Acme", "Borealis", "Cygnus", "Delta", "Everbright",
                                         "Fulcrum", "Granite", "Helios", "Ionic", "Juniper"};
    static const char* const kinds[] = {"LED", "CFL", "T8", "T5", "Halogen", "Incandescent", "Boiler",
                                        "Furnace", "Heat pump", "Chiller", "Fan", "Pump", "Motor",
                                        "Refrigerator", "Freezer", "Water heater", "Thermostat", "Window"};
    static const char* const forms[] = {"tube", "bulb", "panel", "fixture", "high bay", "troffer",
                                        "wall pack", "exit sign", "downlight", "strip"};
    static const char* const sizes[] = {"2ft", "4ft", "8ft", "15W", "32W", "60W", "100W", "1HP", "5HP", "80 gal"};
    // The fixed seed makes runs of the same build write the same rows. Adding or removing a draw
    // changes the values that follow.
    uint32_t state = 12345;
    const auto next = [&state](uint32_t n) {
        // The unsigned product wraps at 32 bits on purpose. The lowest eight bits are dropped
        // because they repeat soonest in a generator of this kind.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    const QString folder = CsvFolder(documentsFolder);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QByteArray text;
    // A rough size per row, there only to spare regrowth; longer rows still fit.
    text.reserve(rows * 160);
    for (int i = 0; i < rows; ++i) {
        const QString words = QStringLiteral("%1 %2 %3 %4 model %5%6")
                                  .arg(QLatin1String(makers[next(10)]), QLatin1String(kinds[next(18)]),
                                       QLatin1String(forms[next(10)]), QLatin1String(sizes[next(10)]))
                                  .arg(QLatin1Char(char('A' + next(26))))
                                  .arg(next(100000));
        // One draw decides both flags, so no row is recommended and both at once. About six rows
        // in ten have neither.
        const uint32_t kind = next(10);  // 0-5 existing, 6-7 both, 8-9 recommended
        // The row number in hexadecimal keeps identifiers unique: row 255 begins {000000ff. Rows
        // 0, 7, 14 and so on are marked for all funding sources.
        text += QStringLiteral("\"%1\",Class%2,{%3-0000-4000-8000-000000000000},false,\"%1\",%4,%5,,%6,%7,false\r\n")
                    .arg(words)
                    .arg(next(40), 2, 10, QLatin1Char('0'))
                    .arg(i, 8, 16, QLatin1Char('0'))
                    .arg(QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')))
                    .arg(QLatin1String(kind >= 8 ? "true" : "false"), QLatin1String(i % 7 == 0 ? "true" : "false"),
                         QLatin1String(kind == 6 || kind == 7 ? "true" : "false"))
                    .toUtf8();
    }
    WriteText(folder + QStringLiteral("/searchIndex.csv"), text);
}

// Gives null when the application's lookup is not the kind that wraps a catalogue, so callers
// check before use.
TAreaItemLookup* Catalogue(TKOApplication& application) {
    auto* lookup = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup());
    return lookup ? &lookup->Catalogue() : nullptr;
}

// Returns false when there is no catalogue or the time runs out; in the latter case the load is
// not stopped.
bool LoadCatalogue(TKOApplication& application, int timeoutMs) {
    TAreaItemLookup* catalogue = Catalogue(application);
    if (!catalogue) return false;
    catalogue->Initialize();
    QElapsedTimer waited;
    waited.start();
    // The load's completion runs on the main thread.
    while (catalogue->IsThreadRunning() || !catalogue->IsListAvailable()) {
        // Checked before every pump, so a load that never completes can't hang the test.
        if (waited.elapsed() > timeoutMs) return false;
        // Without this call the completion would never run and the list would stay unavailable,
        // even with the thread finished.
        rtl::MainThread::CheckSynchronize(1);
    }
    return true;
}

void MakeCatalogueUnavailable(TKOApplication& application) {
    TAreaItemLookup* catalogue = Catalogue(application);
    if (!catalogue) return;
    // A new load drops the rows at once; stopped, it offers none until the next load.
    catalogue->Initialize();
    // The main thread isn't pumped between the two calls, which leaves the new load's completion
    // no turn to bring the rows back.
    catalogue->TerminateThread();
}

}  // namespace itemlisttest
