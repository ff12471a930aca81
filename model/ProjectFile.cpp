// Hand-written operations of the project file, the area and the area item.

#include "model/ProjectFile.h"

#include "model/ContentHash.h"
#include "model/DynamicVisibility.h"
#include "platform/rtl/DateTime.h"

// ---- TIBF_File ----------------------------------------------------------------------------

namespace {

// The file number's prefix per file type; the types from
// SiteAssessmentDataNoTransformations on have none.
QString FileTypePrefix(TEnumFileType type) {
    switch (type) {
    case TEnumFileType::SiteAssessmentData: return QStringLiteral("SA");
    case TEnumFileType::ConsolidatedSiteAssessmentData: return QStringLiteral("CSA");
    case TEnumFileType::ProposalData: return QStringLiteral("PL");
    case TEnumFileType::ConsolidatedProposalData: return QStringLiteral("CPL");
    case TEnumFileType::AcceptedProposalData: return QStringLiteral("APL");
    case TEnumFileType::InstallationData: return QStringLiteral("IN");
    case TEnumFileType::ConsolidatedInstallationData: return QStringLiteral("CIN");
    case TEnumFileType::VerificationData: return QStringLiteral("VE");
    default: return QString();
    }
}

}  // namespace

// FileID "/" prefix "-" (FileTypeIndex + 1), a null index counting as 0: 1024/PL-3.
QString TIBF_File::FullFileID() const {
    // 64-bit so that the largest stored index still gives its successor.
    const int64_t number = int64_t(FFileTypeIndex.ValueOrDefault(0)) + 1;
    return FFileID + QLatin1Char('/') + FileTypePrefix(FFileType) + QLatin1Char('-') + QString::number(number);
}

QString TIBF_File::GetRealPowerDensities() const { return QStringLiteral("[]"); }

// ---- TIBF_Area ----------------------------------------------------------------------------

// Width times depth when both are set, else null.
rtl::Nullable<double> TIBF_Area::SquareFeet() const {
    if (FWidth.IsNull() || FDepth.IsNull()) return rtl::Nullable<double>();
    return FWidth.Value() * FDepth.Value();
}

// ---- TIBF_AreaItem ------------------------------------------------------------------------

// Hashes the item, stamps the UTC modification time (silently, always) and assigns a
// changed hash through the reporting setter, so an unchanged item reports nothing.
void TIBF_AreaItem::OnSaving() {
    TBOBaseObject::OnSaving();
    const rtl::Nullable<QString> hash = GetAreaItemContentHash(*this);
    SetLastModifiedDate(rtl::NowUtc());
    if (hash.HasValue() && hash.Value() != FAreaItemHashID) SetAreaItemHashID(hash.Value());
}

QString TIBF_AreaItem::GetClassIdentifier() const { return FClassIdentifier; }

// The expression documents SExpressions1 to SExpressions10 in slot order, leaving out
// null and empty ones.
QStringList TIBF_AreaItem::GetSExpressions() const {
    const rtl::Nullable<QString> slots[] = {SExpressions1(), SExpressions2(), SExpressions3(), SExpressions4(),
                                            SExpressions5(), SExpressions6(), SExpressions7(), SExpressions8(),
                                            SExpressions9(), SExpressions10()};
    QStringList result;
    for (const rtl::Nullable<QString>& slot : slots) {
        if (slot.HasValue() && !slot.Value().isEmpty()) result.append(slot.Value());
    }
    return result;
}

JSONDynamicVisibilities* TIBF_AreaItem::GetDynamicVisibilities() const {
    return JSONDynamicVisibilities::FromColumnText(FDynamicVisibility);
}

// No document stores an empty (not null) text; either way through the reporting setter.
void TIBF_AreaItem::SetDynamicVisibilities(const JSONDynamicVisibilities* value) {
    SetDynamicVisibility(JSONDynamicVisibilities::ToColumnText(value));
}
