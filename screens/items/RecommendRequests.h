#pragma once
// What recommending in the item list shares: the request to open the recommended info
// pop-up for a recommendation just made in the add-items tab (opened when the count
// dialog has closed), and the measure that collects recommendations made outside the
// program's measures.

#include <QString>

class TIBF_AreaItem;

class TAutomationDataRecommended {
public:
    QString jsonString;  // the new item (Base64 object-graph text)
    QString measureID;
    QString tranformationID;
    QString note;
    TIBF_AreaItem* existingItem = nullptr;  // the item an exchange replaces (not owned)
};

class Measure;
class TMeasuresEngine;

// The file's measure for recommendations outside the program's measures: the first
// collector measure without program that keeps to its own items and is not tied to
// one area; made from the first built-in custom template when the file has none.
// Null when there is no template.
Measure* FindOrAddCustomCollectorMeasure(TMeasuresEngine& engine);
