// Class identifiers and expression documents of the client, building and project
// information of a file.

#include "model/PortalKF.BuildingFoundation.Info.h"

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
