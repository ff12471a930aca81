#pragma once
// The clients of the server's definitions: the value-list definitions
// (TKVEValueListTypes), the area-item class mappings (TKVEAreaItemTypes) and the
// items of one value list (TKVEValueListItems). Each is created on an open
// connection, follows its request convention and owns the list it fills; the list
// is emptied at the start of each call that fills it, and a failed call keeps the
// elements read before the failure.

#include "platform/meta/Collections.h"
#include "sync/Definitions.h"

#include <QString>

class TKVEToken;

class TKVEValueListTypes {
public:
    explicit TKVEValueListTypes(TKVEToken* session) : fSession(session) {}

    // GET "ValueListTypes": the value-list definitions.
    bool GetValueListTypes(int& responseCode, QString& errorString);

    meta::TObjectList<TKVEModel_ValueListMapping> valueListTypes;

private:
    TKVEToken* fSession;
};

class TKVEAreaItemTypes {
public:
    explicit TKVEAreaItemTypes(TKVEToken* session) : fSession(session) {}

    // GET "AreaItemTypes/MappingGroups": the class-mapping modules.
    bool GetAreaItemTypes(int& responseCode, QString& errorString);

    meta::TObjectList<TKVEModel_AreaItemClassMappingModule> mappingModules;

private:
    TKVEToken* fSession;
};

class TKVEValueListItems {
public:
    explicit TKVEValueListItems(TKVEToken* session) : fSession(session) {}

    // GET "ValueListItems" with "classIdentifier": the entries of one value list.
    bool GetAllValueListItems(const QString& classIdentifier, int& responseCode, QString& errorString);

    meta::TObjectList<TKVEModel_ValueListItem> valueListItems;

private:
    TKVEToken* fSession;
};
