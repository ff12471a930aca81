// The routes under "/report/*" as a user's report page meets them: each request sent
// over loopback and its status, route headers and body compared.

#include "model/ApplicationFolders.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/StrUtils.h"
#include "documents/ExpressionDocuments.h"
#include "documents/SignableDocuments.h"
#include "tests/reportserver/support/ReportServerFixture.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <thread>

namespace {

// Whole header lines, compared as text with what RouteHeaders() gives, so a change in spacing or
// in the case of the charset fails the rows that use them. The two plain-text forms are kept apart
// because answers differ in them: a 404 for an unknown path has no charset, while a 404 for an
// unknown cost item names UTF-8.
const QString kJson = QStringLiteral("Content-Type: application/json; charset=UTF-8");
const QString kTextUtf8 = QStringLiteral("Content-Type: text/plain; charset=UTF-8");
const QString kText = QStringLiteral("Content-Type: text/plain");
const QString kNoStore = QStringLiteral("Cache-Control: no-store");

// Builds the cross-origin lines of an answer. With allowHeaders false the Allow-Headers line is
// left out, as successful GET answers lack it: Cors("GET", false) gives three lines, Cors(kAll)
// four. The order does not matter here because the expected lists are sorted before the
// comparison.
QStringList Cors(const QString& methods, bool allowHeaders = true) {
    QStringList lines{QStringLiteral("Access-Control-Allow-Credentials: true"),
                      QStringLiteral("Access-Control-Allow-Origin: *"),
                      QStringLiteral("Access-Control-Allow-Methods: ") + methods};
    if (allowHeaders) lines << QStringLiteral("Access-Control-Allow-Headers: Content-Type");
    return lines;
}
// A preflight answer: its allowed headers name the secret header of the web view too.
QStringList Preflight(const QString& methods) {
    // False keeps out the shorter Allow-Headers line, which would otherwise stand beside the
    // longer one added next and make a list of five lines instead of four.
    QStringList lines = Cors(methods, false);
    lines << QStringLiteral("Access-Control-Allow-Headers: Content-Type, X-Report-Secret");
    return lines;
}
const QString kAll = QStringLiteral("POST, GET, OPTIONS, PUT, DELETE");

// Takes its list by value, so the caller's list keeps its order. The expected headers must pass
// through here because they are compared with RouteHeaders() as lists, where the same lines in
// another order would be unequal.
QStringList Sorted(QStringList lines) {
    lines.sort();
    return lines;
}

// The state the server is in when the request arrives. Model leaves the fixture's state alone.
// NoModel withdraws the published model but keeps the current file, and NoFile takes away the
// current file but keeps the model, so a row can show which of the two a route depends on.
// ThrowAway publishes a model whose changes are refused with 409.
enum class Setup { Model, NoModel, ThrowAway, NoFile };

// One request with its expected answer. The rows are filled in by position, so a field added or
// moved here must be added or moved in each row of ReportCases() as well.
struct RouteCase {
    // Becomes part of the test's name, so two rows must still differ after their blanks and
    // punctuation have turned into underscores.
    const char* name;
    Setup setup;
    QByteArray method;
    // Sent as it stands, so reserved characters are written percent-encoded: the braces of an id
    // appear as %7B and %7D.
    QByteArray target;
    QList<QByteArray> headers;
    QByteArray body;
    int status;
    // May be given in any order, since the test sorts it once more. The list must be complete: a
    // header too many in the answer fails the row just like a missing one.
    QStringList routeHeaders;
    QString bodyPattern;  // a whole-body regular expression
};

// For bodies that must match literally. Without the escaping, the braces, brackets and dots of a
// JSON text would be read as regular expression syntax.
QString Exact(const QString& text) { return QRegularExpression::escape(text); }

// The answer to a PUT: an object with blanks inside its braces, holding a GUID in braces with
// upper-case digits, such as { "id": "{0A1B2C3D-0000-0000-0000-000000000001}" }. It is already a
// pattern and must not go through Exact().
const QString kNewId = QStringLiteral(R"(\{ "id": "\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}" \})");

