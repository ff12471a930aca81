/*
 * Turns a folder of fixture sources into the data of a fake server and answers requests with it,
 * keeping what clients send back. The constructor compiles everything once into a shared State,
 * registers the unchanging answers as fixed routes, and installs a handler for the requests whose
 * answers can change. An upload replaces the stored text of its file, so later downloads and file
 * lists show the uploaded work. One mutex guards what requests change; the definitions, programs
 * and catalogue are read without it because they stay as compiled. The Received methods let a test
 * look at what arrived.
 */
#include "tools/fakeserver/DayFixture.h"

#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/StrUtils.h"
#include "tests/platform/net/support/TestZip.h"
#include "tests/sync/support/FakeServer.h"
#include "tools/fakeserver/FillablePdf.h"
#include "tools/fakeserver/FixtureCompiler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>

namespace fakeserver {

namespace {

const QString kOrganizationID = QStringLiteral("ORG-1");

// A missing member and a JSON null both give an empty string, so callers can pass the result of
// Find straight in.
QString Text(const json::Node* node) { return node && !node->IsNull() ? node->ValueText() : QString(); }

// A null object, a missing member and a member of another kind all end as nullptr, which lets
// lookups be chained without a check at every step.
const json::Object* Member(const json::Object* object, const char16_t* name) {
    const json::Node* node = object ? object->Find(name) : nullptr;
    return node ? node->AsObject() : nullptr;
}

// The counterpart of Member for arrays, with the same tolerance of null and of other kinds.
const json::Array* Elements(const json::Object* object, const char16_t* name) {
    const json::Node* node = object ? object->Find(name) : nullptr;
    return node ? node->AsArray() : nullptr;
}

// A GUID text in the form the fixture keys files by: braces, upper case.
QString Braced(QString id) {
    // Trimming comes first, or a blank before the brace would lead to a second one. Thus " abc "
    // and "{abc}" both become {ABC}, and an empty text becomes {}.
    id = id.trimmed().toUpper();
    if (!id.startsWith(u'{')) id.prepend(u'{');
    if (!id.endsWith(u'}')) id.append(u'}');
    return id;
}

// Wraps a C++ value in the JSON node of its kind. Bool is tested before the integers because it is
// an integral type too, and true would otherwise be written as 1.
template <class T>
std::unique_ptr<json::Node> Value(T value) {
    if constexpr (std::is_same_v<T, bool>) return std::make_unique<json::Boolean>(value);
    else if constexpr (std::is_integral_v<T>) return std::make_unique<json::Number>(int64_t(value));
    else return std::make_unique<json::String>(QString(value));
}

// Anything that is not a JSON number, a numeric text included, is described as 0, so the member is
// present with a number in every case.
std::unique_ptr<json::Node> NumberOf(const json::Node* node) {
    if (node && node->IsNumber()) return node->Clone();
    return std::make_unique<json::Number>(int64_t(0));
}

// A field of the search index: quotes as the catalogue writes them (">><<"), and the
// field quoted when it holds a comma.
QString CsvField(QString text) {
    // Inner quotes are replaced before the outer ones are added, or the outer ones would be
    // replaced as well. For example 5" lamp, red becomes "5>><< lamp, red" with its quotes.
    text.replace(QLatin1String("\""), QLatin1String(">><<"));
    if (text.contains(u',')) text = u'"' + text + u'"';
    return text;
}

// A missing flag reads as false, so the sources need to give just the flags that are set.
QString Flag(const json::Object& entry, const char16_t* name) {
    const json::Node* node = entry.Find(name);
    return node && node->IsTrue() ? QStringLiteral("true") : QStringLiteral("false");
}

// The file's documents as the file list describes them.
std::unique_ptr<json::Array> DocumentsOf(const json::Object& file) {
    // SignableDocuments is a string that itself holds JSON, hence the second parse. Missing or
    // unreadable text gives an empty list, so that one odd file does not stop the whole file list.
    auto documents = std::make_unique<json::Array>();
    const QString text = Text(file.Find(u"SignableDocuments"));
    if (text.isEmpty()) return documents;
    std::unique_ptr<json::Node> parsed;
    try {
        parsed = json::Parse(text);
    } catch (const json::EJsonException&) {
        return documents;
    }
    const json::Array* list = Elements(parsed->AsObject(), u"documents");
    if (!list) return documents;
    for (const auto& element : list->Items()) {
        const json::Object* d = element->AsObject();
        if (!d) continue;
        auto document = std::make_unique<json::Object>();
        document->Add(QStringLiteral("name"), Value(Text(d->Find(u"name"))));
        auto pages = std::make_unique<json::Array>();
        int count = 0;
        if (const json::Array* p = Elements(d, u"pages"))
            for (const auto& page : p->Items()) {
                pages->Add(Value(Text(page.get())));
                ++count;
            }
        document->Add(QStringLiteral("pages"), std::move(pages));
        document->Add(QStringLiteral("isSigned"), Value(d->Find(u"isSigned") && d->Find(u"isSigned")->IsTrue()));
        // The page count is taken from the pages copied above, not from a member of the document,
        // so the two agree.
        document->Add(QStringLiteral("numberOfPages"), Value(count));
        documents->Add(std::move(document));
    }
    return documents;
}

// The proposals of the file as the file list describes them.
std::unique_ptr<json::Array> ProposalsOf(const json::Object& file) {
    // FileProposals is JSON text in Base64, so it is decoded before it is parsed. The members get
    // other names on the way: id becomes proposalID and assumptions becomes description. Text that
    // cannot be decoded or parsed gives an empty list.
    auto proposals = std::make_unique<json::Array>();
    const QString text = DayFixture::DecodeBase64Member(file, QStringLiteral("FileProposals"));
    if (text.isEmpty()) return proposals;
    std::unique_ptr<json::Node> parsed;
    try {
        parsed = json::Parse(text);
    } catch (const json::EJsonException&) {
        return proposals;
    }
    if (const json::Array* items = Elements(parsed->AsObject(), u"items"))
        for (const auto& element : items->Items()) {
            const json::Object* p = element->AsObject();
            if (!p) continue;
            auto proposal = std::make_unique<json::Object>();
            proposal->Add(QStringLiteral("proposalID"), Value(Text(p->Find(u"id"))));
            proposal->Add(QStringLiteral("title"), Value(Text(p->Find(u"title"))));
            proposal->Add(QStringLiteral("description"), Value(Text(p->Find(u"assumptions"))));
            proposal->Add(QStringLiteral("energySavings"), std::make_unique<json::Array>());
            proposals->Add(std::move(proposal));
        }
    return proposals;
}

// The assessment date of the file's last configuration stage, as ISO text (empty when
// none, also when the configuration or its last stage is of another kind: the file is
// served as it is all the same).
QString AssessmentDateOf(const json::Object& file) {
    const QString text = Text(file.Find(u"Configuration"));
    if (text.isEmpty()) return QString();
    try {
        const std::unique_ptr<json::Node> parsed = json::Parse(text);
        const json::Array* stages = Elements(parsed->AsObject(), u"stages");
        if (!stages || stages->Count() == 0) return QString();
        // At least one stage exists here, as the line before returned for an empty array. The last
        // stage counts even when it has no date and an earlier one has.
        const json::Object* last = stages->At(stages->Count() - 1)->AsObject();
        const QString date = Text(last ? last->Find(u"assessmentDateTime") : nullptr);
        // A date that starts with 1899-12-30 is treated as not set and reported as empty.
        return date.startsWith(QLatin1String("1899-12-30")) ? QString() : date;
    } catch (const std::exception&) {
        return QString();
    }
}

// One element of the file list for a file's object graph, as the server describes the
// files it assigns: ids, kind, state and dates, client, statistics, building,
// utilities, proposals and documents.
std::unique_ptr<json::Object> Descriptor(const json::Object& file, const json::Object* extra) {
    // Works on the parsed object graph alone, apart from the optional extra, so the same code
    // describes compiled files and uploaded ones. Missing texts become empty strings and missing
    // numbers 0; no member is left out.
    auto d = std::make_unique<json::Object>();
    d->Add(QStringLiteral("id"), Value(Text(file.Find(u"ID"))));
    const json::Object* program = Member(&file, u"Program");
    auto info = std::make_unique<json::Object>();
    info->Add(QStringLiteral("fileId"), Value(Text(file.Find(u"FileID"))));
    info->Add(QStringLiteral("fileType"), Value(Text(file.Find(u"FileType"))));
    info->Add(QStringLiteral("fileState"), Value(Text(file.Find(u"FileState"))));
    // The extra comes from the source's "descriptor" member, and its lastUpdated wins over the
    // date in the graph. Uploads do not change the extra, so such a date stays in the list after
    // an upload.
    const QString updated = extra && extra->Find(u"lastUpdated") ? Text(extra->Find(u"lastUpdated")) : Text(file.Find(u"LastModifiedDate"));
    info->Add(QStringLiteral("lastUpdated"), Value(updated));
    // Builds a new object per call because a JSON node has a single owner, and the same user is
    // needed both as the owner and in the AssignedTo array.
    auto user = [] {
        auto assignment = std::make_unique<json::Object>();
        assignment->Add(QStringLiteral("userID"), Value(QString::fromLatin1(testsupport::FakeServer::UserID)));
        return assignment;
    };
    info->Add(QStringLiteral("owner"), user());
    auto assigned = std::make_unique<json::Array>();
    assigned->Add(user());
    info->Add(QStringLiteral("AssignedTo"), std::move(assigned));
    info->Add(QStringLiteral("VisibleTo"), std::make_unique<json::Array>());
    info->Add(QStringLiteral("siteAssessmentDate"), Value(AssessmentDateOf(file)));
    d->Add(QStringLiteral("fileInfo"), std::move(info));
    d->Add(QStringLiteral("programID"), Value(program ? Text(program->Find(u"ID")) : QString()));

    const json::Object* client = Member(&file, u"ClientInfo");
    auto clientInfo = std::make_unique<json::Object>();
    clientInfo->Add(QStringLiteral("company"), Value(Text(client ? client->Find(u"Company") : nullptr)));
    clientInfo->Add(QStringLiteral("street"), Value(Text(client ? client->Find(u"StreetAddress1") : nullptr)));
    clientInfo->Add(QStringLiteral("state"), Value(Text(client ? client->Find(u"State") : nullptr)));
    clientInfo->Add(QStringLiteral("city"), Value(Text(client ? client->Find(u"City") : nullptr)));
    clientInfo->Add(QStringLiteral("zip"), Value(Text(client ? client->Find(u"Zip") : nullptr)));
    d->Add(QStringLiteral("clientInfo"), std::move(clientInfo));

    // The counts are taken from the graph at each call, so they follow uploads: two areas with
    // three items and one item give areaCount 2 and areaItemCount 4.
    int areas = 0, items = 0;
    if (const json::Array* list = Elements(&file, u"Areas"))
        for (const auto& area : list->Items()) {
            // An entity that was written before appears as an object with just a $ref and no
            // $typename. Skipping those keeps an area from being counted twice.
            if (!area->AsObject() || !area->AsObject()->Find(u"$typename")) continue;
            ++areas;
            if (const json::Array* areaItems = Elements(area->AsObject(), u"AreaItems")) items += areaItems->Count();
        }
    // The index of a sum here has to match the position of its key in usageKeys below.
    double usage[4] = {0, 0, 0, 0};  // electricity, oil, gas, water
    auto utilities = std::make_unique<json::Array>();
    if (const json::Array* list = Elements(&file, u"Utilities"))
        for (const auto& element : list->Items()) {
            const json::Object* u = element->AsObject();
            // As with the areas, back references are passed over so that no utility is listed or
            // summed twice.
            if (!u || !u->Find(u"$typename")) continue;
            const QString fuel = Text(u->Find(u"FuelType"));
            double amount = 0;
            // A usage that is missing or not a number adds nothing to the sums; the entry below
            // then shows it as 0.
            if (const json::Node* n = u->Find(u"Usage"); n && n->AsNumber()) n->AsNumber()->ToDouble(amount);
            // Several utilities of one fuel are added together. A fuel outside these four is still
            // listed under utilities but is in none of the sums.
            if (fuel == QLatin1String("electricity")) usage[0] += amount;
            else if (fuel == QLatin1String("oil")) usage[1] += amount;
            else if (fuel == QLatin1String("natural_gas")) usage[2] += amount;
            else if (fuel == QLatin1String("water")) usage[3] += amount;
            auto utility = std::make_unique<json::Object>();
            utility->Add(QStringLiteral("name"), Value(Text(u->Find(u"Name"))));
            utility->Add(QStringLiteral("fuelType"), Value(fuel));
            utility->Add(QStringLiteral("cost"), NumberOf(u->Find(u"Cost")));
            utility->Add(QStringLiteral("usage"), NumberOf(u->Find(u"Usage")));
            utilities->Add(std::move(utility));
        }
    auto statistics = std::make_unique<json::Object>();
    statistics->Add(QStringLiteral("areaCount"), Value(areas));
    statistics->Add(QStringLiteral("areaItemCount"), Value(items));
    const char* usageKeys[] = {"AuditEnergyUsageElectricity", "AuditEnergyUsageOil", "AuditEnergyUsageGas", "AuditEnergyUsageWater"};
    // Fifteen significant digits hide the rounding of binary sums: 0.1 and 0.2 add up to
    // 0.30000000000000004 as a double, but are written as 0.3.
    for (int i = 0; i < 4; ++i)
        statistics->Add(QString::fromLatin1(usageKeys[i]), std::make_unique<json::Number>(QString::number(usage[i], 'g', 15)));
    d->Add(QStringLiteral("fileStatistics"), std::move(statistics));

    // The building may be absent; the ternaries below then yield empty texts and zeros, as was
    // done for the client.
    const json::Object* building = Member(&file, u"BuildingInfo");
    auto buildingInfo = std::make_unique<json::Object>();
    buildingInfo->Add(QStringLiteral("BuildingType"), Value(Text(building ? building->Find(u"BuildingType") : nullptr)));
    buildingInfo->Add(QStringLiteral("FacilityLabel"), Value(Text(building ? building->Find(u"FacilityLabel") : nullptr)));
    buildingInfo->Add(QStringLiteral("TotalArea"), NumberOf(building ? building->Find(u"TotalArea") : nullptr));
    buildingInfo->Add(QStringLiteral("YearBuilt"), NumberOf(building ? building->Find(u"YearBuilt") : nullptr));
    buildingInfo->Add(QStringLiteral("BuildingStatus"), Value(Text(building ? building->Find(u"BuildingStatus") : nullptr)));
    buildingInfo->Add(QStringLiteral("ProposedPowerDensities"), std::make_unique<json::Array>());
    buildingInfo->Add(QStringLiteral("RealPowerDensities"), std::make_unique<json::Array>());
    d->Add(QStringLiteral("buildingInfo"), std::move(buildingInfo));
    d->Add(QStringLiteral("utilities"), std::move(utilities));
    d->Add(QStringLiteral("proposals"), ProposalsOf(file));
    d->Add(QStringLiteral("documents"), DocumentsOf(file));
    return d;
}

// The text with the root's "FileState" set to Done, as the server keeps a file whose
// upload marks it done.
QByteArray MarkedDone(const json::Object& root) {
    // The parsed root is const, so a new object is built from clones. Members keep their order,
    // and FileState is added at the end if the root had none. Nested objects are cloned as they
    // are, so a FileState further down is not touched.
    auto copy = std::make_unique<json::Object>();
    bool set = false;
    for (const json::Object::Pair& pair : root.Pairs()) {
        if (pair.name == QLatin1String("FileState")) {
            copy->Add(pair.name, Value(QStringLiteral("Done")));
            set = true;
        } else {
            copy->Add(pair.name, pair.value->Clone());
        }
    }
    if (!set) copy->Add(QStringLiteral("FileState"), Value(QStringLiteral("Done")));
    return json::ToJsonUtf8(*copy);
}

QString PhotoNameOf(const QString& address) {
    QString name = address.trimmed();
    for (const char* prefix : {"portal://", "mobile://"})
        if (name.startsWith(QLatin1String(prefix))) name = name.mid(int(qstrlen(prefix)));
    return name;
}

// A name that is safe as a file name in the received folder.
QString SafeName(QString name) {
    // Letters, digits, dots, hyphens and underscores stay; the rest becomes underscores, so
    // {A-1}/x turns into _A-1__x. The result is cut to 120 characters.
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_')) c = u'_';
    return name.left(120);
}

}  // namespace

// Held by shared pointer from both the DayFixture and the server's route handler, so it lives
// until the last of them is gone. Compile fills it before the handler is installed; after that,
// requests change fileOrder, fileTexts and the received lists.
struct DayFixture::State {
    Options options;
    std::unique_ptr<FixtureCompiler> compiler;

