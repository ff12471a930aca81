/*
 * Answers HTTP requests on a loopback port from canned data, so that synchronisation code can run
 * against it in-process. The constructor fills the fixtures and then starts listening; Handle()
 * logs a request and picks a scripted reply, a counted failure or Answer(). Answer() issues
 * tokens, checks them through Authorised() and serves the default routes. Tests change and read
 * the same state while requests arrive, so m_mutex guards it, and Answer() and Authorised() rely
 * on Handle() holding that lock. Delayed replies wait without it, and the destructor wakes them
 * before it stops the server.
 */
#include "tests/sync/support/FakeServer.h"

#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/rtl/StrUtils.h"
#include "tests/platform/net/support/TestCertificates.h"
#include "tests/platform/net/support/TestZip.h"

#include <chrono>

namespace testsupport {

namespace {

// The ids are kept in braces and upper case. The program and file lookups compare them as exact
// text, so a test must pass them in this form.
const QString ProgramOne = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000001}");
const QString ProgramTwo = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000002}");
const QString FileOne = QStringLiteral("{F11E0000-0000-4000-8000-000000000001}");
const QString FileTwo = QStringLiteral("{F11E0000-0000-4000-8000-000000000002}");

// One price row of a funding source in the server's form: every member of its model,
// materialTaxPercentage a text (empty when the program sets none).
QByteArray CostRow(const char* id, const char* catalogItemID, double materialPrice, const char* materialTax) {
    // One arg() call with four values fills the places in a single pass, so a percent sign inside
    // a value is not taken for another place. %2 is used twice: "LED-1" gives catalogItemID
    // "LED-1" and productCode "P-LED-1". %3 stands outside quotes and becomes a JSON number, while
    // %4 stays a text even when empty.
    return QStringLiteral(
               R"({"id":"%1","catalogItemID":"%2","productCode":"P-%2","materialPrice":%3,"materialTaxPercentage":"%4",)"
               R"("installationPrice":12.0,"installationTaxPercentage":0.0,"measureCode":"LGT-01","measureTypeCode":"Retrofit",)"
               R"("subProgramCode":"SB","measureReportGroup":"Lighting","measureMaxPrice":40.0,"measureMaxCost":60.0,)"
               R"("measureMaxCostUnit":"each","measureMaxCostUnitQty":1.0,"measurePriority":true,"BudgetTypeID":"B-1",)"
               R"("measureClassification":"Lighting","measureReimbursementCode":"R-1","measureUtilityRebate":"10",)"
               R"("measurePreCondition":"","measurePostCondition":"","measureDeemedSavingsValue":"120",)"
               R"("measureDeemedSavingsUnits":"kWh","incentive":null,"applicability":null})")
        .arg(QString::fromLatin1(id), QString::fromLatin1(catalogItemID), QString::number(materialPrice),
             QString::fromLatin1(materialTax))
        .toUtf8();
}

// Two sources pricing the catalogue's items (their catalogItemID is the index's
// objectCaption).
const QByteArray FundingSourcesJson =
    R"({"fundingSources":[{"id":"fs1","name":"Utility Rebate","costItems":[)" + CostRow("c1", "LED-1", 24.5, "6.25") +
    "," + CostRow("c2", "LED-2", 8.75, "") + R"(]},{"id":"fs2","name":"State Energy Fund","costItems":[)" +
    CostRow("c3", "LED-2", 9.0, "5") + "]}]}";

