// Measure templates of a file's program and the built-in custom templates.

#include "engine/proposal/MeasureTemplates.h"

#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/internal/EngineHelpers.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/rtl/StrUtils.h"

#include <QSet>

// Gathers the measure templates offered for a project file and builds the four custom ones.
// AddCustomMeasureTemplates fills one set shared by the whole process, and SetFile lists a pointer
// to that set beside the program's cached set. GetProgramClassIdentifiers then reads whatever sets
// were listed, so SetFile has to run before it. The custom set should be filled once at start-up,
// since a second filling would double its templates.
TMeasures& CustomMeasureTemplates() {
    static TMeasures set;
    return set;
}

void AddCustomMeasureTemplates() { TMeasureTemplates::AddCustomMeasures(CustomMeasureTemplates()); }

// The program's set is listed ahead of the custom one, and GetProgramClassIdentifiers meets them
// in that order. A null file, a file without a program, an empty library or a cache miss leaves
// just the custom set. Nothing is cleared first, so calling this twice on one object lists the
// sets twice.
void TMeasureTemplates::SetFile(TIBF_File* theFile, bool ignoreCustomMeasures) {
    const TIBF_Program* program = theFile ? theFile->_Program() : nullptr;
    if (program && !program->MeasureLibrary().ValueOrDefault().isEmpty()) {
        const IApplicationServices* app = Application();
        const IProgramMeasuresCache* cache = app ? app->ProgramMeasuresCache() : nullptr;
        if (TMeasures* set = cache ? cache->FindProgramMeasures(program->ID) : nullptr) measures.push_back(set);
    }
    if (!ignoreCustomMeasures) measures.push_back(&CustomMeasureTemplates());
}

void TMeasureTemplates::AddCustomMeasures(TMeasures& theMeasures) {
    const QChar cr(13);
    struct Template {
        QString title;
        QString description;
        bool singleArea;
        bool control;
    };
    const Template templates[] = {
        {QStringLiteral("Custom Measure"),
         QStringLiteral("This measure is not part of a program. Use it to create your own measure if needed"), false,
         false},
        {QStringLiteral("Custom Area Measure"),
         QStringLiteral("This measure is not part of a program. ") + cr +
             QStringLiteral("Use it to create your own measure if needed. ") + cr +
             QStringLiteral("This measure is specific to one area."),
         true, false},
        {QStringLiteral("Custom Control Measure"),
         QStringLiteral("This measure is not part of a program.") + cr +
             QStringLiteral("Use it to create your own measure if needed.") + cr +
             QStringLiteral("This measure allows creating control measures."),
         false, true},
        {QStringLiteral("Custom Area Control Measure"),
         QStringLiteral("This measure is not part of a program.") + cr +
             QStringLiteral("Use it to create your own measure if needed.") + cr +
             QStringLiteral("This measure allows creating control measures for a single area."),
         true, true},
    };
    for (const Template& t : templates) {
        auto* measure = new Measure();
        // The id is new on every call, so a template cannot be recognised by its id from one run
        // of the program to the next.
        measure->id = proposal_detail::NewIDText();
        measure->title = t.title;
        measure->description = t.description;
        measure->preCondition = QStringLiteral("None");
        measure->postCondition = QStringLiteral("None");
        measure->uniqueMeasureCode = QStringLiteral("Custom");
        measure->measureType = QStringLiteral("Custom");
        measure->isSingleAreaMeasure = t.singleArea;
        // The two templates that are not control measures leave scopeHandling unset here.
        if (t.control) {
            measure->scopeHandling = std::make_unique<MeasureScopeHandling>();
            measure->scopeHandling->allowExistingItems = true;
            measure->scopeHandling->allowItemsFromMultipleMeasures = true;
        }
        // The list takes ownership of the measure.
        theMeasures.items.Add(measure);
    }
}

QStringList TMeasureTemplates::GetProgramClassIdentifiers(const TIBF_Program* theProgram) const {
    (void)theProgram;  // the gathered templates already are the program's
    QStringList identifiers;
    QSet<QString> seen;
    for (const TMeasures* set : measures) {
        if (!set) continue;
        for (const Measure* m : set->items) {
            // Empty scopes and the file and area keywords are passed over. Scopes "Lamp",
            // "scopefile" and "LAMP" in that order give the single identifier "Lamp".
            if (!m || ScopeFromString(m->preConditionScope) != TMeasureScopeKind::classIdentifier) continue;
            // The folded text serves the comparison alone; the result keeps the spelling first
            // met.
            const QString folded = rtl::AsciiLowerCase(m->preConditionScope);
            if (seen.contains(folded)) continue;
            seen.insert(folded);
            identifiers << m->preConditionScope;
        }
    }
    return identifiers;
}