// Rows that differ in one point show what decides the answer. "Accept: text/html" turns a 200 into
// 404, and a text/plain body turns a POST into 405, so both headers take part in choosing the
// route. An id with a small c instead of a capital C is unknown, so ids are compared with case.
// Deleting an unknown item without a model gives 400, not 404, so the model is looked for first.
std::vector<RouteCase> ReportCases() {
    // Headers of a successful GET. The 200 answers of the projections and file routes without a
    // model do not use this set: they carry the JSON content type alone.
    const QStringList getOk = Sorted(QStringList{kJson, kNoStore} + Cors(QStringLiteral("GET"), false));
    // Headers of a preflight answer for the routes that allow all the methods. Those rows mostly
    // run without a model, which shows that OPTIONS does not need one.
    const QStringList optionsAll = Sorted(QStringList{kText} + Preflight(kAll));
    // Differs from changeOk in the charset alone: storing a pdf answers with the bare text/plain,
    // the other changes with UTF-8 named.
    const QStringList plainAll = Sorted(QStringList{kText} + Cors(kAll));
    // Headers of a successful PUT, POST or DELETE on cost items and incentives, and of stored
    // globals. The refusals with 400, 404 and 409 on these routes carry the content type without
    // the cross-origin lines.
    const QStringList changeOk = Sorted(QStringList{kTextUtf8} + Cors(kAll));
    // The id "x" is there to be ignored: the expected answer is kNewId, which "x" cannot match, so
    // the row fails if the route takes over the id it was sent.
    const QByteArray costBody = R"({"id":"x","title":"Crane","cost":1200,"marginPercent":15})";
    const QByteArray incentiveBody = R"({"id":"x","title":"Bonus","comment":"c","amount":75,"lockKeyAspects":true})";
    return {
        {"projections", Setup::Model, "GET", "/report/resultProjections", {kAcceptJson}, {}, 200, getOk,
         QStringLiteral(R"(\{"proposalID":"\{P0+-0+-0+-0+-0+1\}","proposalName":"Saving :NAN and :INF",.*"savingsPerYear":null,"simplePaybackYears":2\.5.*)")},
        {"projections for any type", Setup::Model, "GET", "/report/resultProjections", {"Accept: */*"}, {}, 200, getOk,
         QStringLiteral(".*savingsPerYear.*")},
        {"projections not for html", Setup::Model, "GET", "/report/resultProjections", {"Accept: text/html"}, {}, 404,
         {kText}, Exact(QStringLiteral("Not Found"))},
        {"projections without model", Setup::NoModel, "GET", "/report/resultProjections", {kAcceptJson}, {}, 200,
         {kJson}, Exact(QStringLiteral("{\"resultProjections\": null }"))},
        {"file", Setup::Model, "GET", "/report/file", {kAcceptJson}, {}, 200, getOk,
         QStringLiteral(R"(\{"\$typename":"IBF_File","\$id":1,"\$selfcontained":true,.*"Lamp 1".*)")},
        {"file without model", Setup::NoModel, "GET", "/report/file", {kAcceptJson}, {}, 200, {kJson},
         Exact(QStringLiteral("{\"file\": \"Not currently loaded\" }"))},
        {"file by PATCH", Setup::Model, "PATCH", "/report/file", {kAcceptJson}, {}, 405, {kText},
         Exact(QStringLiteral("Method PATCH not allowed"))},
        {"unknown path", Setup::Model, "GET", "/report/nothing", {kAcceptJson}, {}, 404, {kText},
         Exact(QStringLiteral("Not Found"))},
        {"trailing slash", Setup::Model, "GET", "/report/file/", {kAcceptJson}, {}, 404, {kText},
         Exact(QStringLiteral("Not Found"))},
        {"options of cost items", Setup::NoModel, "OPTIONS", "/report/additionalCostItems", {}, {}, 200, optionsAll, ""},
        {"options of a cost item", Setup::NoModel, "OPTIONS", "/report/additionalCostItems/abc", {}, {}, 200, optionsAll,
         ""},
        {"proposal", Setup::Model, "GET", "/report/proposal", {kAcceptJson}, {}, 200, getOk,
         QStringLiteral(R"(\{"id":"\{P0+-0+-0+-0+-0+1\}","title":"Lighting",.*"title":"Permit","cost":100\.0,"marginPercent":10\.0.*"fundingSourceIncentivePercentage":999999999,.*)")},
        {"proposal without model", Setup::NoModel, "GET", "/report/proposal", {kAcceptJson}, {}, 400, {kJson}, ""},
        {"new cost item", Setup::Model, "PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson}, costBody, 200,
         changeOk, kNewId},
        {"new cost item without model", Setup::NoModel, "PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson},
         costBody, 400, {kTextUtf8}, ""},
        {"new cost item without body", Setup::Model, "PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson}, {},
         400, {kTextUtf8}, ""},
        {"new cost item for a throw-away model", Setup::ThrowAway, "PUT", "/report/additionalCostItems",
         {kJsonBody, kAcceptJson}, costBody, 409, {kTextUtf8}, ""},
        {"new cost item from an array", Setup::Model, "PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson},
         "[1]", 500, {kText}, Exact(QStringLiteral("Internal Server Error"))},
        {"cost item as plain text", Setup::Model, "POST", "/report/additionalCostItems", {"Content-Type: text/plain"},
         costBody, 405, {kText}, Exact(QStringLiteral("Method POST not allowed"))},
        {"changed cost item", Setup::Model, "POST", "/report/additionalCostItems", {kJsonBody},
         R"({"id":"{C0000000-0000-0000-0000-000000000001}","title":"Crane","cost":5,"marginPercent":1})", 200, changeOk,
         ""},
        {"changed cost item with charset", Setup::Model, "POST", "/report/additionalCostItems",
         {"Content-Type: application/json; charset=UTF-8"},
         R"({"id":"{C0000000-0000-0000-0000-000000000001}","title":"Crane"})", 200, changeOk, ""},
        {"changed unknown cost item", Setup::Model, "POST", "/report/additionalCostItems", {kJsonBody},
         R"({"id":"{c0000000-0000-0000-0000-000000000001}","title":"Crane"})", 404, {kTextUtf8}, ""},
        {"deleted cost item", Setup::Model, "DELETE", "/report/additionalCostItems/%7BC0000000-0000-0000-0000-000000000001%7D",
         {}, {}, 200, changeOk, ""},
        {"deleted unknown cost item", Setup::Model, "DELETE", "/report/additionalCostItems/nope", {}, {}, 404,
         {kTextUtf8}, ""},
        {"deleted cost item without model", Setup::NoModel, "DELETE", "/report/additionalCostItems/nope", {}, {}, 400,
         {kTextUtf8}, ""},
        {"deleted cost item of a throw-away model", Setup::ThrowAway, "DELETE",
         "/report/additionalCostItems/%7BC0000000-0000-0000-0000-000000000001%7D", {}, {}, 409, {kTextUtf8}, ""},
        {"options of incentives", Setup::NoModel, "OPTIONS", "/report/ManualIncentive", {}, {}, 200, optionsAll, ""},
        {"options of an incentive", Setup::NoModel, "OPTIONS", "/report/ManualIncentive/1", {}, {}, 200, optionsAll, ""},
        {"new incentive", Setup::Model, "PUT", "/report/ManualIncentive", {kJsonBody, kAcceptJson}, incentiveBody, 200,
         changeOk, kNewId},
        {"changed incentive", Setup::Model, "POST", "/report/ManualIncentive", {kJsonBody},
         R"({"id":"{10000000-0000-0000-0000-00000000000I}","title":"Bonus","amount":80})", 200, changeOk, ""},
        {"changed incentive of a throw-away model", Setup::ThrowAway, "POST", "/report/ManualIncentive", {kJsonBody},
         R"({"id":"{10000000-0000-0000-0000-00000000000I}","title":"Bonus"})", 409, {kTextUtf8}, ""},
        {"deleted unknown incentive", Setup::Model, "DELETE", "/report/ManualIncentive/nope", {}, {}, 404, {kTextUtf8},
         ""},
        {"configuration", Setup::Model, "GET", "/report/configXML", {kAcceptJson}, {}, 200, getOk,
         Exact(QStringLiteral(R"({"url":"https://portal.example","userName":"auditor","pwd":"","build":42,"company":"Acme \"Energy\""})"))},
        {"user", Setup::NoModel, "GET", "/report/user", {kAcceptJson}, {}, 200, getOk,
         Exact(QStringLiteral(R"({"fullName":"Ann Auditor","organization":"Acme","organizationAddress":"1 Main St","organizationCity":"Springfield","organizationState":"IL","organizationZip":"62701","auditorEmail":"ann@example.com","auditorPhone":"555-0100"})"))},
        {"pdf without body", Setup::Model, "POST", "/report/pdf", {kAcceptJson}, {}, 400, {kText}, ""},
        {"pdf without pages", Setup::Model, "POST", "/report/pdf", {kAcceptJson},
         R"({"identifier":"Contract","pdf":"","documentType":"contract"})", 200, plainAll, ""},
        {"pdf from an array", Setup::Model, "POST", "/report/pdf", {kAcceptJson}, "[]", 500, {kText}, ""},
        {"pdf without file", Setup::NoFile, "POST", "/report/pdf", {kAcceptJson},
         R"({"identifier":"Contract","pdf":"JVBERi0=","documentType":"contract"})", 500, {kText}, ""},
        {"options of pdf", Setup::NoModel, "OPTIONS", "/report/pdf", {}, {}, 200, optionsAll, ""},
        {"options of globals", Setup::NoModel, "OPTIONS", "/report/globals", {}, {}, 200,
         Sorted(QStringList{kText} + Preflight(QStringLiteral("OPTIONS"))), ""},
        {"globals not stored", Setup::Model, "GET", "/report/globals", {kAcceptJson}, {}, 200, getOk,
         Exact(QStringLiteral("{\"items\":[]}"))},
        {"globals without file", Setup::NoFile, "GET", "/report/globals", {kAcceptJson}, {}, 200, getOk,
         Exact(QStringLiteral("{\"items\":[]}"))},
        {"globals stored without file", Setup::NoFile, "POST", "/report/globals", {kJsonBody}, R"({"items":[]})", 410,
         {kTextUtf8}, ""},
        {"globals stored without body", Setup::Model, "POST", "/report/globals", {kJsonBody}, {}, 200, changeOk, ""},
        {"globals not readable", Setup::Model, "POST", "/report/globals", {kJsonBody}, "[1, 2]", 500,
         Sorted(QStringList{kText} + Cors(kAll)), ""},
        {"options of existing item property", Setup::NoModel, "OPTIONS", "/report/existingItemProperty", {}, {}, 200,
         Sorted(QStringList{kText} + Preflight(QStringLiteral("POST, OPTIONS"))), ""},
        {"options of recommended item property", Setup::NoModel, "OPTIONS", "/report/recommendedItemProperty", {}, {},
         200, Sorted(QStringList{kText} + Preflight(QStringLiteral("POST, OPTIONS"))), ""},
        {"item property as plain text", Setup::Model, "POST", "/report/existingItemProperty",
         {"Content-Type: text/plain", kAcceptJson}, R"({"id":"x"})", 405, {kText},
         Exact(QStringLiteral("Method POST not allowed"))},
    };
}

// GoogleTest builds a new fixture object for each row and runs SetUp() on it, so a row that
// withdraws the model or the file does not affect the next one.
class ReportRoutesTest : public ReportServerTest, public ::testing::WithParamInterface<RouteCase> {};

}  // namespace

// Brings the server into the state the row asks for, sends its one request and compares the three
// parts of the answer separately.
TEST_P(ReportRoutesTest, AnswersAsSpecified) {
    const RouteCase& c = GetParam();
    // Runs after the fixture's SetUp(), which has already published a model and set a current
    // file; the branches take away or replace part of that.
    switch (c.setup) {
    case Setup::Model: break;
    case Setup::NoModel: host.published.Clear(); break;
    case Setup::ThrowAway: PublishModel(true); break;
    case Setup::NoFile: app.currentFile = nullptr; break;
    }
    const RawHttpAnswer answer = Call(c.method, c.target, c.headers, c.body);
    // EXPECT rather than ASSERT, so that a wrong status still lets the headers and the body be
    // reported, which usually tell why.
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.RouteHeaders(), Sorted(c.routeHeaders));
    const QString body = QString::fromUtf8(answer.body);
    // Anchoring makes the pattern cover the whole body. That matters most for the empty pattern,
    // which would otherwise match anything and now accepts an empty body alone. The dot option
    // lets ".*savingsPerYear.*" run across line breaks.
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.bodyPattern),
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(body)
                    .hasMatch())
        << body.toStdString();
}