// The catalogue: three items of the class "LED" (whose mapping the definitions
// carry), one existing and recommended, one recommended only, one existing only for
// office buildings (the program's filter column is the building type).
struct CatalogueItem {
    const char* name;
    const char* id;
    const char* caption;  // the objectCaption, compared with the funding sources' catalogItemID
    const char* hash;
    // Written as the words true and false into the seventh and tenth columns of the search index.
    bool recommended, existingAndRecommended;
    // An empty text leaves the filter column of the index blank.
    const char* filterProperty;
    bool allFundingSources, mustBeChanged;
    // These go only into the class file, as F1 and MaterialCost; the search index carries neither.
    double watts, price;
};
// LED-1 is priced by the first funding source alone, LED-2 by both (8.75 and 9), and LED-3 by
// neither; LED-3 is also the one item with allFundingSources set. A change of a caption here must
// be made in the CostRow() calls too, or the item loses its prices.
const CatalogueItem kCatalogue[] = {
    {"LED Tube 4ft 18W", "{C0A7A100-0000-4000-8000-000000000001}", "LED-1", "5D41402ABC4B2A76", false, true, "", false,
     false, 18, 24.5},
    {"LED Bulb A19 9W", "{C0A7A100-0000-4000-8000-000000000002}", "LED-2", "7D793037A0760186", true, false, "", false,
     true, 9, 8.75},
    {"LED Panel 2x4 40W", "{C0A7A100-0000-4000-8000-000000000003}", "LED-3", "9E107D9D372BB682", false, false, "Office",
     true, false, 40, 95},
};

const char* BooleanText(bool value) { return value ? "true" : "false"; }

// fundingSources is pasted in as it stands, so it must be a complete JSON value: an object, or a
// text that already has its quotes and escapes. The title is pasted unescaped as well and must
// hold no quotes or backslashes.
QByteArray ProgramJson(const QString& title, const QByteArray& fundingSources) {
    return QByteArray(R"({"title":")") + title.toUtf8() + R"(","description":"Program )" + title.toUtf8() +
           R"(","isMultiFamily":false,"fundingSources":)" + fundingSources +
           R"(,"IsMultiInstallerMode":true,"UsesRecommendations":true,"TaxInstallation":0.0625,"TaxMaterial":0.05,)"
           R"("FilterColumn":"BuildingInfo.BuildingType","Logos":{"items":[{"utilityName":"Eversource","logoFilename":"eversource.png"}]}})";
}

// The smallest object graph served for a file: an id, a type and no areas. The id is repeated
// inside the text, so it should equal the key the text is stored under.
QByteArray FileText(const QString& id) {
    return QByteArray(R"({"$typename":"IBF_File","$id":1,"$selfcontained":true,"ID":")") + id.toUtf8() +
           R"(","FileType":"SiteAssessment","Areas":[]})";
}

QByteArray JsonText(const json::Node& node) { return json::ToJsonUtf8(node); }

}  // namespace

// Builds one line per catalogue item, without a heading line. The first item gives "LED Tube 4ft
// 18W,LED,{C0A7A100-0000-4000-8000-000000000001},false,LED-1,5D41402ABC4B2A76,false,,false,true,false".
// No field is quoted, so a name or caption with a comma would shift the columns after it.
QByteArray FakeServer::SearchIndexCsv() {
    // Columns: search text, class, item id, control, caption, hash, recommended,
    // filter value, all funding sources, existing and recommended, must be changed.
    QByteArray csv;
    for (const CatalogueItem& item : kCatalogue)
        csv += QStringLiteral("%1,LED,%2,false,%3,%4,%5,%6,%7,%8,%9\n")
                   .arg(QString::fromLatin1(item.name), QString::fromLatin1(item.id), QString::fromLatin1(item.caption),
                        QString::fromLatin1(item.hash), QString::fromLatin1(BooleanText(item.recommended)),
                        QString::fromLatin1(item.filterProperty), QString::fromLatin1(BooleanText(item.allFundingSources)),
                        QString::fromLatin1(BooleanText(item.existingAndRecommended)),
                        QString::fromLatin1(BooleanText(item.mustBeChanged)))
                   .toUtf8();
    return csv;
}

