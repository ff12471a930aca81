/*
 * Picks the report set of a file's program, from the shared cache or else an empty one of its own,
 * and answers titles and templates from it by position.
 */
#include "casefile/ReportHelper.h"

#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"

void TReportHelper::SetFile(TIBF_File* theFile) {
    // The pointer may refer to the owned set, so it is cleared before that set is freed.
    FReports = nullptr;
    FOwnedReports.reset();
    TIBF_Program* program = theFile ? theFile->_Program() : nullptr;
    if (program && !program->Reports().ValueOrDefault().isEmpty()) {
        if (IProgramReportsCache* cache = ProgramReportsCache())
            FReports = cache->FindProgramReports(program->ID);
    }
    if (!FReports) {
        FOwnedReports = std::make_unique<ProgramReports>();
        FReports = FOwnedReports.get();
    }
}

QStringList TReportHelper::GetReportNames() const {
    QStringList names;
    if (!FReports) return names;
    // A null report still gives an empty title, which keeps each title's position equal to the
    // index GetReport takes.
    for (const ProgramReport* report : FReports->reports) names << (report ? report->title : QString());
    return names;
}

QString TReportHelper::GetReport(int index) const {
    if (!FReports || index < 0 || index >= FReports->reports.Count()) return QString();
    const ProgramReport* report = FReports->reports[index];
    return report ? report->content : QString();
}
