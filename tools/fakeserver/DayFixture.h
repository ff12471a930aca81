#pragma once
// The fuller fixture of the fake server: what the program operator's server holds for
// one auditor's working day, compiled from the sources under tools/fakeserver/data
// (data/README.md describes them) and installed on a fake server:
//  - the value-list definitions, value lists and class mappings of the items, the
//    client, the building and the project;
//  - a catalogue of lighting, control and rooftop items whose search rows show the
//    item's name as caption;
//  - two programs with funding sources (one sent plain, one zipped), value lists with
//    the utility vendors, measure templates, audit steps with their scripts and step
//    pages, two report templates and the logos;
//  - three assigned files: a site assessment, an installation file and an inspection
//    file, each linked to its program, with its documents (a fillable PDF, an image
//    document) and photos.
// It then keeps what the device sends like a server would: an uploaded file replaces
// the one it serves, and a file uploaded done is no longer assigned (the device's
// next synchronisation does not bring it back; with assignDoneFiles it is assigned
// again, as Done, which is how a file arrives Done); an uploaded photo is served under
// its name. Everything received is kept for a test to look at, and written into a
// folder when one is given.

#include "platform/json/Json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {
class FakeServer;
}  // namespace testsupport
namespace fakeserver {

class DayFixture {
public:
    struct Options {
        QString dataFolder;      // empty: the sources of this checkout (or KELVANE_FAKE_SERVER_DATA)
        QString scriptFolder;    // empty: the installed packages (or KELVANE_SCRIPT_RESOURCES)
        QString receivedFolder;  // empty: nothing written to disk
        // A file uploaded done stays assigned, its state Done: the next synchronisation
        // brings it to the device as a file that arrives Done.
        bool assignDoneFiles = false;
    };

    // Compiles the sources and installs them on the server; raises EFixtureError when a
    // source is missing or wrong. The server answers with the fixture until the server
    // goes, also when the fixture object goes first.
    explicit DayFixture(testsupport::FakeServer& server);
    DayFixture(testsupport::FakeServer& server, const Options& options);
    ~DayFixture();
    DayFixture(const DayFixture&) = delete;
    DayFixture& operator=(const DayFixture&) = delete;

    // ---- what it serves

    // The ids (braced GUIDs) of the files and programs.
    static QString SiteAssessmentID();
    static QString InstallationID();
    static QString InspectionID();
    static QString LightingProgramID();
    static QString SmallBusinessProgramID();
    // The GUID the sources name with {"$guid": name} ("sa/area/kitchen", ...).
    static QString Guid(const QString& name);
    // The server's name of a picture of data/photos ("site-sketch-1.jpg", or
    // "service-agreement.pdf?site-assessment" for the file's own copy of the PDF).
    static QString PhotoName(const QString& file);

    // The files assigned now, in list order (a file uploaded done is no longer among
    // them unless assignDoneFiles).
    QStringList FileIDs() const;
    // The object-graph text a file is served with now (after an upload, the uploaded
    // one, its state Done when it was uploaded done); also for a file no longer assigned.
    QByteArray FileText(const QString& id) const;
    QByteArray Definitions(const QString& route) const;  // "ValueListTypes", "AreaItemTypes/MappingGroups"
    QByteArray Program(const QString& id) const;
    QByteArray CatalogueZip() const;
    QByteArray SearchIndexCsv() const;
    // The bytes served for a photo address ("portal://<name>") or a name; empty when none.
    QByteArray Photo(const QString& nameOrAddress) const;
    // Package scripts the report templates wanted and did not find (not installed).
    QStringList MissingScripts() const;

    // ---- what it received

    struct ReceivedUpload {
        QString route;  // "Files/PostOrPutFile" or "Files/PutFailedFile"
        QString id;     // the query's id (no braces)
        bool markAsDone = false;
        bool isFileChanged = false;
        QByteArray body;  // the object-graph JSON as sent
    };
    struct ReceivedDocument {
        QString name;
        QString documentType;
        bool isPDF = false;
        bool isStoredAsPhotos = false;
        bool isSigned = false;
        QStringList pages;        // page names as the file lists them
        QList<QByteArray> bytes;  // per page: what the device uploaded under that name (empty when nothing)
    };

    // Every file upload in the order it arrived.
    QList<ReceivedUpload> ReceivedFiles() const;
    // The last upload of the file (its id with or without braces), parsed; null when none.
    std::unique_ptr<json::Node> ReceivedFile(const QString& id) const;
    // The photos and document pages uploaded, by name.
    QMap<QString, QByteArray> ReceivedPhotos() const;
    // The bodies of the activities and e-mails, in the order they arrived.
    QList<QByteArray> ReceivedActivities() const;
    QList<QByteArray> ReceivedEmails() const;
    // The signable documents of the file's last upload with the pages received for them.
    QList<ReceivedDocument> ReceivedDocuments(const QString& id) const;

    // An entity of a received (or served) object graph by its type name and ID
    // ("IBF_Area", "{...}"), or null; back references are not followed.
    static const json::Object* FindEntity(const json::Node& graph, const QString& typeName, const QString& id);
    // A member that holds a document as Base64 (FileMeasures, FileProposals), decoded.
    static QString DecodeBase64Member(const json::Object& entity, const QString& member);

private:
    // Everything compiled and received; the server's route handler holds it too, so it
    // stays valid for as long as either needs it.
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace fakeserver
