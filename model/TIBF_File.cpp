// Hand-written operations of the project file.

#include "model/PortalKF.BuildingFoundation.h"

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
