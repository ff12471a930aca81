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

// The largest body POST /report/globals takes (413 beyond): the global script
// properties of a report page, a list of names and values, stay far below it.
inline constexpr int kMaxGlobalPropertiesBytes = 1024 * 1024;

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
