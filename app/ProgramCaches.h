#pragma once
// The application object's four caches of what each stored program carries as large
// JSON texts: measure templates, funding sources, report templates (unpacked) and
// lookup tables (unpacked and indexed). Each is keyed by the program's identifier and
// owns its values; Load parses every program once (at start-up, after an account
// change and after a synchronisation) so screens and engines do not parse them on
// every use. Main thread only.
//
// Zipped reports and lookup tables are Base64 text of a zlib stream. Their inflated
// size is capped (kMaxInflatedSize): a report above it is dropped from its program's
// reports and a lookup-tables text is not read, each with a log line.

#include "engine/expression/LookupTables.h"
#include "engine/proposal/FundingSources.h"
#include "engine/proposal/MeasureTemplates.h"
#include "casefile/ReportHelper.h"

#include <QByteArray>
#include <map>
#include <memory>

namespace orm {
class TObjectManager;
}
class TMeasures;
class TIBF_Program;

class TProgramCaches : public IProgramReportsCache,
                       public IProgramFundingSourcesCache,
                       public IProgramLookupTablesCache,
                       public IProgramMeasuresCache {
public:
    // The largest text a zipped report or lookup-tables document may inflate to.
    static constexpr qint64 kMaxInflatedSize = 64 * 1024 * 1024;

    // `maxInflatedSize`: the cap on a zipped document's inflated size.
    explicit TProgramCaches(qint64 maxInflatedSize = kMaxInflatedSize);
    ~TProgramCaches() override;
    TProgramCaches(const TProgramCaches&) = delete;
    TProgramCaches& operator=(const TProgramCaches&) = delete;

    // Empties all four caches.
    void Clear();
    // Clears the caches and reads every stored program into them. A document that
    // cannot be read is logged ("Failed to parse program data for %s: %s", "Failed to
    // process lookup tables for %s: %s") and the others are still read; what was
    // added stays. What the store raises while listing the programs passes out.
    void Load(orm::TObjectManager& manager);
    // Reads one program's four documents into the caches (the caches keep what they
    // held for other programs).
    void LoadProgram(const TIBF_Program& program);

    TMeasures* FindProgramMeasures(const rtl::TGUID& programID) const override;
    ProgramReports* FindProgramReports(const rtl::TGUID& programID) const override;
    TFundingSources* FindProgramFundingSources(const rtl::TGUID& programID) const override;
    const TProgramLookupTables* FindProgramLookupTables(const rtl::TGUID& programID) const override;

    const std::map<rtl::TGUID, std::unique_ptr<TMeasures>>& programsMeasures() const { return FMeasures; }
    const std::map<rtl::TGUID, std::unique_ptr<TFundingSources>>& programsFundingSources() const {
        return FFundingSources;
    }
    const std::map<rtl::TGUID, std::unique_ptr<ProgramReports>>& programsReports() const { return FReports; }
    const std::map<rtl::TGUID, TProgramLookupTables>& programsLookupTables() const { return FLookupTables; }

    // The text of a zipped document: Base64, then zlib, then UTF-8 from the first "<"
    // among the first four bytes (from the first byte when there is none). Raises for
    // text that is not Base64 or no zlib stream, and EInflatedTooLarge above `limit`.
    static QString UnzipText(const QString& base64, qint64 limit = kMaxInflatedSize);

private:
    void LoadMeasures(const TIBF_Program& program, const rtl::TGUID& id);
    void LoadFundingSources(const TIBF_Program& program, const rtl::TGUID& id);
    void LoadReports(const TIBF_Program& program, const rtl::TGUID& id);
    void LoadLookupTables(const TIBF_Program& program, const rtl::TGUID& id);

    std::map<rtl::TGUID, std::unique_ptr<TMeasures>> FMeasures;
    std::map<rtl::TGUID, std::unique_ptr<TFundingSources>> FFundingSources;
    std::map<rtl::TGUID, std::unique_ptr<ProgramReports>> FReports;
    std::map<rtl::TGUID, TProgramLookupTables> FLookupTables;
    qint64 FMaxInflatedSize;
};

// A zipped document inflates beyond the cap.
class EInflatedTooLarge : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInflatedTooLarge"); }
};
