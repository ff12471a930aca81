#pragma once
// Measures and proposals built in a line, for the documents a project file keeps in
// FileMeasures and FileProposals (StoreProposalDocuments writes them into the file).
// Shared by the measures engine tests and the stored fixture files; no test framework
// here, so benchmarks use them too.

#include "documents/ProposalDocuments.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

// One area target: area, count and its marks.
struct TargetSpec {
    QString area;
    int count = 1;
    bool deleted = false;
    bool readOnly = false;
};

inline Measure* NewMeasure(TMeasures& document, const QString& id, const QString& usage = QString(),
                           const QString& collector = QString()) {
    auto* measure = new Measure();
    measure->id = id;
    measure->title = QStringLiteral("Title of ") + id;
    measure->usage = usage;
    measure->collectorMeasureID = collector;
    document.items.Add(measure);
    return measure;
}

// A transformation with a filter and an action holding the targets.
inline TransformationV1* NewTransformation(Measure& measure, const QString& id, const QString& operation,
                                           const QString& hash = QString(),
                                           std::initializer_list<TargetSpec> targets = {}) {
    auto* t = new TransformationV1();
    t->id = id;
    t->operation = operation;
    t->filter = std::make_unique<Filter>();
    t->filter->filterMode = hash.isEmpty() ? QString() : QStringLiteral("hash");
    t->filter->filterHash = hash;
    t->filter->classIdentifier = QStringLiteral("Lamp");
    t->actionV1 = std::make_unique<TransformationActionV1>();
    for (const TargetSpec& spec : targets) {
        auto* target = new AreaTarget();
        target->areaCompareID = spec.area;
        target->count = spec.count;
        target->isDeleted = spec.deleted;
        target->isReadOnly = spec.readOnly;
        t->actionV1->targets.Add(target);
    }
    measure.transformations.Add(t);
    return t;
}

// An "associated" transformation following another transformation.
inline TransformationV1* NewAccessory(Measure& measure, const QString& id, const QString& baseID,
                                      std::initializer_list<TargetSpec> targets) {
    TransformationV1* t = NewTransformation(measure, id, QStringLiteral("associated"), QString(), targets);
    t->filter->filterMode = QStringLiteral("transformation");
    t->filter->transformationID = baseID;
    return t;
}

inline Proposal* NewProposal(Proposals& document, const QString& id, const QStringList& measureIDs) {
    auto* proposal = new Proposal();
    proposal->id = id;
    proposal->title = QStringLiteral("Proposal ") + id;
    for (const QString& measureID : measureIDs) proposal->measureIDs.Add(measureID);
    document.items.Add(proposal);
    return proposal;
}
