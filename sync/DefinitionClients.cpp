/*
 * Fetches definition lists from the server. Each method empties its list, builds a GET request and
 * lets KVEGetArray pass the reply's elements to a callback that appends them.
 */
#include "sync/DefinitionClients.h"

#include "platform/json/JsonBinding.h"
#include "sync/ServerConnection.h"

namespace {

// The callback holds the list by reference, so it must not outlive that list. Each element is
// converted to a T and released into the list, which then owns it.
template <class T>
auto AppendTo(meta::TObjectList<T>& list) {
    return [&list](const json::Node& element) { list.Add(json::JsonToObject<T>(element).release()); };
}

}  // namespace

bool TKVEValueListTypes::GetValueListTypes(int& responseCode, QString& errorString) {
    valueListTypes.Clear();
    return KVEGetArray(*fSession, fSession->NewGetRequest(QStringLiteral("ValueListTypes")), responseCode, errorString,
                       AppendTo(valueListTypes));
}

bool TKVEAreaItemTypes::GetAreaItemTypes(int& responseCode, QString& errorString) {
    mappingModules.Clear();
    return KVEGetArray(*fSession, fSession->NewGetRequest(QStringLiteral("AreaItemTypes/MappingGroups")), responseCode,
                       errorString, AppendTo(mappingModules));
}

bool TKVEValueListItems::GetAllValueListItems(const QString& classIdentifier, int& responseCode, QString& errorString) {
    // Clearing first keeps entries of a previously requested classIdentifier from mixing with the
    // new ones.
    valueListItems.Clear();
    net::RestRequest request = fSession->NewGetRequest(QStringLiteral("ValueListItems"));
    request.query.append({QStringLiteral("classIdentifier"), classIdentifier});
    return KVEGetArray(*fSession, request, responseCode, errorString, AppendTo(valueListItems));
}
