#pragma once
// TRestPhotoServices: the routes under "/photos/*" of the local report server: the
// project's photos and the programs' logos in Base64, and documents the report page
// built (page images stored as photos, or page names), handed to the application
// object as signable documents. No model lock, no open file needed.

class TReportRESTServer;
class TReportRouter;

class TRestPhotoServices {
public:
    explicit TRestPhotoServices(TReportRESTServer& server) : FServer(server) {}
    void Init(TReportRouter& router);

private:
    TReportRESTServer& FServer;
};
