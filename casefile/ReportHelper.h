#pragma once
// The report templates of one project file's program, for the report screen and
// the scripts' data-access object: their titles for a choice list and the HTML
// template of a chosen one.

#include "platform/rtl/Guid.h"
#include "documents/MeasuresAndProposals.h"

#include <QString>
#include <QStringList>
#include <memory>

class TIBF_File;

// The application object's cache of the programs' parsed report templates, filled
// when a program's data is loaded. The application services hand it out
// (ProgramReportsCache(), model/ApplicationServices.h).
class IProgramReportsCache {
public:
    virtual ~IProgramReportsCache() = default;
    // The reports of the program with that identifier, owned by the cache; null
    // when the cache holds none for it.
    virtual ProgramReports* FindProgramReports(const rtl::TGUID& programID) const = 0;
};

class TReportHelper {
public:
    // A helper without reports.
    TReportHelper() = default;
    TReportHelper(const TReportHelper&) = delete;
    TReportHelper& operator=(const TReportHelper&) = delete;

    // Selects the reports of the file's program from the application object's
    // cache: only when the file has a program whose Reports text is not empty, and
    // the cache holds them; otherwise a new empty set. A null file is allowed.
    void SetFile(TIBF_File* theFile);
    // The title of every report, in stored order; empty without reports.
    QStringList GetReportNames() const;
    // The HTML template of the report at `index`; empty text when there is none.
    QString GetReport(int index) const;

    // The selected reports: borrowed from the cache (valid while the cache keeps
    // them) or owned by the helper; null before SetFile.
    ProgramReports* reports() const { return FReports; }

private:
    ProgramReports* FReports = nullptr;
    std::unique_ptr<ProgramReports> FOwnedReports;
};
