#pragma once
// Turns the fixture's source files (data/, JSON written for people) into the texts the
// server sends. A source file is plain JSON in which a few objects whose one member
// starts with "$" stand for values worked out here; data/README.md lists them:
//   {"$guid": "name"}          a braced upper-case GUID made from the name (the same
//                              name gives the same GUID everywhere)
//   {"$photoName": "file"}     the server's name of the picture data/photos/<file>:
//                              32 hex digits and the file's extension
//   {"$photoAddress": "file"}  the same as the address a file refers to it by, "portal://<name>"
//   {"$file": "path"}          the text of data/<path>; in an .html file a line
//                              "<!--#inline NAME-->" becomes that package script inline,
//                              in a .pas script "{{html path}}" the page as a string literal
//   {"$include": "path.json"}  the JSON of data/<path> (its markers worked out too)
//   {"$json": value}           the compact JSON text of the value
//   {"$base64": value}         Base64 (76-character lines, CR LF) of the UTF-8 text of the
//                              value (a string as it is, anything else as compact JSON)
//   {"$zlibBase64": value}     the same of a zlib stream of that text
//   {"$hashOf": "id"}          the content hash of the area item with that ID
//   {"$refTo": "id"}           a back reference {"$ref": n} to the entity with that ID
// Entity objects (with "$typename") get their "$id" numbers in writing order, each
// $json/$base64 value being a document of its own, and an area item without
// "AreaItemHashID" gets the content hash its class mapping gives it.

#include "platform/json/Json.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace fakeserver {

// A fixture source that cannot be compiled: the message names the file and the place.
class EFixtureError : public std::runtime_error {
public:
    explicit EFixtureError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The GUID the fixture makes from a name: braced, upper case, version 4.
QString FixtureGuid(const QString& name);
// The server's name of a picture the sources name ("site-sketch-1.jpg", or
// "service-agreement.pdf?site-assessment" for a copy of its own): 32 hex digits and
// the extension.
QString FixturePhotoName(const QString& file);
// Base64 in lines of 76 characters joined by CR LF.
QString Base64Lines(const QByteArray& bytes);

class FixtureCompiler {
public:
    // `dataFolder` holds the sources; `scriptFolder` the installed packages whose
    // scripts report pages carry inline (node_modules).
    FixtureCompiler(QString dataFolder, QString scriptFolder);

    // The bytes and the parsed JSON of a file of the data folder; raise EFixtureError.
    QByteArray Read(const QString& path) const;
    std::unique_ptr<json::Node> ReadJson(const QString& path) const;

    // The class mappings (the mapping-groups answer) whose item mappings the content
    // hash follows. Call before compiling anything that holds area items.
    void UseMappings(const json::Node& mappingGroups);

    // The source with every marker worked out; `where` names it in errors.
    std::unique_ptr<json::Node> Compile(const json::Node& source, const QString& where);

    // The content hash of an area item's entity object (its class identifier's mapping,
    // the slot values, class identifier and name).
    QString ItemHash(const json::Object& item) const;

    // A picture made by the fixture itself, named by the sources like a file of
    // data/photos ("service-agreement.pdf").
    void AddGeneratedPicture(const QString& file, const QByteArray& bytes) { m_generated.insert(file, bytes); }
    // The pictures and documents the compiled sources named: server name -> their bytes.
    QMap<QString, QByteArray> Photos() const;

    // The text of a package script that report pages carry inline ("KEL_HTML_2_PDF_JS",
    // "KEL_SIGNATURE_PAD_JS", ...); empty, with the reason in `missing`, when absent.
    QString PackageScript(const QString& name) const;
    // Scripts a compiled page wanted and did not get (packages not installed).
    const QStringList& MissingScripts() const { return m_missingScripts; }

private:
    struct MappedColumn {
        QString column;
        bool excludeFromHash = false;
    };
    std::unique_ptr<json::Node> Expand(const json::Node& node, const QString& where);
    void CollectIds(const json::Node& node);
    void AddItemHashes(json::Node& node, const QString& where);
    std::unique_ptr<json::Node> ResolveHashes(const json::Node& node, const QString& where);
    void Number(json::Node& node, int& next, QHash<QString, int>& ids);
    std::unique_ptr<json::Node> ResolveRefs(const json::Node& node, const QHash<QString, int>& ids, const QString& where);
    std::unique_ptr<json::Node> Collapse(const json::Node& node, const QString& where);
    QString PageText(const QString& path);
    QString PhotoName(const QString& file, const QString& where);

    QString m_dataFolder;
    QString m_scriptFolder;
    QHash<QString, QList<MappedColumn>> m_itemMappings;  // lower-case class identifier -> hashed columns in order
    QHash<QString, const json::Object*> m_items;         // ID -> area item (within the document compiled)
    QMap<QString, QString> m_photos;  // server name -> file of data/photos
    QMap<QString, QByteArray> m_generated;
    QStringList m_missingScripts;
};

// The marker a one-member object stands for ("$json" ...), or empty.
QString MarkerOf(const json::Node& node);

}  // namespace fakeserver