// Builds the class file from the same table as the search index, so id, name, hash and caption
// agree between the two. The id, name and hash occur twice in a line, as columns and inside the
// JSON; the first item ends with "F1":18,"MaterialCost":24.5. The line end is a separate ordinary
// literal because a raw literal would keep \n as two characters.
QByteArray FakeServer::CatalogueClassCsv() {
    // Columns: item id, class, name, hash, caption, then the item's object-graph JSON
    // in double quotes, its own quotes not doubled.
    QByteArray csv;
    for (const CatalogueItem& item : kCatalogue)
        csv += QStringLiteral(R"(%1,LED,%2,%3,%4,"{"$typename":"IBF_AreaItem","$id":1,"$selfcontained":true,"ID":"%1",)"
                              R"("Name":"%2","ClassIdentifier":"LED","AreaItemHashID":"%3","F1":%5,"MaterialCost":%6}")"
                              "\n")
                   .arg(QString::fromLatin1(item.id), QString::fromLatin1(item.name), QString::fromLatin1(item.hash),
                        QString::fromLatin1(item.caption), QString::number(item.watts), QString::number(item.price))
                   .toUtf8();
    return csv;
}

QByteArray FakeServer::FundingSources() { return FundingSourcesJson; }

QByteArray FakeServer::CatalogueZip() {
    // Made once: the entries carry the time they were zipped, so an archive made a
    // second later would not equal the one the server sent.
    static const QByteArray zip = ZipBytes({{"searchIndex.csv", SearchIndexCsv()}, {"LED.csv", CatalogueClassCsv()}});
    return zip;
}