    // Not recursive. Answer, AnswerUpload and the public accessors of changing data take it;
    // AssignedFiles, ValueListItems, PhotoBytes and Keep do not lock and are called with it held.
    mutable std::mutex mutex;
    QStringList fileOrder;                      // braced ids in list order
    QMap<QString, QByteArray> fileTexts;        // braced upper-case id -> object-graph text
    QMap<QString, QByteArray> descriptorExtras; // braced id -> "descriptor" member of the source
    QMap<QString, QByteArray> programs;         // id -> program JSON
    QByteArray assignedPrograms;
    QByteArray valueListTypes;
    QByteArray mappingGroups;
    QMap<QString, QPair<QString, QStringList>> valueLists;  // name -> (column, values)
    QByteArray searchIndex;
    QMap<QString, QByteArray> classFiles;
    QByteArray catalogueZip;
    QByteArray areaItemCounts;
    QMap<QString, QByteArray> photos;           // name -> bytes
    QStringList missingScripts;

    // In order of arrival. The numbers in the kept file names and the search for a file's latest
    // upload both depend on that order.
    QList<ReceivedUpload> uploads;
    QMap<QString, QByteArray> receivedPhotos;
    QList<QByteArray> activities;
    QList<QByteArray> emails;

    void Compile();
    bool Answer(const testsupport::LoggedRequest& request, net::HttpServerReply& reply);
    bool AnswerUpload(const testsupport::LoggedRequest& request, net::HttpServerReply& reply);
    QByteArray AssignedFiles() const;
    QByteArray ValueListItems(const QString& classIdentifier) const;
    QByteArray PhotoBytes(const QString& nameOrAddress) const;
    void Keep(const QString& relativePath, const QByteArray& bytes) const;
};

// The steps build on one another: definitions first, because their mappings decide the hashes of
// area items, then the catalogue, the programs and the files, and at the end the photos gathered
// along the way. A source that lacks a required part throws EFixtureError, which leaves through
// the constructor, so no server runs on half a fixture.
void DayFixture::State::Compile() {
    // The folder from the options wins, then the environment variable, then the path built into
    // the program; the script folder is chosen the same way.
    QString data = options.dataFolder;
    if (data.isEmpty()) data = qEnvironmentVariable("KELVANE_FAKE_SERVER_DATA");
    if (data.isEmpty()) data = QStringLiteral(KELVANE_FAKE_SERVER_DATA_DIR);
    QString scripts = options.scriptFolder;
    if (scripts.isEmpty()) scripts = qEnvironmentVariable("KELVANE_SCRIPT_RESOURCES");
    if (scripts.isEmpty()) scripts = QStringLiteral(KELVANE_SCRIPT_RESOURCES_DIR);
    compiler = std::make_unique<FixtureCompiler>(data, scripts);
    // Added before anything is compiled, so that the generated document is there for whichever
    // source names it.
    compiler->AddGeneratedPicture(QStringLiteral("service-agreement.pdf"), ServiceAgreementPdf());
    FixtureCompiler& c = *compiler;

    // The index lists the paths of the other sources: one for the definitions, one for the
    // catalogue, and arrays for the programs and files.
    const std::unique_ptr<json::Node> index = c.ReadJson(QStringLiteral("fixture.json"));
    const json::Object* indexObject = index->AsObject();
    if (!indexObject) throw EFixtureError(QStringLiteral("fixture.json holds no object"));

    // Definitions.
    const QString definitionsPath = Text(indexObject->Find(u"definitions"));
    // The path is passed a second time as the source name, so an error tells which source it comes
    // from.
    const std::unique_ptr<json::Node> definitions = c.Compile(*c.ReadJson(definitionsPath), definitionsPath);
    const json::Object* d = definitions->AsObject();
    if (!d || !d->Find(u"mappingGroups") || !d->Find(u"valueListTypes"))
        throw EFixtureError(definitionsPath + QStringLiteral(": mappingGroups or valueListTypes missing"));
    mappingGroups = json::ToJsonUtf8(*d->Find(u"mappingGroups"));
    valueListTypes = json::ToJsonUtf8(*d->Find(u"valueListTypes"));
    // Has to come before the catalogue and the files are compiled: an area item without a mapping
    // gets the digest of empty input instead of its real hash.
    c.UseMappings(*d->Find(u"mappingGroups"));
    // Maps a class identifier to the column its values belong in, for use with the value lists
    // just below.
    QMap<QString, QString> columns;
    if (const json::Array* types = d->Find(u"valueListTypes")->AsArray())
        for (const auto& type : types->Items())
            if (const json::Object* t = type->AsObject())
                columns.insert(Text(t->Find(u"ClassIdentifier")), Text(t->Find(u"ColumnName")));
    if (const json::Object* lists = Member(d, u"valueLists"))
        for (const json::Object::Pair& pair : lists->Pairs()) {
            // Numbers are kept as text too; ValueListItems turns them back into numbers where the
            // column asks for it.
            QStringList values;
            if (const json::Array* array = pair.value->AsArray())
                for (const auto& value : array->Items()) values << value->ValueText();
            // A list whose class has no value list type falls back to StringValue, and its items
            // then have null in both number columns.
            valueLists.insert(pair.name, {columns.value(pair.name, QStringLiteral("StringValue")), values});
        }

    // Catalogue: the search index and one class file per class, each item a document of its own.
    const QString cataloguePath = Text(indexObject->Find(u"catalogue"));
    const std::unique_ptr<json::Node> catalogueSource = c.ReadJson(cataloguePath);
    const json::Array* entries = Elements(catalogueSource->AsObject(), u"entries");
    if (!entries) throw EFixtureError(cataloguePath + QStringLiteral(": no entries"));
    QMap<QString, int> perClass;
    for (const auto& entryNode : entries->Items()) {
        const json::Object* entry = entryNode->AsObject();
        const json::Object* source = Member(entry, u"item");
        if (!entry || !source) throw EFixtureError(cataloguePath + QStringLiteral(": an entry without its item"));
        // The entry's item is copied with $selfcontained put right after $typename, which makes it
        // the root of its own document. The sources therefore do not need to carry the marker
        // themselves.
        auto rooted = std::make_unique<json::Object>();
        for (const json::Object::Pair& pair : source->Pairs()) {
            rooted->Add(pair.name, pair.value->Clone());
            if (pair.name == QLatin1String("$typename")) rooted->Add(QStringLiteral("$selfcontained"), Value(true));
        }
        const std::unique_ptr<json::Node> item = c.Compile(*rooted, cataloguePath);
        const json::Object& i = *item->AsObject();
        const QString classIdentifier = Text(i.Find(u"ClassIdentifier"));
        const QString id = Text(i.Find(u"ID"));
        const QString name = Text(i.Find(u"Name"));
        // Compile adds this member from the class mapping, so the hash in the CSV lines and the
        // one inside the item's graph agree.
        const QString hash = Text(i.Find(u"AreaItemHashID"));
        const QString caption = Text(entry->Find(u"caption"));
        // The lines of the class files write name and caption without quotes, so a comma in either
        // would shift the columns after it. Such an entry stops the compilation.
        if (name.contains(u',') || caption.contains(u','))
            throw EFixtureError(cataloguePath + QStringLiteral(": a catalogue name holds a comma: ") + name);
        // Columns: search text, class, item id, control, caption, hash, recommended, filter
        // value, all funding sources, existing and recommended, must be changed.
        searchIndex += QStringList{CsvField(Text(entry->Find(u"search"))), classIdentifier, id, Flag(*entry, u"isControl"),
                                   CsvField(caption), hash, Flag(*entry, u"recommended"), CsvField(Text(entry->Find(u"filter"))),
                                   Flag(*entry, u"allFundingSources"), Flag(*entry, u"existingAndRecommended"),
                                   Flag(*entry, u"mustBeChanged")}
                           .join(u',')
                           .toUtf8() +
                       '\n';
        // Columns: item id, class, name, hash, caption, then the item's object graph in
        // double quotes, its own quotes kept.
        classFiles[classIdentifier] += QStringList{id, classIdentifier, name, hash, caption}.join(u',').toUtf8() + ",\"" +
                                       json::ToJsonUtf8(i) + "\"\n";
        // A class met for the first time starts at 0 in the map, so this counts the entries of
        // each class for AllAreaItemCounts.
        ++perClass[classIdentifier];
    }
    // The archive holds searchIndex.csv first and then one file per class, named after the class
    // identifier, in the sorted order of the map.
    std::vector<testsupport::ZipTestEntry> zipEntries;
    zipEntries.push_back({"searchIndex.csv", searchIndex});
    for (auto it = classFiles.cbegin(); it != classFiles.cend(); ++it)
        zipEntries.push_back({(it.key() + QStringLiteral(".csv")).toUtf8(), it.value()});
    catalogueZip = testsupport::ZipBytes(zipEntries);
    // One element per class that has catalogue entries. Three entries of class Lamp give name
    // Lamp, tag lamp and count 3.
    auto counts = std::make_unique<json::Array>();
    for (auto it = perClass.cbegin(); it != perClass.cend(); ++it) {
        auto count = std::make_unique<json::Object>();
        count->Add(QStringLiteral("typeName"), Value(QStringLiteral("IBF_AreaItem")));
        count->Add(QStringLiteral("name"), Value(it.key()));
        count->Add(QStringLiteral("tag"), Value(it.key().toLower()));
        count->Add(QStringLiteral("navigationItem"), Value(it.key()));
        count->Add(QStringLiteral("count"), Value(it.value()));
        counts->Add(std::move(count));
    }
    areaItemCounts = json::ToJsonUtf8(*counts);

    // Programs.
    QMap<QString, QByteArray> logoFiles;
    // A program source is split in two: its descriptor joins the list of assigned programs, and
    // its program part is served on a route of its own under the descriptor's id.
    auto descriptors = std::make_unique<json::Array>();
    if (const json::Array* list = Elements(indexObject, u"programs"))
        for (const auto& pathNode : list->Items()) {
            const QString path = Text(pathNode.get());
            const std::unique_ptr<json::Node> compiled = c.Compile(*c.ReadJson(path), path);
            const json::Object* descriptor = Member(compiled->AsObject(), u"descriptor");
            const json::Object* program = Member(compiled->AsObject(), u"program");
            if (!descriptor || !program) throw EFixtureError(path + QStringLiteral(": descriptor or program missing"));
            // The key is the id as the descriptor spells it, without the bracing done for files,
            // so Program has to be asked with the same spelling.
            programs.insert(Text(descriptor->Find(u"id")), json::ToJsonUtf8(*program));
            descriptors->Add(descriptor->Clone());
            // The logos are served under the file names the programs give them.
            if (const json::Array* logos = Elements(Member(program, u"Logos"), u"items"))
                for (const auto& logo : logos->Items()) {
                    const QString name = Text(logo->AsObject() ? logo->AsObject()->Find(u"logoFilename") : nullptr);
                    // The name is appended to photos/ to read the logo, so it may not contain a
                    // path separator, and an empty name would leave just the folder.
                    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
                        throw EFixtureError(path + QStringLiteral(": a logo without a plain file name"));
                    logoFiles[name] = c.Read(QStringLiteral("photos/") + name);
                }
        }
    assignedPrograms = json::ToJsonUtf8(*descriptors);

    // Files.
    if (const json::Array* list = Elements(indexObject, u"files"))
        for (const auto& pathNode : list->Items()) {
            const QString path = Text(pathNode.get());
            const std::unique_ptr<json::Node> compiled = c.Compile(*c.ReadJson(path), path);
            const json::Object* file = Member(compiled->AsObject(), u"file");
            if (!file) throw EFixtureError(path + QStringLiteral(": no file"));
            // Files are keyed by the braced upper-case form here and in the lookups, so a request
            // finds its file whatever case or bracing it uses.
            const QString id = Braced(Text(file->Find(u"ID")));
            fileOrder << id;
            fileTexts.insert(id, json::ToJsonUtf8(*file));
            // The extra is optional; without it the file list describes the file from its graph
            // alone.
            if (const json::Object* extra = Member(compiled->AsObject(), u"descriptor"))
                descriptorExtras.insert(id, json::ToJsonUtf8(*extra));
        }

    // Taken after everything is compiled, because compiling is what gathers the pictures that
    // markers name. The logos are added afterwards and win should a name occur twice.
    photos = c.Photos();
    for (auto it = logoFiles.cbegin(); it != logoFiles.cend(); ++it) photos.insert(it.key(), it.value());
    missingScripts = c.MissingScripts();
}

// Parses the stored texts anew for each request, so the list shows the latest uploads. Compile and
// AnswerUpload both store objects, and both give an id its text when they list it, which is why
// AsObject is used here without a check.
QByteArray DayFixture::State::AssignedFiles() const {
    auto list = std::make_unique<json::Array>();
    for (const QString& id : fileOrder) {
        const std::unique_ptr<json::Node> file = json::ParseUtf8(fileTexts.value(id));
        std::unique_ptr<json::Node> extra;
        if (descriptorExtras.contains(id)) extra = json::ParseUtf8(descriptorExtras.value(id));
        list->Add(Descriptor(*file->AsObject(), extra ? extra->AsObject() : nullptr));
    }
    return json::ToJsonUtf8(*list);
}

// An unknown class gives an empty array, not an error. Items are numbered from 1 within their
// class, as in Lamp-1 and Lamp-2.
QByteArray DayFixture::State::ValueListItems(const QString& classIdentifier) const {
    auto list = std::make_unique<json::Array>();
    const auto found = valueLists.constFind(classIdentifier);
    if (found != valueLists.constEnd()) {
        int n = 0;
        for (const QString& value : found->second) {
            auto item = std::make_unique<json::Object>();
            item->Add(QStringLiteral("ClassIdentifier"), Value(classIdentifier));
            item->Add(QStringLiteral("organizationID"), Value(kOrganizationID));
            item->Add(QStringLiteral("id"), Value(QStringLiteral("%1-%2").arg(classIdentifier).arg(++n)));
            // The text is given for every column. In a list with the column IntegerValue, the
            // value 4 has StringValue "4", IntegerValue 4 and FloatValue null.
            item->Add(QStringLiteral("StringValue"), Value(value));
            if (found->first == QLatin1String("FloatValue")) item->Add(QStringLiteral("FloatValue"), std::make_unique<json::Number>(value));
            else item->Add(QStringLiteral("FloatValue"), std::make_unique<json::Null>());
            if (found->first == QLatin1String("IntegerValue")) item->Add(QStringLiteral("IntegerValue"), std::make_unique<json::Number>(value));
            else item->Add(QStringLiteral("IntegerValue"), std::make_unique<json::Null>());
            list->Add(std::move(item));
        }
    }
    return json::ToJsonUtf8(*list);
}

// A photo that was uploaded hides a fixture picture of the same name. An unknown name gives empty
// bytes, which the photo route turns into a 404.
QByteArray DayFixture::State::PhotoBytes(const QString& nameOrAddress) const {
    const QString name = PhotoNameOf(nameOrAddress);
    if (receivedPhotos.contains(name)) return receivedPhotos.value(name);
    return photos.value(name);
}

// Does nothing when no folder for received data is set. A file that cannot be opened is passed
// over, and the answer to the client does not depend on it.
void DayFixture::State::Keep(const QString& relativePath, const QByteArray& bytes) const {
    if (options.receivedFolder.isEmpty()) return;
    const QString path = QDir(options.receivedFolder).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and renames it on commit, so someone watching the
    // folder does not see a half-written file.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

// Serves both upload routes. It takes the mutex itself, so it has to be called without it.
// Whatever it decides, it returns true, as the request is then fully answered.
bool DayFixture::State::AnswerUpload(const testsupport::LoggedRequest& request, net::HttpServerReply& reply) {
    std::unique_ptr<json::Node> body;
    try {
        body = json::ParseUtf8(request.body);
    } catch (const json::EJsonException&) {
    }
    const json::Object* root = body ? body->AsObject() : nullptr;
    // Covers a body that is not JSON, one whose root is no object and one without an ID. They are
    // refused with 400 before anything is recorded, so each recorded upload can be parsed again
    // later.
    if (!root || !root->Find(u"ID")) {
        reply.status = 400;
        reply.body.clear();
        return true;
    }
    ReceivedUpload upload;
    upload.route = request.route;
    upload.id = request.QueryValue(QStringLiteral("id"));
    upload.markAsDone = request.QueryValue(QStringLiteral("markAsDone")) == QLatin1String("true");
    upload.isFileChanged = request.QueryValue(QStringLiteral("isFileChanged")) == QLatin1String("true");
    upload.body = request.body;
    // The file is stored under the ID in its body, while the kept file names and ReceivedFile go
    // by the id of the query.
    const QString id = Braced(Text(root->Find(u"ID")));
    {
        // The lock is held across the list, the stored text and the kept files, so the numbers in
        // the names match the order of the uploads even when two arrive together.
        std::lock_guard lock(mutex);
        uploads << upload;
        // Done work leaves the user's list, as the synchronisation screen tells the
        // user; kept there on request, as Done.
        if (upload.markAsDone && !options.assignDoneFiles) fileOrder.removeAll(id);
        else if (!fileOrder.contains(id)) fileOrder << id;
        // The text is replaced for finished work too, so Files/File still returns a file that has
        // left the list. Marking as done overrides the state the body gives.
        fileTexts.insert(id, upload.markAsDone ? MarkedDone(*root) : request.body);
        // Taken after the upload was appended, so the first one is number 1. With the id {A-1}
        // sent to Files/PostOrPutFile it is kept as files/001-_A-1_-PostOrPutFile.json.
        const int n = int(uploads.size());
        const QString name = QStringLiteral("files/%1-%2-%3.json")
                                 .arg(n, 3, 10, QLatin1Char('0'))
                                 .arg(SafeName(upload.id), request.route.section(u'/', -1));
        // What is kept is the body as received, not the copy marked Done.
        Keep(name, request.body);
        // This name has no number, so it is overwritten and shows the latest upload for the id.
        Keep(QStringLiteral("files/%1.json").arg(SafeName(upload.id)), request.body);
        // The index is written out whole after each upload, from the list in memory. The texts go
        // into one arg call together, so a percent sign in an id is not taken for a placeholder.
        QByteArray index;
        int i = 0;
        for (const ReceivedUpload& u : uploads)
            index += QStringLiteral("%1 %2 id=%3 markAsDone=%4 isFileChanged=%5\n")
                         .arg(++i)
                         .arg(u.route, u.id, u.markAsDone ? QStringLiteral("true") : QStringLiteral("false"),
                              u.isFileChanged ? QStringLiteral("true") : QStringLiteral("false"))
                         .toUtf8();
        Keep(QStringLiteral("files/index.txt"), index);
    }
    // Built from the local copy of the upload, so the mutex is no longer needed. The ID returned
    // is the one from the query, in the client's own spelling.
    auto answer = std::make_unique<json::Object>();
    answer->Add(QStringLiteral("ID"), Value(upload.id));
    reply.status = 200;
    reply.contentType = "application/json";
    reply.body = json::ToJsonUtf8(*answer);
    return true;
}

// Returns true when the reply is complete and false to leave the request to the server's own
// handling. Each branch takes the mutex for itself, so there is no lock at the top.
bool DayFixture::State::Answer(const testsupport::LoggedRequest& request, net::HttpServerReply& reply) {
    const QByteArray& method = request.method;
    const QString& route = request.route;
    if (method == "GET" && route == QLatin1String("Files/AssignedFiles")) {
        std::lock_guard lock(mutex);
        reply.body = AssignedFiles();
        return true;
    }
    if (method == "GET" && route == QLatin1String("Files/File")) {
        std::lock_guard lock(mutex);
        const QString id = Braced(request.QueryValue(QStringLiteral("id")));
        // An unknown id gets a 404 with an empty body. The test is on fileTexts and not on the
        // list, so a finished file can still be fetched.
        if (!fileTexts.contains(id)) {
            reply.status = 404;
            reply.body.clear();
        } else {
            reply.body = fileTexts.value(id);
        }
        return true;
    }
    if (method == "GET" && route == QLatin1String("ValueListItems")) {
        std::lock_guard lock(mutex);
        reply.body = ValueListItems(request.QueryValue(QStringLiteral("classIdentifier")));
        return true;
    }
    if (method == "GET" && route == QLatin1String("Photos/Photo")) {
        const QString address = request.QueryValue(QStringLiteral("photoURI"));
        std::lock_guard lock(mutex);
        const QByteArray bytes = PhotoBytes(address);
        // Empty bytes stand for a photo that is in neither map, so an empty picture is reported as
        // not found as well.
        if (bytes.isEmpty()) {
            reply.status = 404;
            reply.body.clear();
            return true;
        }
        auto answer = std::make_unique<json::Object>();
        // The address goes back as the client sent it, with its prefix, although the lookup used
        // the bare name.
        answer->Add(QStringLiteral("name"), Value(address));
        answer->Add(QStringLiteral("data"), Value(rtl::EncodeBase64(bytes)));
        reply.body = json::ToJsonUtf8(*answer);
        return true;
    }
    // Called before any lock is taken here: AnswerUpload locks the same mutex, and locking it
    // twice on one thread would hang.
    if ((method == "POST" && route == QLatin1String("Files/PostOrPutFile")) ||
        (method == "PUT" && route == QLatin1String("Files/PutFailedFile")))
        return AnswerUpload(request, reply);
    if (method == "PUT" && route == QLatin1String("Photos/Photo")) {
        QString name;
        QByteArray bytes;
        // Parsing and decoding happen before the lock, as they touch no shared data. Any failure
        // clears the name, so bad JSON, bad Base64 and a missing name all end in the same 400.
        try {
            const std::unique_ptr<json::Node> body = json::ParseUtf8(request.body);
            const json::Object* photo = body->AsObject();
            name = PhotoNameOf(Text(photo ? photo->Find(u"name") : nullptr));
            bytes = rtl::DecodeBase64(Text(photo ? photo->Find(u"data") : nullptr));
        } catch (const std::exception&) {
            name.clear();
        }
        if (name.isEmpty()) {
            reply.status = 400;
            reply.body.clear();
            return true;
        }
        std::lock_guard lock(mutex);
        // A later photo of the same name replaces the earlier one, here and in the folder.
        receivedPhotos.insert(name, bytes);
        Keep(QStringLiteral("photos/") + SafeName(name), bytes);
        reply.body.clear();
        return true;
    }
    if (method == "PUT" && route == QLatin1String("FileActivities/Activity")) {
        std::lock_guard lock(mutex);
        activities << request.body;
        // The number is the size after appending, so the first activity is kept as
        // activities/001.json; emails are numbered the same way.
        Keep(QStringLiteral("activities/%1.json").arg(activities.size(), 3, 10, QLatin1Char('0')), request.body);
        return false;  // answered as the small fixture does
    }
    if (method == "PUT" && route == QLatin1String("Email")) {
        std::lock_guard lock(mutex);
        emails << request.body;
        Keep(QStringLiteral("emails/%1.json").arg(emails.size(), 3, 10, QLatin1Char('0')), request.body);
        return false;
    }
    return false;
}

DayFixture::DayFixture(testsupport::FakeServer& server) : DayFixture(server, Options{}) {}

// Compiles before touching the server, so a faulty source throws while the server still has its
// earlier routes and handler.
DayFixture::DayFixture(testsupport::FakeServer& server, const Options& options) : m_state(std::make_shared<State>()) {
    m_state->options = options;
    m_state->Compile();
    State& s = *m_state;
    server.SetFixture(QStringLiteral("ValueListTypes"), s.valueListTypes);
    server.SetFixture(QStringLiteral("AreaItemTypes/MappingGroups"), s.mappingGroups);
    server.SetFixture(QStringLiteral("Programs/AssignedPrograms"), s.assignedPrograms);
    // The same list is served on two routes.
    server.SetFixture(QStringLiteral("Programs"), s.assignedPrograms);
    for (auto it = s.programs.cbegin(); it != s.programs.cend(); ++it)
        server.SetFixture(QStringLiteral("Programs/Program/") + it.key(), it.value());
    server.SetFixture(QStringLiteral("AreaItems/AreaItemsForUserAsZIP"), s.catalogueZip);
    server.SetFixture(QStringLiteral("AreaItems/AllAreaItemCounts"), s.areaItemCounts);
    // The handler captures its own shared pointer and not this, so it stays valid if the server
    // outlives the DayFixture.
    std::shared_ptr<State> state = m_state;
    server.SetRouteHandler([state](const testsupport::LoggedRequest& request, net::HttpServerReply& reply) {
        return state->Answer(request, reply);
    });
}

DayFixture::~DayFixture() = default;

// The same name gives the same GUID here as in a source's $guid marker, which lets a test name an
// entity without reading it from the sources. The five ID methods below rely on this, so their
// names have to match those in the sources.
QString DayFixture::Guid(const QString& name) { return FixtureGuid(name); }
QString DayFixture::PhotoName(const QString& file) { return FixturePhotoName(file); }
QString DayFixture::SiteAssessmentID() { return Guid(QStringLiteral("file/site-assessment")); }
QString DayFixture::InstallationID() { return Guid(QStringLiteral("file/installation")); }
QString DayFixture::InspectionID() { return Guid(QStringLiteral("file/inspection")); }
QString DayFixture::LightingProgramID() { return Guid(QStringLiteral("program/commercial-lighting")); }
QString DayFixture::SmallBusinessProgramID() { return Guid(QStringLiteral("program/small-business")); }

// A copy taken under the lock, as uploads can change the list. Ids come braced and in upper case;
// a file uploaded as done is absent unless assignDoneFiles is set.
QStringList DayFixture::FileIDs() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->fileOrder;
}

// Accepts the id in any case and with or without braces. After an upload this is the uploaded
// text; an unknown id gives an empty result.
QByteArray DayFixture::FileText(const QString& id) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->fileTexts.value(Braced(id));
}

