/*
 * Turns the JSON texts stored with each program into parsed objects and indexed tables, held in
 * four maps keyed by the program's identifier. Load empties the maps and passes each program to
 * LoadProgram, which runs one loader per document and logs what a loader throws. A loader stores
 * its result only after the text has been parsed, so a text that cannot be parsed adds no entry.
 * Zipped texts go through UnzipText under the size cap given to the constructor. The Find methods
 * lend pointers into the maps and return null for a program without an entry.
 */
#include "app/ProgramCaches.h"

#include "model/ProgramLibrary.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/net/Zlib.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProgramLookupTables.h"
#include "engine/proposal/FundingSources.h"

namespace {

// The comparison is exact: a text with other case or surrounding blanks counts as a document and
// goes on to the parser.
const QString kNull = QStringLiteral("null");

// A document text worth reading: a value that is neither empty nor exactly "null".
bool HasDocument(const rtl::Nullable<QString>& text) {
    return text.HasValue() && !text.Value().isEmpty() && text.Value() != kNull;
}

using rtl::MessageOf;

template <class T>
std::unique_ptr<T> Parse(const QString& text) {
    std::unique_ptr<T> document = json::JsonToObject<T>(QStringView(text));
    // A null result becomes an exception, so callers can use the pointer unchecked and the failure
    // reaches the log in LoadProgram.
    if (!document) throw rtl::EConvertError(QStringLiteral("The text holds no document"));
    return document;
}

}  // namespace

TProgramCaches::TProgramCaches(qint64 maxInflatedSize) : FMaxInflatedSize(maxInflatedSize) {}
// Defined here because destroying the maps' unique_ptr values needs the complete types.
TProgramCaches::~TProgramCaches() = default;

void TProgramCaches::Clear() {
    FMeasures.clear();
    FFundingSources.clear();
    FReports.clear();
    FLookupTables.clear();
}

void TProgramCaches::Load(orm::TObjectManager& manager) {
    // Clearing comes first so that programs no longer in the store leave no entries behind. If
    // listing the programs then throws, the caches stay empty.
    Clear();
    for (TIBF_Program* program : manager.FindAll<TIBF_Program>())
        if (program) LoadProgram(*program);
}

void TProgramCaches::LoadProgram(const TIBF_Program& program) {
    const rtl::TGUID id = program.ID;
    // Each document under its own guard: one that cannot be read leaves the others.
    const auto guarded = [&](void (TProgramCaches::*load)(const TIBF_Program&, const rtl::TGUID&)) {
        try {
            (this->*load)(program, id);
        } catch (const std::exception& e) {
            LogFormat(ltInfo, QStringLiteral("Failed to parse program data for %s: %s"), {id.ToString(), MessageOf(e)});
        }
    };
    guarded(&TProgramCaches::LoadMeasures);
    guarded(&TProgramCaches::LoadFundingSources);
    guarded(&TProgramCaches::LoadReports);
    // Lookup tables have their own handler only because their log text differs; the isolation from
    // the other documents is the same.
    try {
        LoadLookupTables(program, id);
    } catch (const std::exception& e) {
        LogFormat(ltInfo, QStringLiteral("Failed to process lookup tables for %s: %s"), {id.ToString(), MessageOf(e)});
    }
}

void TProgramCaches::LoadMeasures(const TIBF_Program& program, const rtl::TGUID& id) {
    if (!HasDocument(program.MeasureLibrary())) return;
    std::unique_ptr<TMeasures> measures = Parse<TMeasures>(program.MeasureLibrary().Value());
    const QString programID = id.ToString();
    // Every measure is stamped with the identifier of the program it came from before the set
    // becomes visible in the cache.
    for (Measure* measure : measures->items)
        if (measure) measure->programID = programID;
    FMeasures[id] = std::move(measures);
}

void TProgramCaches::LoadFundingSources(const TIBF_Program& program, const rtl::TGUID& id) {
    if (!HasDocument(program.FundingSources())) return;
    FFundingSources[id] = ReadFundingSources(program.FundingSources().Value());
}

void TProgramCaches::LoadReports(const TIBF_Program& program, const rtl::TGUID& id) {
    if (!HasDocument(program.Reports())) return;
    std::unique_ptr<ProgramReports> reports = Parse<ProgramReports>(program.Reports().Value());
    // Runs from the end because Delete(i) moves the later items down. With three reports, deleting
    // index 1 moves the last one to index 1, but that one has been handled already and the loop
    // goes on to index 0.
    for (int i = reports->reports.Count() - 1; i >= 0; --i) {
        ProgramReport* report = reports->reports[i];
        if (!report) continue;
        if (report->content.contains(u'{')) {
            report->content = QString::fromUtf8(rtl::DecodeBase64(report->content));
            continue;
        }
        // Only the size refusal is handled here, at the cost of one report. Any other failure to
        // unpack leaves the method before the assignment to FReports, so none of this program's
        // reports are cached and LoadProgram logs the reason.
        try {
            report->content = UnzipText(report->content, FMaxInflatedSize);
        } catch (const EInflatedTooLarge& e) {
            LogFormat(ltInfo, QStringLiteral("Report %s of program %s refused: %s"),
                      {report->title, id.ToString(), e.Message()});
            reports->reports.Delete(i);
        }
    }
    FReports[id] = std::move(reports);
}