// The fixtures are filled without the lock, which works only because no request can arrive before
// Listen() at the end. Anything a request reads must therefore be set up above that call.
FakeServer::FakeServer(const TestCertificate* tls, int port) {
    // F1 is the column in which the catalogue's class file carries the watts, so its type here has
    // to suit those numbers.
    m_fixtures.insert(QStringLiteral("ValueListTypes"),
                      R"([{"ClassIdentifier":"LED","ColumnName":"S100_1","DataType":"string"},)"
                      R"({"ClassIdentifier":"LED","ColumnName":"F1","DataType":"float"}])");
    // Maps the property Wattage to the column F1. Once the JSON is decoded, DisplayGroups reads
    // General,"Power Data": the inner quotes belong to the value and keep the two-word group
    // together.
    m_fixtures.insert(QStringLiteral("AreaItemTypes/MappingGroups"),
                      R"([{"MappingModule":"Lighting","ClassMappings":[{"TargetType":"IBF_AreaItem","ClassIdentifier":"LED",)"
                      R"("DisplayGroups":"General,\"Power Data\"","IsControl":false,"Properties":[{"Name":"Wattage",)"
                      R"("ColumnName":"F1","DataType":"float","DisplayGroup":"Power Data","ValueListClassType":"",)"
                      R"("AllowManualVLEntries":false,"IsReadOnly":true}]}]}])");
    // The first item has an IntegerValue of null and the second has no FloatValue at all, so a
    // reader meets both a null member and an absent one.
    m_fixtures.insert(QStringLiteral("ValueListItems"),
                      R"([{"ClassIdentifier":"LampType","organizationID":"ORG-1","id":"1","StringValue":"T8","FloatValue":32.5,"IntegerValue":null},)"
                      R"({"ClassIdentifier":"LampType","organizationID":"ORG-1","id":"2","StringValue":"T5","IntegerValue":4}])");
    m_fixtures.insert(QStringLiteral("Programs/AssignedPrograms"),
                      (QStringLiteral(R"([{"id":"%1","title":"Lighting","description":"Lights"},)"
                                      R"({"id":"%2","title":"Heating","description":"Boilers"}])")
                           .arg(ProgramOne, ProgramTwo))
                          .toUtf8());
    // Both routes start with the same list but hold separate entries, so replacing one with
    // SetFixture() leaves the other as it was.
    m_fixtures.insert(QStringLiteral("Programs"), m_fixtures.value(QStringLiteral("Programs/AssignedPrograms")));
    // qCompress() puts a four-byte length before the zlib stream. mid(4) drops it, since a plain
    // zlib reader would not accept those bytes as the stream's header.
    const QByteArray zipped = rtl::EncodeBase64(qCompress(FundingSourcesJson).mid(4)).toLatin1();
    json::String zippedText(QString::fromLatin1(zipped));
    // The key joins the route and the program id, because Answer() looks up "Programs/Program/"
    // followed by the id of the query. A test that replaces a program must give SetFixture() this
    // joined key.
    m_fixtures.insert(QStringLiteral("Programs/Program/") + ProgramOne, ProgramJson(QStringLiteral("Lighting"), FundingSourcesJson));
    m_fixtures.insert(QStringLiteral("Programs/Program/") + ProgramTwo, ProgramJson(QStringLiteral("Heating"), JsonText(zippedText)));
    // Both files belong to the first program. The first has every section filled, with the
    // signed-in user as owner and assignee; the second has neither clientInfo nor buildingInfo,
    // and its fileInfo lacks lastUpdated and owner, so readers must cope with absent members.
    m_fixtures.insert(
        QStringLiteral("Files/AssignedFiles"),
        (QStringLiteral(
             R"([{"id":"%1","programID":"%3","fileInfo":{"fileId":"1001","fileType":"SiteAssessment","fileState":"InProgress",)"
             R"("lastUpdated":"2024-05-02T10:00:00.000Z","owner":{"userID":"%4"},"AssignedTo":[{"userID":"%4"}],"VisibleTo":[],)"
             R"("siteAssessmentDate":"2024-05-06T13:30:00.000Z"},"clientInfo":{"company":"Acme","street":"1 Main St","state":"MA",)"
             R"("city":"Boston","zip":"02101"},"fileStatistics":{"areaCount":3,"areaItemCount":12,"AuditEnergyUsageElectricity":1200.5,)"
             R"("AuditEnergyUsageOil":0,"AuditEnergyUsageGas":30,"AuditEnergyUsageWater":0},"buildingInfo":{"BuildingType":"Office",)"
             R"("FacilityLabel":"HQ","TotalArea":5000,"YearBuilt":1987,"BuildingStatus":"Existing","ProposedPowerDensities":[],)"
             R"("RealPowerDensities":[{"Tag":"Office","Value":0.9}]},"utilities":[{"name":"Power","fuelType":"electricity","cost":0.21,"usage":1000}],)"
             R"("proposals":[],"documents":[{"name":"Contract","pages":["p1.jpg","p2.jpg"],"isSigned":true,"numberOfPages":2}]},)"
             R"({"id":"%2","programID":"%3","fileInfo":{"fileId":"1002","fileType":"Installation","fileState":"New"},)"
             R"("utilities":[],"proposals":[],"documents":[]}])")
             .arg(FileOne, FileTwo, ProgramOne, QString::fromLatin1(UserID)))
            .toUtf8());
    // The id must stay UserID: the token answer hands out that id, and the Users/User route
    // answers 404 for a different one.
    m_fixtures.insert(QStringLiteral("Users/User"),
                      (QStringLiteral(R"({"userName":"auditor","fullName":"Alex Auditor","address":"1 Main St","zip":"02139",)"
                                      R"("email":"alex@example.com","phone1":"555-0100","phone2":"","fax":"","organization":"Efficiency Co",)"
                                      R"("city":"Cambridge","state":"MA","organizationID":"ORG-1","role":"Auditor","appContainer":"",)"
                                      R"("ExternalSystemUserID":"ext-1","ExternalSystemUserPWD":"ext-pwd","id":"%1"})")
                           .arg(QString::fromLatin1(UserID)))
                          .toUtf8());
    m_fixtures.insert(QStringLiteral("AreaItems/AllAreaItemCounts"),
                      R"([{"typeName":"IBF_AreaItem","name":"LED","tag":"lights","navigationItem":"Lighting","count":42}])");
    m_fixtures.insert(QStringLiteral("AreaItems/ListHash"), R"({"hash":"9F86D081884C7D65"})");
    m_fixtures.insert(QStringLiteral("AreaItems/AreaItemSearchAndPage"), R"({"items":[{"name":"LED Tube"},{"name":"LED Bulb"}]})");
    m_fixtures.insert(QStringLiteral("AreaItems/AreaItemsForUserAsZIP"), CatalogueZip());
    m_fileTexts.insert(FileOne, FileText(FileOne));
    m_fileTexts.insert(FileTwo, FileText(FileTwo));

    // The handler captures this, so the object must stay at its address while the server runs; the
    // class is not copyable.
    m_server = std::make_unique<net::HttpServer>(
        [this](const net::HttpServerRequest& request, net::HttpServerReply& reply) { Handle(request, reply); });
    // The certificate is set before Listen(), so that the first connection is already served with
    // it.
    if (tls) m_server->UseTls(tls->certificatePem, tls->privateKeyPem);
    // With port 0 the system picks a free port and Listen() returns the one in use. Handling a
    // request does not read m_port, so its being set after listening starts does no harm.
    m_port = m_server->Listen(QStringLiteral("127.0.0.1"), port);
}

// The flag is set under the mutex so that a thread in Wait() cannot test it, miss the notification
// and then sleep for its full delay. The lock is released before Stop(), because handlers still
// under way need it to finish.
FakeServer::~FakeServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_server->Stop();
}