// Read without the lock, like the program, catalogue and search index below, because none of them
// changes after the constructor. Other routes give an empty result.
QByteArray DayFixture::Definitions(const QString& route) const {
    if (route == QLatin1String("ValueListTypes")) return m_state->valueListTypes;
    if (route == QLatin1String("AreaItemTypes/MappingGroups")) return m_state->mappingGroups;
    return QByteArray();
}

QByteArray DayFixture::Program(const QString& id) const { return m_state->programs.value(id); }
QByteArray DayFixture::CatalogueZip() const { return m_state->catalogueZip; }
QByteArray DayFixture::SearchIndexCsv() const { return m_state->searchIndex; }
QStringList DayFixture::MissingScripts() const { return m_state->missingScripts; }

// Takes a bare name or a full address, and prefers a received photo over the fixture's own, as the
// photo route does.
QByteArray DayFixture::Photo(const QString& nameOrAddress) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->PhotoBytes(nameOrAddress);
}

QList<DayFixture::ReceivedUpload> DayFixture::ReceivedFiles() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->uploads;
}

// Gives the body of the latest upload for the id as the client sent it, without the Done mark that
// the stored text may have. The result is nullptr when no upload came for it.
std::unique_ptr<json::Node> DayFixture::ReceivedFile(const QString& id) const {
    const QString wanted = Braced(id);
    std::lock_guard lock(m_state->mutex);
    // Walks from the newest upload back, so the first match is the latest. The ids are braced for
    // the comparison because uploads keep them as the query spelled them.
    for (auto it = m_state->uploads.crbegin(); it != m_state->uploads.crend(); ++it)
        if (Braced(it->id) == wanted) return json::ParseUtf8(it->body);
    return nullptr;
}

