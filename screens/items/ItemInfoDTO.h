#pragma once
// What an opener gives the item info pop-up (TSubControllerItemInfo): the object to
// show and the context to show it in. The add-items tab also keeps one as its request
// to open the pop-up for an item it has just added.
//
// The pop-up takes the first that applies: `otherObject` (the file's building or
// client info); else `aiWithOptions` (an options row of the item list, with
// `measureEngine`); else `areaItemHash` with at least one entry in `areaIDs` (with
// `measureEngine`).

#include <QString>
#include <QStringList>

class TAreaItemWithOptions;
class TBOBaseObject;
class TMeasuresEngine;

class TSubControllerItemInfoDTO {
public:
    // The existing item with its replacement options, as the item list's rows carry it.
    const TAreaItemWithOptions* aiWithOptions = nullptr;
    // The item's AreaItemHashID when it is given by hash.
    QString areaItemHash;
    // Compare ids (GUID text) of the areas whose copies of the item are edited
    // together; the first is searched for the item.
    QStringList areaIDs;
    TMeasuresEngine* measureEngine = nullptr;  // the opener's engine of the open file; not owned
    // Filled by openers; the pop-up does not read them.
    bool isAllowRecommendation = false;
    bool isForceShowRecommendation = false;
    // The existing object's editors stay disabled.
    bool isReadOnly = false;
    // The building or client info object to show instead of an area item; not owned.
    TBOBaseObject* otherObject = nullptr;
    // The program's open and close hooks do not run, and the editors evaluate no
    // expressions.
    bool doNotEvaluateExpressions = false;
    // The class-mapping module of the item's area, for the additional-measure search.
    QString classModuleName;
};