QString FakeServer::Address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Replies for one key queue up behind each other. The key is, for example, "GET Files/File": the
// route has no query, so a script applies whatever id is asked for. A scripted reply is sent
// without checking the token and does not count towards its expiry.
void FakeServer::Script(const QByteArray& method, const QString& route, const ScriptedReply& reply) {
    std::lock_guard lock(m_mutex);
    m_scripts[QString::fromLatin1(method) + QLatin1Char(' ') + route].append(reply);
}

// A later call for the same key replaces the count and status. With count 2 and status 503, two
// calls answer 503 and the third gets the default answer. Calls answered by a script do not use up
// the count.
void FakeServer::FailFirst(const QByteArray& method, const QString& route, int count, int status) {
    std::lock_guard lock(m_mutex);
    m_failFirst[QString::fromLatin1(method) + QLatin1Char(' ') + route] = {count, status};
}

// A negative number, as at the start, means no limit.
void FakeServer::ExpireTokenAfter(int calls) {
    std::lock_guard lock(m_mutex);
    m_expiresAfter = calls;
}

namespace {
// Strips the braces and raises the case, so "{f11e0000-...}" and "F11E0000-..." give the same key.
// Hyphens stay, so an id written without them would not match. The parameter is a copy because
// remove() changes the text in place.
QString UploadKey(QString id) { return id.remove(QLatin1Char('{')).remove(QLatin1Char('}')).toUpper(); }
}  // namespace

// A second call for the same file replaces the first, status and remaining count alike.
void FakeServer::RefuseUpload(const QString& fileID, int status, int count) {
    std::lock_guard lock(m_mutex);
    m_refusedUploads.insert(UploadKey(fileID), {status, count});
}

void FakeServer::AcceptUploads() {
    std::lock_guard lock(m_mutex);
    m_refusedUploads.clear();
}

// This serves the routes that read m_fixtures. Files/File and Photos/Photo have stores of their
// own, which SetFileText() and SetPhoto() fill.
void FakeServer::SetFixture(const QString& route, const QByteArray& body) {
    std::lock_guard lock(m_mutex);
    m_fixtures.insert(route, body);
}

// Handlers run under the same lock, so this waits for one in progress and never replaces it in the
// middle of a call. An empty function turns the hook off.
void FakeServer::SetRouteHandler(RouteHandler handler) {
    std::lock_guard lock(m_mutex);
    m_routeHandler = std::move(handler);
}