QMap<QString, QByteArray> DayFixture::ReceivedPhotos() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->receivedPhotos;
}

QList<QByteArray> DayFixture::ReceivedActivities() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->activities;
}

QList<QByteArray> DayFixture::ReceivedEmails() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->emails;
}

// Takes no lock of its own, since ReceivedFile and ReceivedPhotos both do and the mutex cannot be
// taken twice. No upload or no documents text gives an empty list.
QList<DayFixture::ReceivedDocument> DayFixture::ReceivedDocuments(const QString& id) const {
    QList<ReceivedDocument> documents;
    const std::unique_ptr<json::Node> file = ReceivedFile(id);
    const json::Object* root = file ? file->AsObject() : nullptr;
    const QString text = Text(root ? root->Find(u"SignableDocuments") : nullptr);
    if (text.isEmpty()) return documents;
    // Unlike in the file list, unreadable text is not passed over here: the exception reaches the
    // caller.
    const std::unique_ptr<json::Node> parsed = json::Parse(text);
    const json::Array* list = Elements(parsed->AsObject(), u"documents");
    if (!list) return documents;
    // Copied once before the loop, so all pages are looked up in the same set of photos.
    const QMap<QString, QByteArray> photos = ReceivedPhotos();
    for (const auto& element : list->Items()) {
        const json::Object* d = element->AsObject();
        if (!d) continue;
        ReceivedDocument document;
        document.name = Text(d->Find(u"name"));
        document.documentType = Text(d->Find(u"documentType"));
        document.isPDF = d->Find(u"isPDF") && d->Find(u"isPDF")->IsTrue();
        document.isStoredAsPhotos = d->Find(u"isStoredAsPhotos") && d->Find(u"isStoredAsPhotos")->IsTrue();
        document.isSigned = d->Find(u"isSigned") && d->Find(u"isSigned")->IsTrue();
        if (const json::Array* pages = Elements(d, u"pages"))
            for (const auto& page : pages->Items()) {
                document.pages << Text(page.get());
                // Added in step with pages, so equal indices belong together. A page whose photo
                // was not received has empty bytes, even if the fixture has a picture of that
                // name.
                document.bytes << photos.value(PhotoNameOf(Text(page.get())));
            }
        documents << document;
    }
    return documents;
}

