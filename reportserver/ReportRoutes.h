#pragma once
// TRestfulReportComponent: the routes under "/report/*" of the local report server:
// the result projections, the open project file and the proposal of the published
// model, the proposal's additional cost items and manual incentives, the account's
// configuration, the user's profile, a finished PDF document, the file's global
// script properties and single property values of existing and recommended items.

#include "platform/rtl/Variant.h"

#include <QString>

class TReportRESTServer;
class TReportRouter;

// The largest bodies of the routes that store what they are sent into the open project
// (413 beyond, refused as the body arrives, nothing stored):
// - PUT and POST /report/additionalCostItems and /report/ManualIncentive: one cost item
//   or incentive, a title (and comment) and a few numbers;
inline constexpr int kMaxProposalItemBytes = 64 * 1024;
// - POST /report/existingItemProperty and /report/recommendedItemProperty: one property
//   value of one item;
inline constexpr int kMaxItemPropertyBytes = 64 * 1024;
// - POST /report/globals: the global script properties of a report page, a list of
//   names and values.
inline constexpr int kMaxGlobalPropertiesBytes = 1024 * 1024;
// The document routes (POST /report/pdf, the page images of /photos) keep the server's
// cap.

// A property change of one item, carried out on the main thread.
struct TItemPropertyChange {
    rtl::Variant value;  // null, double, boolean or text
    QString name;
    QString id;                // existing item
    QString measureID;         // recommended item
    QString transformationID;  // recommended item
    bool success = false;
    int statusCode = 200;
    QString errorText;
};

class TRestfulReportComponent {
public:
    explicit TRestfulReportComponent(TReportRESTServer& server) : FServer(server) {}
    // Registers the routes, topic by topic, in their order.
    void Init(TReportRouter& router);

    // The property changes, on the main thread (public for the tests).
    static void ApplyExistingItemProperty(TItemPropertyChange& change);
    void ApplyRecommendedItemProperty(TItemPropertyChange& change) const;

private:
    void InitResultProjection(TReportRouter& router);
    void InitFileOperations(TReportRouter& router);
    void InitAdditionalCostItems(TReportRouter& router);
    void InitAdditionalSavingsItems(TReportRouter& router);
    void InitConfigXMLService(TReportRouter& router);
    void InitUserService(TReportRouter& router);
    void InitPDFService(TReportRouter& router);
    void InitGlobalsService(TReportRouter& router);
    void InitItemPropertyService(TReportRouter& router);

    TReportRESTServer& FServer;
};