// The id is matched exactly, braces and case included, unlike the id given to RefuseUpload().
void FakeServer::SetFileText(const QString& fileID, const QByteArray& text) {
    std::lock_guard lock(m_mutex);
    m_fileTexts.insert(fileID, text);
}

void FakeServer::SetPhoto(const QString& uri, const QByteArray& bytes) {
    std::lock_guard lock(m_mutex);
    m_photos.insert(uri, bytes);
}

// Also returns photos a client has uploaded. An unknown address gives an empty array, the same as
// a photo without bytes.
QByteArray FakeServer::Photo(const QString& uri) const {
    std::lock_guard lock(m_mutex);
    return m_photos.value(uri);
}

// Empty before the first sign-in, and again after the token has expired or been deleted.
QString FakeServer::Token() const {
    std::lock_guard lock(m_mutex);
    return m_token;
}

// Keeps its last value when the token is cleared; Authorised() refuses on the empty token first.
QString FakeServer::Bearer() const {
    std::lock_guard lock(m_mutex);
    return m_bearer;
}

QList<LoggedRequest> FakeServer::Requests() const {
    // A list of its own, copied under the lock: a copy sharing the log's block would
    // be detached later by a caller's non-const walk while the server appends.
    std::lock_guard lock(m_mutex);
    return QList<LoggedRequest>(m_log.cbegin(), m_log.cend());
}

// Searches the copy Requests() makes, so the lock is not held during the search and requests
// arriving meanwhile are not included.
QList<LoggedRequest> FakeServer::RequestsTo(const QByteArray& method, const QString& route) const {
    QList<LoggedRequest> found;
    for (const LoggedRequest& r : Requests())
        if (r.method == method && r.route == route) found << r;
    return found;
}

// An empty log gives a default request, with an empty route, rather than an error.
LoggedRequest FakeServer::Last() const {
    std::lock_guard lock(m_mutex);
    return m_log.isEmpty() ? LoggedRequest{} : m_log.last();
}

int FakeServer::Count() const {
    std::lock_guard lock(m_mutex);
    return int(m_log.size());
}

// Forgets the log alone; scripts, failure counts, fixtures and the token stay as they are.
void FakeServer::ClearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

