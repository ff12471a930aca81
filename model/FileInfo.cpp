// Class identifiers, expression documents and dynamic visibility documents of the
// client, building and project information of a file.

#include "model/FileInfo.h"

#include "model/DynamicVisibility.h"

namespace {

// The non-empty documents among the given slots, in slot order.
QStringList NonEmpty(std::initializer_list<const rtl::Nullable<QString>*> slots) {
    QStringList result;
    for (const rtl::Nullable<QString>* s : slots) {
        if (s->HasValue() && !s->Value().isEmpty()) result.append(s->Value());
    }
    return result;
}

QString OrDefault(const rtl::Nullable<QString>& identifier, const QString& fallback) {
    if (identifier.HasValue() && !identifier.Value().isEmpty()) return identifier.Value();
    return fallback;
}

}  // namespace

// Without an identifier of its own, client information is mapped by the built-in mapping.
QString TIBF_ClientInfo::GetClassIdentifier() const {
    return OrDefault(FClassIdentifier, QStringLiteral("DefaultClientInfoMapping"));
}

QStringList TIBF_ClientInfo::GetSExpressions() const {
    return NonEmpty({&FSExpressions1, &FSExpressions2, &FSExpressions3, &FSExpressions4, &FSExpressions5});
}

QString TIBF_BuildingInfo::GetClassIdentifier() const {
    return OrDefault(FClassIdentifier, QStringLiteral("DefaultBuildingInfoMapping"));
}

QStringList TIBF_BuildingInfo::GetSExpressions() const {
    return NonEmpty({&FSExpressions1, &FSExpressions2, &FSExpressions3, &FSExpressions4, &FSExpressions5});
}

// Project information has no built-in mapping: no identifier gives the empty text.
QString TIBF_ProjectInfo::GetClassIdentifier() const { return OrDefault(FClassIdentifier, QString()); }

QStringList TIBF_ProjectInfo::GetSExpressions() const {
    return NonEmpty({&FSExpressions1, &FSExpressions2, &FSExpressions3, &FSExpressions4, &FSExpressions5});
}

// The visibility document: a new one (the caller owns it) parsed from a non-empty
// DynamicVisibility, else empty; setting none stores an empty, non-null text. Both
// go through the reporting setter.

JSONDynamicVisibilities* TIBF_ClientInfo::GetDynamicVisibilities() const {
    return JSONDynamicVisibilities::FromColumnText(FDynamicVisibility);
}

void TIBF_ClientInfo::SetDynamicVisibilities(const JSONDynamicVisibilities* value) {
    SetDynamicVisibility(JSONDynamicVisibilities::ToColumnText(value));
}

JSONDynamicVisibilities* TIBF_BuildingInfo::GetDynamicVisibilities() const {
    return JSONDynamicVisibilities::FromColumnText(FDynamicVisibility);
}

void TIBF_BuildingInfo::SetDynamicVisibilities(const JSONDynamicVisibilities* value) {
    SetDynamicVisibility(JSONDynamicVisibilities::ToColumnText(value));
}

JSONDynamicVisibilities* TIBF_ProjectInfo::GetDynamicVisibilities() const {
    return JSONDynamicVisibilities::FromColumnText(FDynamicVisibility);
}

void TIBF_ProjectInfo::SetDynamicVisibilities(const JSONDynamicVisibilities* value) {
    SetDynamicVisibility(JSONDynamicVisibilities::ToColumnText(value));
}