// The third argument turns a row's name into the test's name, so a failure is reported by that
// name instead of by an index.
INSTANTIATE_TEST_SUITE_P(Routes, ReportRoutesTest, ::testing::ValuesIn(ReportCases()),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                             std::string name;
                             // GoogleTest accepts letters, digits and underscores in such names,
                             // hence "new cost item" becomes "new_cost_item". The cast is needed
                             // because std::isalnum is undefined for a negative char.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// ---- what the changing routes leave behind ----------------------------------------------------

namespace {

// For tests that look past the answer at what a request changed: the proposal in the published
// engine, the current file, the photo folder, and the counters of the application double.
class ReportRouteEffectsTest : public ReportServerTest {
protected:
    // Sends both headers because the routes choose by them: the body must be declared as JSON, and
    // the item property tests ask for a JSON answer too.
    RawHttpAnswer PostJson(const QByteArray& target, const QByteArray& body) {
        return Call("POST", target, {kJsonBody, kAcceptJson}, body);
    }
    // Reads the documents anew from the text held in the file, so a test sees what was stored and
    // not an object the route still works on. Each call returns a separate object; pointers into
    // an earlier one end with it.
    std::unique_ptr<TSignableDocuments> StoredDocuments() {
        return json::JsonToObject<TSignableDocuments>(QStringView(file->SignableDocuments().ValueOrDefault()));
    }
    // A file that cannot be opened gives an empty array, so a missing page shows up as a failed
    // comparison with the expected bytes and needs no check of its own.
    QByteArray PhotoFile(const QString& name) {
        QFile f(QDir(GetPhotoFolder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace

// Takes a cost item through creation, change and deletion by the id the server gave it, then adds
// one incentive and deletes another, and at the end checks that the file was left alone.
TEST_F(ReportRouteEffectsTest, CostItemsAndIncentivesChangeThePublishedProposalOnly) {
    const RawHttpAnswer created = Call("PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson},
                                       R"({"id":"x","title":"Crane","cost":1200,"marginPercent":15})");
    // ASSERT, because the steps that follow need the id in this body.
    ASSERT_EQ(created.status, 200);
    // Cuts the body at its quotation marks and takes the fourth piece: { "id": "{…}" } splits into
    // the brace, id, the colon, the GUID with its braces, and the rest.
    const QString id = QString::fromUtf8(created.body).section(QLatin1Char('"'), 3, 3);
    EXPECT_NE(id, QStringLiteral("x"));
    const RawHttpAnswer proposal = Call("GET", "/report/proposal", {kAcceptJson});
    // Fixes the form of the numbers as well as their values: 1200 was sent and 1200.0 comes back.
    EXPECT_TRUE(proposal.body.contains(
        QStringLiteral(R"({"id":"%1","title":"Crane","cost":1200.0,"marginPercent":15.0})").arg(id).toUtf8()))
        << proposal.body.toStdString();

    // The same id with a new title and cost and no margin. The item is replaced as a whole and not
    // merged, as the margin checked below shows.
    EXPECT_EQ(PostJson("/report/additionalCostItems", QStringLiteral(R"({"id":"%1","title":"Hoist","cost":7})").arg(id).toUtf8()).status, 200);
    // Index 1, because the fixture's proposal already has one cost item at index 0 and new ones
    // are added at the end.
    const AdditionalCostItem* changed = PublishedProposal()->additionalCosts[1];
    EXPECT_EQ(changed->title, QStringLiteral("Hoist"));
    EXPECT_EQ(changed->cost, 7);
    EXPECT_EQ(changed->marginPercent, 0);  // a key the body leaves out takes the empty value

    // The id contains braces, which have to be percent-encoded in a request target.
    EXPECT_EQ(Call("DELETE", "/report/additionalCostItems/" + QUrl::toPercentEncoding(id)).status, 200);
    // Back to the single item the proposal had at the start.
    EXPECT_EQ(PublishedProposal()->additionalCosts.Count(), 1);

    const RawHttpAnswer incentive = Call("PUT", "/report/ManualIncentive", {kJsonBody, kAcceptJson},
                                         R"({"title":"Bonus","comment":"kept","amount":75,"lockKeyAspects":true})");
    ASSERT_EQ(incentive.status, 200);
    const ManualIncentive* added = PublishedProposal()->additionalProposalIncentives[1];
    EXPECT_EQ(added->comment, QStringLiteral("kept"));
    EXPECT_TRUE(added->lockKeyAspects);
    // Deletes the incentive the fixture came with, not the one just added, so the one left over is
    // "Bonus".
    EXPECT_EQ(Call("DELETE", "/report/ManualIncentive/" + QUrl::toPercentEncoding(kIncentiveID)).status, 200);
    EXPECT_EQ(PublishedProposal()->additionalProposalIncentives.Count(), 1);

    // The routes change the engine in memory; nothing is written into the file or saved.
    EXPECT_FALSE(file->FileProposals().ValueOrDefault().contains(QStringLiteral("Crane")));
    // The counterpart to the pdf, globals and item property routes, where each successful request
    // raises this counter by one.
    EXPECT_EQ(app.saveAnchorCalls, 0);
}

// The incentive to delete does exist in the proposal, so the 409 comes from the kind of model and
// not from a failed search. The counts of one show that the refusal comes before the change.
TEST_F(ReportRouteEffectsTest, AThrowAwayModelRefusesChangesAndKeepsItsProposal) {
    PublishModel(true);
    EXPECT_EQ(Call("PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson}, R"({"title":"Lost"})").status, 409);
    EXPECT_EQ(Call("DELETE", "/report/ManualIncentive/" + QUrl::toPercentEncoding(kIncentiveID)).status, 409);
    EXPECT_EQ(PublishedProposal()->additionalCosts.Count(), 1);
    EXPECT_EQ(PublishedProposal()->additionalProposalIncentives.Count(), 1);
}

// A model replaced or withdrawn while a request holds it: nobody saves its engine any
// more, so the request answers as for no model and changes nothing.
TEST_F(ReportRouteEffectsTest, AWithdrawnModelAnswersAsForNoModel) {
    // Replaced, a model serves on; withdrawn, it is marked.
    const std::shared_ptr<TRESTServiceModel> replaced = host.published.Current();
    // The shared pointer taken before keeps the old model alive, so its flag can still be read
    // after another has taken its place.
    host.published.Publish(NewModel(false));
    EXPECT_FALSE(replaced->isWithdrawn);
    const std::shared_ptr<TRESTServiceModel> withdrawn = host.published.Current();
    // Publishing null is the withdrawal: it marks the model that was current and leaves none
    // behind.
    host.published.Publish(nullptr);
    EXPECT_TRUE(withdrawn->isWithdrawn);
    EXPECT_EQ(host.published.Current(), nullptr);

    host.published.Publish(NewModel(false));
    // Setting the flag by hand leaves the model published, so the requests below do find it and
    // have to notice the mark themselves. Clearing the publication would test the case without a
    // model instead.
    host.published.Current()->isWithdrawn = true;  // as a request that took it before sees it
    EXPECT_EQ(Call("PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson}, R"({"title":"Lost"})").status, 400);
    EXPECT_EQ(Call("DELETE", "/report/ManualIncentive/" + QUrl::toPercentEncoding(kIncentiveID)).status, 400);
    EXPECT_EQ(Call("GET", "/report/proposal", {kAcceptJson}).status, 400);
    // The projections route reports a missing model in its body, with status 200, so the body is
    // compared here and not the status.
    EXPECT_EQ(Call("GET", "/report/resultProjections", {kAcceptJson}).body, QByteArray("{\"resultProjections\": null }"));
    // The marked model is still the published one, so its proposal can be read to show that both
    // refused requests left it as it was.
    EXPECT_EQ(PublishedProposal()->additionalCosts.Count(), 1);
    EXPECT_EQ(PublishedProposal()->additionalProposalIncentives.Count(), 1);
}

// The projections name the proposal that the routes look up in the engine. When the engine has no
// such proposal, a change fails with 500, while reading it answers 200 with the JSON text null.
TEST_F(ReportRouteEffectsTest, AProposalTheEngineDoesNotHoldFailsTheChange) {
    host.published.Current()->resultProjections->proposalID = QStringLiteral("missing");
    EXPECT_EQ(Call("PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson}, R"({"title":"x"})").status, 500);
    // An unknown cost item in a known proposal gives 404. Here it is 500, because the proposal is
    // looked up before the item.
    EXPECT_EQ(Call("DELETE", "/report/additionalCostItems/x").status, 500);
    const RawHttpAnswer proposal = Call("GET", "/report/proposal", {kAcceptJson});
    EXPECT_EQ(proposal.status, 200);
    EXPECT_EQ(proposal.body, "null");
}

// Identifier and document type together decide whether a pdf replaces a stored document. Three
// requests show it: the same pair twice leaves one document, and another type under the same
// identifier adds a second.
TEST_F(ReportRouteEffectsTest, APdfReplacesTheDocumentOfItsNameAndTypeAndAddsOthers) {
    // Sends a pdf under the fixed identifier "Contract". The bytes travel as base64, whose
    // characters need no escaping in JSON; "%PDF-" becomes "JVBERi0=". Both arguments go into one
    // arg() call, so a percent sign in the first could not be taken for a marker of the second.
    const auto send = [&](const char* type, const QByteArray& bytes) {
        return PostJson("/report/pdf", QStringLiteral(R"({"identifier":"Contract","pdf":"%1","documentType":"%2"})")
                                           .arg(QString::fromLatin1(bytes.toBase64()), QLatin1String(type))
                                           .toUtf8());
    };
    const RawHttpAnswer first = send("contract", "%PDF-first");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.RouteHeaders(), Sorted(QStringList{kText} + Cors(kAll)));
    std::unique_ptr<TSignableDocuments> documents = StoredDocuments();
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(documents->documents.Count(), 1);
    // Belongs to the list read above and ends when documents is assigned again. What is needed
    // later, the page name and the change time, is therefore copied out first.
    const TSignableDocument* document = documents->documents[0];
    const QString page = document->pages[0];
    // The page is a bare file name of 32 upper-case hexadecimal digits, not a path; PhotoFile()
    // puts the photo folder in front of it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.pdf$")).match(page).hasMatch()) << page.toStdString();
    EXPECT_TRUE(document->isSigned);
    EXPECT_TRUE(document->isPDF);
    // False although the file lies in the photo folder: the document is marked as a pdf instead.
    EXPECT_FALSE(document->isStoredAsPhotos);
    EXPECT_EQ(document->documentType, QStringLiteral("contract"));
    EXPECT_EQ(PhotoFile(page), QByteArray("%PDF-first"));
    const double firstChange = document->lastChanged;

    // The change time must be strictly later below. Without the pause both requests could fall
    // into the same tick of the clock and get equal times.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(send("contract", "%PDF-second").status, 200);
    documents = StoredDocuments();
    ASSERT_EQ(documents->documents.Count(), 1);
    // The replacement keeps its file name and overwrites the content, so no second file is needed
    // for the same document.
    EXPECT_EQ(documents->documents[0]->pages[0], page);
    EXPECT_GT(documents->documents[0]->lastChanged, firstChange);
    EXPECT_EQ(PhotoFile(page), QByteArray("%PDF-second"));

    EXPECT_EQ(send("invoice", "%PDF-third").status, 200);
    documents = StoredDocuments();
    ASSERT_EQ(documents->documents.Count(), 2);
    // The new document must get a page name of its own; with a shared name the third pdf would
    // overwrite the second.
    EXPECT_NE(documents->documents[1]->pages[0], page);
    EXPECT_EQ(PhotoFile(documents->documents[1]->pages[0]), QByteArray("%PDF-third"));
    // One save for each of the three accepted requests.
    EXPECT_EQ(app.saveAnchorCalls, 3);
}

// Stored globals lose their white space inside strings too: "Site Name" becomes "SiteName", and
// the tab in the value, a real tab character in the body, disappears between Main and Street.
TEST_F(ReportRouteEffectsTest, GlobalsLoseEveryBlankAndReadBackUnchanged) {
    const RawHttpAnswer stored =
        PostJson("/report/globals", "{ \"items\" : [ {\"name\":\"Site Name\",\"value\":\"Main\tStreet\\u00A0:NAN\"} ] }");
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(file->GlobalScriptProperties().ValueOrDefault(),
              QStringLiteral(R"({"items":[{"name":"SiteName","value":"MainStreet\u00A0:NAN"}]})"));
    EXPECT_EQ(app.saveAnchorCalls, 1);
    // The escape is text, not white space: it stays, as does a colon-NAN inside a string.
    const RawHttpAnswer read = Call("GET", "/report/globals", {kAcceptJson});
    EXPECT_EQ(read.body, R"({"items":[{"name":"SiteName","value":"MainStreet\u00A0:NAN"}]})");
    EXPECT_EQ(read.RouteHeaders(), Sorted(QStringList{kJson, kNoStore} + Cors(QStringLiteral("GET"), false)));
    // A text that does not read stores nothing.
    EXPECT_EQ(PostJson("/report/globals", "{\"items\": 5}").status, 500);
    // Still one, from the first request, so the refused text was not saved either.
    EXPECT_EQ(app.saveAnchorCalls, 1);
}

// ---- the item property routes ------------------------------------------------------------------------

namespace {

// One refused request to an item property route. Rows are filled in by position, and all expect an
// error answer; the accepted requests have tests of their own further down.
struct PropertyCase {
    const char* name;
    // Chooses the route: true sends the body to the recommended item, false to the existing one.
    bool recommended;
    bool noFile;
    QByteArray body;
    int status;
    // The message as plain text. The test puts it into quotes and escapes it, so quotation marks
    // and line breaks are written here as they are.
    QString error;
};

// Several rows fix the order of the checks. The row "transformation property" has an unknown
// measure and an object as value, yet expects 403, so the name is judged before both. An id of two
// blanks counts as empty. In the last row the JSON escapes in the name decode to a real carriage
// return and line feed, which the expected message contains as well.
std::vector<PropertyCase> PropertyCases() {
    return {
        {"no file", false, true, R"({"id":"x"})", 410, QStringLiteral("no file is currently loaded")},
        {"blank body", false, false, " \r\n ", 400, QStringLiteral("missing request body")},
        {"array body", true, false, "[1]", 400, QStringLiteral("body is not a json object")},
        {"broken body", false, false, "{\"id\":", 400, QStringLiteral("body is not a json object")},
        {"no id", false, false, R"({"name":"Watts"})", 400, QStringLiteral("missing or empty \"id\"")},
        {"blank id", false, false, R"({"id":"  ","name":"Watts"})", 400, QStringLiteral("missing or empty \"id\"")},
        {"no name", false, false, R"({"id":"x"})", 400, QStringLiteral("missing or empty \"name\"")},
        {"no measure", true, false, R"({"transformationID":"T1","name":"Watts"})", 400,
         QStringLiteral("missing or empty \"measureID\"")},
        {"no transformation", true, false, R"({"measureID":"M1","name":"Watts"})", 400,
         QStringLiteral("missing or empty \"transformationID\"")},
        {"transformation property", true, false,
         R"({"measureID":"nothing","transformationID":"T1","name":"Transformation.count","value":{}})", 403,
         QStringLiteral("property Transformation.count is read only")},
        {"object value", false, false, R"({"id":"x","name":"Watts","value":{"a":1}})", 400,
         QStringLiteral("\"value\" must be a string, number, boolean or null")},
        {"unknown item", false, false, R"({"id":"{00000000-0000-0000-0000-000000000009}","name":"Watts"})", 404,
         QStringLiteral("unknown item id {00000000-0000-0000-0000-000000000009}")},
        {"unknown property", false, false, R"({"id":"{11111111-2222-3333-4444-555555555555}","name":"Color"})", 404,
         QStringLiteral("unknown property Color for Lamp")},
        {"read-only property", false, false,
         R"({"id":"{11111111-2222-3333-4444-555555555555}","name":"Serial","value":"x"})", 403,
         QStringLiteral("property Serial of Lamp is read only")},
        {"unknown transformation", true, false, R"({"measureID":"M1","transformationID":"T9","name":"Watts"})", 404,
         QStringLiteral("transformation not found for measureID M1, transformationID T9")},
        {"transformation without action", true, false, R"({"measureID":"M1","transformationID":"T2","name":"Watts"})",
         500, QStringLiteral("transformation T2 has no action data")},
        {"unknown recommended property", true, false,
         R"({"measureID":"M1","transformationID":"T1","name":"Color\r\nforged"})", 404,
         QStringLiteral("unknown property Color\r\nforged for Lamp")},
    };
}

class ItemPropertyTest : public ReportServerTest, public ::testing::WithParamInterface<PropertyCase> {};

}  // namespace

// Besides the answer, each refusal must leave the measures and the save counter untouched and
// write exactly one line to the log.
TEST_P(ItemPropertyTest, RefusesWithTheErrorAnswerAndChangesNothing) {
    const PropertyCase& c = GetParam();
    // Takes the file away from the application only; the fixture's own pointer still leads to it,
    // so its measures can be compared in this row too.
    if (c.noFile) app.currentFile = nullptr;
    const QString measuresBefore = file->FileMeasures().ValueOrDefault();
    const QByteArray target = c.recommended ? "/report/recommendedItemProperty" : "/report/existingItemProperty";
    const RawHttpAnswer answer = Call("POST", target, {kJsonBody, kAcceptJson}, c.body);
    EXPECT_EQ(answer.status, c.status);
    // These refusals carry the cross-origin lines, unlike those for cost items, and name plain
    // text as their type although the body is JSON.
    EXPECT_EQ(answer.RouteHeaders(), Sorted(QStringList{kTextUtf8} + Cors(QStringLiteral("POST, OPTIONS"))));
    // The whole body is compared, without blanks. For a missing id the message part reads "missing
    // or empty \"id\"", with its inner quotation marks escaped.
    EXPECT_EQ(QString::fromUtf8(answer.body),
              QStringLiteral("{\"ok\":false,\"error\":%1}").arg(reportserver::JsonStringLiteral(c.error)));
    EXPECT_EQ(app.saveAnchorCalls, 0);
    EXPECT_EQ(file->FileMeasures().ValueOrDefault(), measuresBefore);
    const QString route = c.recommended ? QStringLiteral("/recommendedItemProperty") : QStringLiteral("/existingItemProperty");
    const QStringList logged = LogLinesWith(QStringLiteral("REST %1 rejected: ").arg(route));
    // ASSERT, because the next line reads the first entry. A count of one also shows that a line
    // is not logged twice.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_FALSE(logged[0].contains(QLatin1Char('\n')));  // a forged line break stays inside its line
}

INSTANTIATE_TEST_SUITE_P(Refusals, ItemPropertyTest, ::testing::ValuesIn(PropertyCases()),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) {
                             std::string name;
                             // The same rule as for the route tests: "read-only property" becomes
                             // "read_only_property".
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The property is asked for as "watts" and still found, so its name is matched without regard to
// case, while the log line repeats the spelling that was sent.
TEST_F(ReportRouteEffectsTest, AnExistingItemTakesTheValueAndIsSaved) {
    const RawHttpAnswer answer = PostJson("/report/existingItemProperty",
                                          R"({"id":"{11111111-2222-3333-4444-555555555555}","name":"watts","value":60})");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"ok":true})");
    // The field behind the property Watts of this item class, as S100_1 is the one behind Label.
    EXPECT_EQ(item->F1().ValueOrDefault(), 60);
    // An accepted change updates the hash once and saves once.
    EXPECT_EQ(app.updateHashCalls, 1);
    EXPECT_EQ(app.saveAnchorCalls, 1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("REST /existingItemProperty: set watts of item {11111111-2222-3333-4444-555555555555}")).size(), 1);

    // A JSON null, and no value at all, are handed on as null.
    EXPECT_EQ(PostJson("/report/existingItemProperty",
                       R"({"id":"{11111111-2222-3333-4444-555555555555}","name":"Label","value":"Hall"})").status, 200);
    // Sets a text first, so that the following request without a value has something to clear.
    EXPECT_EQ(item->S100_1().ValueOrDefault(), QStringLiteral("Hall"));
    EXPECT_EQ(PostJson("/report/existingItemProperty",
                       R"({"id":"{11111111-2222-3333-4444-555555555555}","name":"Label"})").status, 200);
    // No value is not the same as an empty text: the field must end up without a value.
    EXPECT_FALSE(item->S100_1().HasValue());
}

// Follows a changed value through its three places: the action of the transformation in the
// published engine, the measures text of the file, and an engine newly loaded from that file. The
// value is sent as the string "42.5" and must arrive as the number 42.5.
TEST_F(ReportRouteEffectsTest, ARecommendedItemIsWrittenBackIntoTheFileThroughThePublishedEngine) {
    const RawHttpAnswer answer = PostJson("/report/recommendedItemProperty",
                                          R"({"measureID":"M1","transformationID":"T1","name":"Watts","value":"42.5"})");
    EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(answer.body, R"({"ok":true})");
    TransformationV1* t = host.published.Current()->measureEngine->GetTransformation(QStringLiteral("M1"), QStringLiteral("T1"));
    // The action holds the recommended item as JSON text, so the item has to be rebuilt from it
    // before its fields can be read.
    std::unique_ptr<TIBF_AreaItem> newItem = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(t->actionV1->jsonObject);
    ASSERT_TRUE(newItem);
    EXPECT_EQ(newItem->F1().ValueOrDefault(), 42.5);
    // Looks for the first 40 characters of the item's text in the file's measures, to tell that
    // the file and not just the engine holds the item.
    EXPECT_TRUE(file->FileMeasures().ValueOrDefault().contains(t->actionV1->jsonObject.left(40)));
    EXPECT_EQ(app.saveAnchorCalls, 1);

    // Without a published model a fresh engine on the file does the same.
    host.published.Clear();
    EXPECT_EQ(PostJson("/report/recommendedItemProperty",
                       R"({"measureID":"M1","transformationID":"T1","name":"Watts","value":7})").status, 200);
    // With no model published, the route's own engine is out of reach here. A new one loaded from
    // the same file shows that the value 7 was written back.
    TMeasuresEngine engine;
    engine.SetFile(file);
    newItem = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(
        engine.GetTransformation(QStringLiteral("M1"), QStringLiteral("T1"))->actionV1->jsonObject);
    EXPECT_EQ(newItem->F1().ValueOrDefault(), 7);
}

// An array where an object is expected makes the handler fail halfway. A lock that was not
// released on that path would block every later request that needs the model.
TEST_F(ReportRouteEffectsTest, AFailingHandlerReleasesTheModelLock) {
    // The body fails to read while the handler holds the lock: 500, and the lock is free.
    EXPECT_EQ(Call("PUT", "/report/additionalCostItems", {kJsonBody, kAcceptJson}, "[1]").status, 500);
    std::shared_ptr<TRESTServiceModel> model = host.published.Current();
    // Takes the lock on another thread, since a lock that can be taken again by its owner would
    // tell nothing on the same one. The shared pointer is captured by value, so the model lives at
    // least as long as the task.
    auto other = std::async(std::launch::async, [model] {
        // The inner lambda limits the life of the lock: it is released before the result is
        // returned.
        const bool free = [&] {
            TRESTServiceModelLock lock(*model);
            return true;
        }();
        return free;
    });
    // A lock still held shows up here as a wait that is not ready after five seconds.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(Call("GET", "/report/proposal", {kAcceptJson}).status, 200);
}

TEST_F(ReportRouteEffectsTest, ConfigurationWithoutVersionOrSettingsFails) {
    // An empty value takes the version away, so the first failure comes from the settings being
    // incomplete, not absent.
    settings->SetTAVOVersion({});
    const RawHttpAnswer failed = Call("GET", "/report/configXML", {kAcceptJson});
    EXPECT_EQ(failed.status, 500);
    // This failure carries no cross-origin header, whereas a successful answer of the same route
    // does.
    EXPECT_TRUE(failed.Header("Access-Control-Allow-Origin").isEmpty());
    // Puts a version back, so that the second failure has the missing settings as its one cause.
    settings->SetTAVOVersion(7);
    app.settings = nullptr;
    EXPECT_EQ(Call("GET", "/report/configXML", {kAcceptJson}).status, 500);
}

// ---- the bytes of the file and projections answers ----------------------------------------------

namespace {

// A file of two areas and three items with fixed ids and dates, whose texts need escapes,
// more than one UTF-8 byte and a lone surrogate, and projections of two unique items with
// numbers of every form and a NaN. Their answers (status line, headers and body) must stay
// the bytes stored in support/.
class ReportAnswerBytesTest : public ReportServerTest {
protected:
    // The base class goes first, because it sets up the application and the host whose file and
    // model are replaced at the end of this method.
    void SetUp() override {
        ReportServerTest::SetUp();
        bytesFile = std::make_unique<TIBF_File>();
        // A fixed id, like the fixed dates below: a generated one would change the answer from run
        // to run, and it could not be compared with stored bytes.
        bytesFile->ID = rtl::TGUID::FromString(QStringLiteral("{F0000000-0000-0000-0000-000000000001}"));
        bytesFile->SetFileType(TEnumFileType::ProposalData);
        bytesFile->SetFileID(QStringLiteral("F-17"));
        bytesFile->SetGoogleAddress(QStringLiteral("Gartenstraße 5, \"Nord\"\\Süd"));
        bytesFile->SetLastModifiedDate(rtl::EncodeDateTime(2024, 3, 9, 14, 5, 7, 123));
        // A tab and the character \x01 need escapes in JSON, and the lamp sign lies outside the
        // basic plane: a surrogate pair in UTF-16 and four bytes in UTF-8.
        const QString names[] = {QStringLiteral("Küche\tEG"), QStringLiteral("Hall 💡 \x01")};
        for (int a = 0; a < 2; ++a) {
            auto area = std::make_unique<TIBF_Area>();
            area->ID = rtl::TGUID::FromString(QStringLiteral("{A0000000-0000-0000-0000-00000000000%1}").arg(a + 1));
            area->SetName(names[a]);
            // The second area has no width, so the answer shows both a field with a value and one
            // without.
            area->SetWidth(a == 0 ? rtl::Nullable<double>(12.5) : rtl::Nullable<double>());
            area->Set_File(bytesFile.get());
            bytesFile->Areas()->Add(area.get());
            // Two items for the first area and one for the second, three in all.
            for (int i = 0; i < 2 - a; ++i) {
                auto item = std::make_unique<TIBF_AreaItem>();
                // The markers are filled one after the other, area first, so the ids end in 00, 01
                // and 10.
                item->ID = rtl::TGUID::FromString(QStringLiteral("{B0000000-0000-0000-0000-0000000000%1%2}").arg(a).arg(i));
                item->SetClassIdentifier(QStringLiteral("Lamp"));
                // A high surrogate without its partner has no valid form in UTF-8, so the stored
                // answer fixes what is written in its place.
                item->SetName(i == 0 ? QStringLiteral("Lamp ") + QChar(0xD800) + QStringLiteral(" «A»")
                                     : QStringLiteral("Röhre\n2"));
                item->SetItemCount(3 + i);
                // Together with the small number on the next line, this covers a plain fraction, a
                // very large value and one below a thousandth, where the way a number is written
                // can change.
                item->SetF1(i == 0 ? 60.5 : 1e15);
                item->SetF2(5e-6);
                item->SetI1(-7);
                item->SetB1(i == 0);
                item->SetS100_1(QStringLiteral("Label \"%1\" / €").arg(i));
                item->SetLastModifiedDate(rtl::EncodeDateTime(2023, 12, 31, 23, 59, 59, 999));
                item->SetArea(area.get());
                // The area is given a raw pointer. The item itself is moved into bytesItems just
                // below, which leaves its address as it is, so the pointer stays good.
                area->AreaItems()->Add(item.get());
                bytesItems.push_back(std::move(item));
            }
            bytesAreas.push_back(std::move(area));
        }
        app.currentFile = bytesFile.get();

        auto model = std::make_shared<TRESTServiceModel>();
        auto projections = std::make_shared<ProposalResultProjections>();
        projections->proposalID = kProposalID;
        projections->proposalName = QStringLiteral("Küche \"LED\" 💡 :NAN");
        projections->fileProjection = std::make_unique<ProposalResultProjectionToFile>();
        // Written into the answer without a NaN literal, which JSON does not have; the text ":NAN"
        // in the proposal name above must meanwhile stay as it is.
        projections->fileProjection->savingsPerYear = std::numeric_limits<double>::quiet_NaN();
        projections->fileProjection->simplePaybackYears = 2.5;
        projections->fileProjection->SIR = 1e15;
        projections->fileProjection->NPV = -0.000005;
        for (int i = 0; i < 2; ++i) {
            auto* unique = new ProposalResultProjectionToUniqueItem();
            // The second name has a line break, a control character and a low surrogate on its
            // own, the counterpart to the lone high surrogate in the item names.
            unique->name = i == 0 ? QStringLiteral("LED Röhre") : QStringLiteral("Line\nbreak\x02") + QChar(0xDC00);
            unique->measureID = QStringLiteral("M%1").arg(i + 1);
            unique->classIdentifier = QStringLiteral("Lamp");
            unique->count = 4 * (i + 1);
            // One number with seventeen significant digits, where rounding would show, and one
            // infinity, which like NaN has no JSON form.
            unique->materialCost = i == 0 ? 12.345678901234567 : std::numeric_limits<double>::infinity();
            unique->totalCost = 100;
            unique->useDeemedSavings = i == 1;
            auto* occurence = new ProposalResultProjectionToUniqueItemOccurence();
            occurence->area = QStringLiteral("Küche");
            occurence->existingCount = 2;
            occurence->operatingSchedule = 8760;
            unique->occurences.Add(occurence);
            projections->uniqueItemProjections.Add(unique);
        }
        model->resultProjections = projections;
        // Published last, when the model is complete, because from here on requests can read it.
        host.published.Publish(model);
    }

    // Takes the file and the model away from the server before the base class cleans up. The file
    // belongs to this fixture and is destroyed after this method, so the application must not keep
    // pointing to it.
    void TearDown() override {
        app.currentFile = nullptr;
        host.published.Clear();
        ReportServerTest::TearDown();
    }

    // Compares with the stored answer; a differing answer is written to the temporary
    // folder, to be looked at (or stored, when the change is meant).
    static void ExpectStoredAnswer(const QString& name, const QByteArray& answer) {
        // A relative path, so the tests have to run in the folder that contains support/.
        QFile stored(QStringLiteral("support/") + name);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray expected = stored.readAll();
        // Compares byte for byte; a changed header or a different escape counts as much as a
        // different value.
        if (answer == expected) return;
        QFile actual(QDir::temp().filePath(name));
        if (actual.open(QIODevice::WriteOnly)) actual.write(answer);
        // Records the failure without ending the test, so the other answer is compared in the same
        // run.
        ADD_FAILURE() << name.toStdString() << " differs (" << answer.size() << " bytes, stored " << expected.size()
                      << "); the answer is in " << actual.fileName().toStdString();
    }

    // These three own the objects that the file and the areas refer to by raw pointer. Members are
    // destroyed in reverse order: the items first, then the areas, then the file.
    std::unique_ptr<TIBF_File> bytesFile;
    std::vector<std::unique_ptr<TIBF_Area>> bytesAreas;
    std::vector<std::unique_ptr<TIBF_AreaItem>> bytesItems;
};

}  // namespace

TEST_F(ReportAnswerBytesTest, TheFileAndProjectionsAnswersKeepTheirBytes) {
    // Twice each: an answer written into a buffer kept from the previous one is the same.
    for (int round = 0; round < 2; ++round) {
        // Compares the raw answer, status line and headers included, where the other tests look at
        // the parts separately.
        ExpectStoredAnswer(QStringLiteral("ReportFileAnswer.http"), Call("GET", "/report/file", {kAcceptJson}).raw);
        ExpectStoredAnswer(QStringLiteral("ProjectionsAnswer.http"),
                           Call("GET", "/report/resultProjections", {kAcceptJson}).raw);
    }
}