// Searches depth first and returns the first match, testing an object before its members. A back
// reference has no $typename and so does not match. Graphs held as text or Base64 inside a string
// are not entered. The pointer leads into the given graph and is valid as long as that is.
const json::Object* DayFixture::FindEntity(const json::Node& graph, const QString& typeName, const QString& id) {
    if (const json::Object* object = graph.AsObject()) {
        if (Text(object->Find(u"$typename")) == typeName && Braced(Text(object->Find(u"ID"))) == Braced(id)) return object;
        for (const json::Object::Pair& pair : object->Pairs())
            if (const json::Object* found = FindEntity(*pair.value, typeName, id)) return found;
    } else if (const json::Array* array = graph.AsArray()) {
        for (const auto& element : array->Items())
            if (const json::Object* found = FindEntity(*element, typeName, id)) return found;
    }
    return nullptr;
}

QString DayFixture::DecodeBase64Member(const json::Object& entity, const QString& member) {
    const QString text = Text(entity.Find(member));
    // The text null counts as no value, just like a missing or empty member.
    if (text.isEmpty() || text == QLatin1String("null")) return QString();
    try {
        // For example dGV4dA== gives text. If decoding throws, the result is an empty string, so
        // callers cannot tell bad Base64 from a missing value.
        return QString::fromUtf8(rtl::DecodeBase64(text));
    } catch (const std::exception&) {
        return QString();
    }
}

}  // namespace fakeserver
