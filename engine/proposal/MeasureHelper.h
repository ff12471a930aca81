#pragma once
// A stand-alone reader and writer of one measures document: the measure
// information pop-over edits a measure of the current file directly in the file's
// FileMeasures text with it.

#include "documents/MeasuresAndProposals.h"

#include <QString>
#include <memory>

class TMeasureHelper {
public:
    TMeasureHelper() = default;
    TMeasureHelper(const TMeasureHelper&) = delete;
    TMeasureHelper& operator=(const TMeasureHelper&) = delete;

    // Replaces the document by the one the text holds (empty text and "null" give
    // an empty document); text that is no measures document raises the JSON
    // layer's error and the current document stays.
    void FromJSONString(const QString& jsonstring);
    // The document's text; empty text before FromJSONString.
    QString ToJSONString() const;
    // The first measure whose id equals `id` exactly, or null.
    Measure* GetMeasure(const QString& id) const;
    // The measure at `index`, or null for an index outside the list.
    Measure* GetMeasure(int index) const;
    // Takes the measure: templateMeasureID := its id, then a fresh id for it and
    // for each of its incentives; usage and collectorMeasureID stay. Without a
    // document an empty one is made first.
    void AddMeasure(std::unique_ptr<Measure> newMeasure);
    // Removes and frees the first measure whose id equals `measureID` exactly.
    void DeleteMeasure(const QString& measureID);

    TMeasures* measures() const { return FMeasures.get(); }

private:
    std::unique_ptr<TMeasures> FMeasures;
};