void TProgramCaches::LoadLookupTables(const TIBF_Program& program, const rtl::TGUID& id) {
    if (!HasDocument(program.ProgramLookupTables())) return;
    const QString stored = program.ProgramLookupTables().Value();
    QString text;
    // A brace is not in the Base64 alphabet, so finding one means that the text is plain JSON;
    // without one it is taken as zipped.
    if (!stored.contains(u'{')) {
        try {
            text = UnzipText(stored, FMaxInflatedSize);
        } catch (const EInflatedTooLarge& e) {
            LogFormat(ltInfo, QStringLiteral("Lookup tables of program %s refused: %s"), {id.ToString(), e.Message()});
            // Leaving here creates no entry, so FindProgramLookupTables returns null for the
            // program rather than an empty set of tables.
            return;
        }
        LogMessage(ltInfo, QStringLiteral("Unzipped the base64 converted SimpleLookupTables string into JSON"));
    } else {
        text = stored;
        LogMessage(ltInfo, QStringLiteral("---------------> (exception) SimpleLookupTables was not zipped..."));
    }
    if (text.isEmpty()) return;
    std::unique_ptr<JSONProgramLookupTables> document = Parse<JSONProgramLookupTables>(text);

    // The index operator creates the entry, so it is used only after parsing has succeeded. A
    // document without tables still gets an entry, an empty one.
    TProgramLookupTables& tables = FLookupTables[id];
    for (const JSONProgramLookupTableSimple* table : document->simpleTables) {
        if (!table) continue;
        // Names and keys are indexed in the form LookupTableKey gives them, so a search has to
        // pass its own words through the same function. When two names give the same key, the
        // first table is kept and the later one is logged and skipped; entries follow the same
        // rule.
        const QString name = LookupTableKey(table->name);
        if (tables.contains(name)) {
            LogFormat(ltInfo, QStringLiteral("Duplicate table %s"), {table->name});
            continue;
        }
        TLookupTable& entries = tables[name];
        for (const JSONProgramLookupTableSimpleItem* item : table->items) {
            if (!item) continue;
            const QString key = LookupTableKey(item->key);
            if (entries.contains(key)) {
                LogFormat(ltInfo, QStringLiteral("Duplicate entry in table %s: %s"), {table->name, item->key});
                continue;
            }
            entries.insert(key, item->value);
        }
    }
    // Dual tables share the map with the simple ones. As the simple tables were added first, a
    // dual table with the same name is the one skipped.
    for (const JSONProgramLookupTableDual* table : document->dualTables) {
        if (!table) continue;
        const QString name = LookupTableKey(table->name);
        if (tables.contains(name)) {
            LogFormat(ltInfo, QStringLiteral("Duplicate table %s"), {table->name});
            continue;
        }
        TLookupTable& entries = tables[name];
        for (const JSONProgramLookupTableDualItem* item : table->items) {
            if (!item) continue;
            // Both parts are converted separately and then joined, so the keys "a" and "b" are
            // stored as LookupTableKey("a"), "##", LookupTableKey("b"). A search must build the
            // key in the same order with the same separator.
            const QString key = LookupTableKey(item->keyPrimary) + QStringLiteral("##") + LookupTableKey(item->keySecondary);
            if (entries.contains(key)) {
                LogFormat(ltInfo, QStringLiteral("Duplicate entry in table %s: %s, %s"),
                          {table->name, item->keyPrimary, item->keySecondary});
                continue;
            }
            entries.insert(key, item->value);
        }
    }
}

QString TProgramCaches::UnzipText(const QString& base64, qint64 limit) {
    const QByteArray packed = rtl::DecodeBase64(base64);
    QByteArray bytes;
    try {
        bytes = net::ZlibInflate(packed, limit);
    } catch (const net::EZlibError& e) {
        // The inflation's own refusal of a size above the limit is told apart from damage.
        if (e.Message().startsWith(QStringLiteral("The compressed data inflates to more than")))
            throw EInflatedTooLarge(e.Message());
        throw;
    }
    int start = 0;
    // Skips up to three bytes in front of markup: for EF BB BF 3C, a UTF-8 byte order mark and
    // "<", start becomes 3. The size test covers results shorter than four bytes, and an empty one
    // gives an empty text.
    for (int i = 0; i < 4 && i < bytes.size(); ++i) {
        if (bytes.at(i) == '<') {
            start = i;
            break;
        }
    }
    return QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
}

// The cache keeps ownership. The pointer is good until Clear or Load runs, or until LoadProgram
// replaces this program's measures, so callers should not hold it across a reload.
TMeasures* TProgramCaches::FindProgramMeasures(const rtl::TGUID& programID) const {
    auto it = FMeasures.find(programID);
    return it == FMeasures.end() ? nullptr : it->second.get();
}

ProgramReports* TProgramCaches::FindProgramReports(const rtl::TGUID& programID) const {
    auto it = FReports.find(programID);
    return it == FReports.end() ? nullptr : it->second.get();
}

TFundingSources* TProgramCaches::FindProgramFundingSources(const rtl::TGUID& programID) const {
    auto it = FFundingSources.find(programID);
    return it == FFundingSources.end() ? nullptr : it->second.get();
}

const TProgramLookupTables* TProgramCaches::FindProgramLookupTables(const rtl::TGUID& programID) const {
    auto it = FLookupTables.find(programID);
    // Points at the value inside the map node, which stays in place while other programs are
    // added.
    return it == FLookupTables.end() ? nullptr : &it->second;
}