// wait_for() releases the mutex while it sleeps, so other requests are served during a delay. The
// predicate ignores spurious wake-ups and ends the wait at once when the server is stopping. The
// caller must not hold m_mutex, which is not recursive.
void FakeServer::Wait(int ms) {
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// Replies are chosen in a fixed order: a script for the key, then a counted failure, then
// Answer(). The request is logged before the choice, so refused and failed calls appear in the log
// too.
void FakeServer::Handle(const net::HttpServerRequest& request, net::HttpServerReply& reply) {
    LoggedRequest logged;
    static_cast<net::HttpServerRequest&>(logged) = request;
    // The prefix is 8 characters long, so "/kve/v1/Files/File" gives the route "Files/File". A
    // path without it is kept whole.
    const qsizetype at = request.path.indexOf(QLatin1String("/kve/v1/"));
    logged.route = at >= 0 ? request.path.mid(at + 8) : request.path;
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + logged.route;

    // Carries the chosen reply out of the locked block, so that its delay does not hold up other
    // connections.
    std::optional<ScriptedReply> scripted;
    {
        std::lock_guard lock(m_mutex);
        m_log.append(logged);
        auto script = m_scripts.find(key);
        if (script != m_scripts.end() && !script->isEmpty()) {
            // The reply is taken out while the lock is held, so two simultaneous requests cannot
            // get the same one. The emptied list stays in the map, hence the isEmpty() test above.
            scripted = script->takeFirst();
        } else if (auto fail = m_failFirst.find(key); fail != m_failFirst.end() && fail->first > 0) {
            --fail->first;
            reply.status = fail->second;
            reply.body.clear();
            return;
        } else {
            // Answer() runs with the lock held and must not call a public method that locks again,
            // or the thread would deadlock. The same holds for the route handler it calls.
            Answer(logged, reply);
            return;
        }
    }
    // The lock is released here, and Wait() takes it for itself. The request is already in the
    // log, so a test can see that it has arrived while its answer is still pending.
    if (scripted->delayMs > 0) Wait(scripted->delayMs);
    reply.status = scripted->status;
    reply.body = scripted->body;
    reply.contentType = scripted->contentType;
}

// Wants the token in the query and the bearer value in the header, both from the latest sign-in. A
// call that fails this check does not count towards the expiry. The caller holds m_mutex.
bool FakeServer::Authorised(const LoggedRequest& request) {
    // The empty test comes first: with no token issued, an empty accessToken would otherwise equal
    // m_token.
    if (m_token.isEmpty() || request.QueryValue(QStringLiteral("accessToken")) != m_token ||
        request.Header("Authorization") != (QStringLiteral("Bearer ") + m_bearer).toUtf8())
        return false;
    // Zero means the allowed calls are used up. After ExpireTokenAfter(2) two calls pass, lowering
    // the count to 1 and then 0, and the third clears the token and is refused.
    if (m_expiresAfter == 0) {
        m_token.clear();
        return false;
    }
    if (m_expiresAfter > 0) --m_expiresAfter;
    return true;
}

// Sets status 200 and JSON first, so the branches below state only what differs. The token routes
// come before the authorisation check, since a client signing in has no token yet.
void FakeServer::Answer(const LoggedRequest& request, net::HttpServerReply& reply) {
    reply.contentType = "application/json";
    reply.status = 200;
    const QByteArray& method = request.method;
    const QString& route = request.route;

    if (method == "POST" && route == QLatin1String("Tokens/Token")) {
        std::unique_ptr<json::Node> body;
        // A body that cannot be parsed leaves the pointer null and ends as a 401 below, instead of
        // an exception leaving the handler.
        try {
            body = json::ParseUtf8(request.body);
        } catch (...) {
        }
        const json::Object* credentials = body ? body->AsObject() : nullptr;
        const json::Node* user = credentials ? credentials->Find(u"userName") : nullptr;
        const json::Node* password = credentials ? credentials->Find(u"passWord") : nullptr;
        if (!user || !password || user->ValueText() != QLatin1String(UserName) || password->ValueText() != QLatin1String(Password)) {
            reply.status = 401;
            return;
        }
        // The counter makes each token differ from the one before: the first is "Tk1+/x=Q9". Only
        // the latest is valid. Its '+', '/' and '=' have meanings of their own in a URL, so the
        // client's escaping of accessToken is exercised as well.
        ++m_tokenCount;
        m_token = QStringLiteral("Tk%1+/x=Q9").arg(m_tokenCount);
        m_bearer = QStringLiteral("eyJhbGciOi.bearer%1").arg(m_tokenCount);
        json::Object answer;
        answer.Add(QStringLiteral("token"), std::make_unique<json::String>(m_token));
        answer.Add(QStringLiteral("userID"), std::make_unique<json::String>(QString::fromLatin1(UserID)));
        answer.Add(QStringLiteral("fullName"), std::make_unique<json::String>(QString::fromLatin1(FullName)));
        answer.Add(QStringLiteral("BearerToken"), std::make_unique<json::String>(m_bearer));
        reply.body = JsonText(answer);
        return;
    }
    if (method == "DELETE" && route == QLatin1String("Tokens/Token")) {
        // Signing out is checked by the token alone, without the bearer value, and does not count
        // as an authorised call. Signing out twice gives 404 the second time.
        if (m_token.isEmpty() || request.QueryValue(QStringLiteral("accessToken")) != m_token) {
            reply.status = 404;
            return;
        }
        m_token.clear();
        return;
    }
    if (!Authorised(request)) {
        reply.status = 401;
        return;
    }
    // The handler gets the reply with 200 and JSON already set. What it changes before returning
    // false remains in place for the default answers.
    if (m_routeHandler && m_routeHandler(request, reply)) return;

    if (method == "GET") {
        if (route == QLatin1String("Users/User")) {
            if (request.QueryValue(QStringLiteral("id")) != QLatin1String(UserID)) reply.status = 404;
            else reply.body = m_fixtures.value(route);
        } else if (route == QLatin1String("Programs/Program")) {
            const QString id = request.QueryValue(QStringLiteral("id"));
            if (!m_fixtures.contains(route + QLatin1Char('/') + id)) reply.status = 404;
            else reply.body = m_fixtures.value(route + QLatin1Char('/') + id);
        } else if (route == QLatin1String("Files/File")) {
            const QString id = request.QueryValue(QStringLiteral("id"));
            if (!m_fileTexts.contains(id)) reply.status = 404;
            else reply.body = m_fileTexts.value(id);
        } else if (route == QLatin1String("Photos/Photo")) {
            const QString uri = request.QueryValue(QStringLiteral("photoURI"));
            if (!m_photos.contains(uri)) {
                reply.status = 404;
                return;
            }
            // The same shape as an upload, a name and Base64 data, so a photo that was put can be
            // fetched again under its name.
            json::Object answer;
            answer.Add(QStringLiteral("name"), std::make_unique<json::String>(uri));
            answer.Add(QStringLiteral("data"), std::make_unique<json::String>(rtl::EncodeBase64(m_photos.value(uri))));
            reply.body = JsonText(answer);
        } else if (route == QLatin1String("AreaItems/AreaItemsForUserAsZIP")) {
            // This route needs a branch before the general fixture lookup, which would send the
            // archive as JSON.
            reply.contentType = "application/zip";
            reply.body = m_fixtures.value(route);
        } else if (m_fixtures.contains(route)) {
            reply.body = m_fixtures.value(route);
        } else {
            reply.status = 404;
        }
        return;
    }
    if ((method == "POST" && route == QLatin1String("Files/PostOrPutFile")) ||
        (method == "PUT" && route == QLatin1String("Files/PutFailedFile"))) {
        // The uploaded text itself is not stored: Files/File goes on answering the earlier text,
        // and a test finds the upload in the request log.
        auto refused = m_refusedUploads.find(UploadKey(request.QueryValue(QStringLiteral("id"))));
        // A count of -1 refuses every time, a positive count is lowered per refusal, and 0 lets
        // uploads through. With status 500 and count 2, the third upload succeeds.
        if (refused != m_refusedUploads.end() && refused->second != 0) {
            if (refused->second > 0) --refused->second;
            reply.status = refused->first;
            // A conflict (409) goes on to the answer with the ID but keeps its status; other
            // refusals end here.
            if (reply.status != 409) return;
        }
        json::Object answer;
        answer.Add(QStringLiteral("ID"), std::make_unique<json::String>(request.QueryValue(QStringLiteral("id"))));
        reply.body = JsonText(answer);
        return;
    }
    if (method == "PUT" && route == QLatin1String("Photos/Photo")) {
        std::unique_ptr<json::Node> body;
        try {
            body = json::ParseUtf8(request.body);
            const json::Object* photo = body->AsObject();
            // Written to m_photos directly, since SetPhoto() would lock the mutex that Handle()
            // already holds. The bytes are stored decoded, as SetPhoto() and Photo() handle them.
            m_photos.insert(photo->Find(u"name")->ValueText(), rtl::DecodeBase64(photo->Find(u"data")->ValueText()));
        } catch (...) {
            reply.status = 400;
        }
        return;
    }
    // These calls are acknowledged with 200 and change nothing here; their content can be read
    // from the log.
    const bool accepted = (method == "POST" && route == QLatin1String("Users/User")) ||
                          (method == "PUT" && (route == QLatin1String("Photos/PhotoZip") ||
                                               route == QLatin1String("FileActivities/Activity") || route == QLatin1String("Email")));
    if (!accepted) reply.status = 404;
}

}  // namespace testsupport
