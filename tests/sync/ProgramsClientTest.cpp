// The programs client: assigned programs, one program with its funding sources as an
// object, zipped, plain text or empty, and funding sources that are damaged or
// inflate beyond the limit.

#include "platform/json/Json.h"
#include "platform/json/JsonWriter.h"
#include "platform/rtl/StrUtils.h"
#include "sync/ProgramsClient.h"
#include "tests/sync/support/ConnectionFixture.h"

namespace {

using namespace testsupport;

// Checks how TKVEPrograms turns server replies into its two lists, programDescriptors and
// programs. GetAllPrograms refills the descriptors and empties programs, while each GetProgram
// that succeeds adds one program, so a client's earlier calls decide what the counts mean. Funding
// sources may arrive as an object, as plain JSON text or as Base64 of a zlib stream, and the
// captured log lines tell which way was taken. A reply that cannot be used makes GetProgram return
// false and adds nothing.
const QString ProgramOne = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000001}");
const QString ProgramTwo = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000002}");

// A program reply whose "fundingSources" is the given JSON text.
QByteArray ProgramWith(const QByteArray& fundingSources) {
    // The text goes in as it is, without added quotes or checks, so a caller that wants a JSON
    // string passes its quotes too; the bare word null gives a null member.
    return R"({"title":"Scripted","fundingSources":)" + fundingSources + "}";
}

// A JSON string holding Base64 of a zlib stream of the text.
QByteArray Zipped(const QByteArray& text) {
    // qCompress puts the uncompressed length in 4 bytes before the zlib stream; mid(4) cuts them
    // off, since the client expects the bare stream. ToJsonUtf8 adds the quotes that ProgramWith
    // leaves to its caller.
    return json::ToJsonUtf8(json::String(rtl::EncodeBase64(qCompress(text).mid(4))));
}

class ProgramsClientTest : public ConnectionFixture {
protected:
    void SetUp() override { SignIn(); }
    bool GetProgram(TKVEPrograms& client, const QString& id, QString& error) {
        int code = 0;
        return client.GetProgram(id, code, error);
    }
};

TEST_F(ProgramsClientTest, AssignedProgramsAndAllPrograms) {
    TKVEPrograms client(session.get());
    int code = 0;
    QString error;
    ASSERT_TRUE(client.GetAssignedPrograms(code, error)) << error.toStdString();
    EXPECT_EQ(server->Last().route, QStringLiteral("Programs/AssignedPrograms"));
    ExpectConvention(server->Last());
    ASSERT_EQ(client.programDescriptors.Count(), 2);
    EXPECT_EQ(client.programDescriptors[0]->id, ProgramOne);
    EXPECT_EQ(client.programDescriptors[1]->title, QStringLiteral("Heating"));
    EXPECT_EQ(client.programDescriptors[1]->description, QStringLiteral("Boilers"));

    // Puts a program into the list first; without it the count of 0 below would hold even if
    // GetAllPrograms cleared nothing. In the same way 2 descriptors, not 4, show that the earlier
    // list was replaced.
    ASSERT_TRUE(GetProgram(client, ProgramOne, error));
    ASSERT_TRUE(client.GetAllPrograms(code, error));
    EXPECT_EQ(server->Last().route, QStringLiteral("Programs"));
    EXPECT_EQ(client.programDescriptors.Count(), 2);
    EXPECT_EQ(client.programs.Count(), 0);  // both lists start afresh
}

TEST_F(ProgramsClientTest, ProgramsAccumulateWithTheirFundingSources) {
    TKVEPrograms client(session.get());
    LogCapture log;
    QString error;
    ASSERT_TRUE(GetProgram(client, ProgramOne, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.route, QStringLiteral("Programs/Program"));
    ExpectConvention(request);
    EXPECT_EQ(request.QueryValue(QStringLiteral("id")), ProgramOne);
    // The client asks for zipped sources, yet the reply's own form decides: of the two programs
    // fetched here only one comes zipped.
    EXPECT_EQ(request.QueryValue(QStringLiteral("zipFundingSources")), QStringLiteral("true"));

    ASSERT_TRUE(GetProgram(client, ProgramTwo, error)) << error.toStdString();
    ASSERT_EQ(client.programs.Count(), 2);
    for (const TKVEModel_Program* program : client.programs) {
        ASSERT_NE(program->fundingSources, nullptr);
        ASSERT_EQ(program->fundingSources->fundingSources.Count(), 2);
        EXPECT_EQ(program->fundingSources->fundingSources[0]->name, QStringLiteral("Utility Rebate"));
        EXPECT_EQ(program->fundingSources->fundingSources[0]->costItems[0]->catalogItemID, QStringLiteral("LED-1"));
        // The server's model holds the tax percentage as text.
        EXPECT_EQ(program->fundingSources->fundingSources[0]->costItems[0]->materialTaxPercentage, QStringLiteral("6.25"));
    }
    EXPECT_EQ(client.programs[0]->title, QStringLiteral("Lighting"));
    EXPECT_EQ(client.programs[1]->title, QStringLiteral("Heating"));
    // This tax is a number and a fraction, 0.0625, unlike the cost items' text "6.25".
    EXPECT_DOUBLE_EQ(client.programs[1]->TaxInstallation, 0.0625);
    EXPECT_EQ(client.programs[1]->Logos->items[0]->logoFilename, QStringLiteral("eversource.png"));

    // Only the zipped program was unpacked.
    EXPECT_EQ(log.LinesWith(QStringLiteral("Unzipped the base64 converted FundingSources string into JSON")).size(), 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[Decompression FundingSources Process START]: [")).size(), 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[Decompression FundingSources Process END]: [")).size(), 1);
    // Every call is logged, zipped or not, so these lines come twice and the decompression lines
    // once.
    EXPECT_EQ(log.LinesWith(QStringLiteral("] ... TKVEPrograms.GetProgram ---------------> Start ")).size(), 2);
    EXPECT_EQ(log.LinesWith(QStringLiteral("] ... TKVEPrograms.GetProgram ---------------> End ")).size(), 2);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[KVE Call Process Request GET Programs/Program START]: [")).size(), 2);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[KVE Call Process Reponse END]: [")).size(), 2);
}

TEST_F(ProgramsClientTest, FundingSourceTexts) {
    // In every row result and critical are opposites: a funding-source text that is refused costs
    // the whole program and gives a CRITICAL error. The texts here that open with a brace are read
    // as plain JSON, while "@@not base64@@" goes to decompression and fails there. A text of one
    // character, such as the inflated "{", is passed over, whereas the five of "{oops" are parsed
    // and refused.
    const struct Case {
        const char* name;
        QByteArray fundingSources;
        bool result;
        bool critical;
        int sources;  // -1: no funding-source object
        const char* logged;
    } cases[] = {
        {"zipped", Zipped(R"({"fundingSources":[{"name":"A"},{"name":"B"}]})"), true, false, 2,
         "Unzipped the base64 converted FundingSources string into JSON"},
        {"object", R"({"fundingSources":[{"name":"A"}]})", true, false, 1, ""},
        {"plain text", R"("{\"fundingSources\":[{\"name\":\"P\"}]}")", true, false, 1,
         "FundingSources is a plain text string, no compression"},
        // Texts too short to hold funding sources leave the program without them.
        {"zipped, shorter than 2 characters", Zipped("{"), true, false, -1, "[Decompression FundingSources Process END]"},
        {"empty text", R"("")", true, false, -1, ""},
        {"null", "null", true, false, -1, ""},
        {"plain text that is not JSON", R"("{oops")", false, true, -1, "FundingSources is a plain text string, no compression"},
        {"bad Base64", R"("@@not base64@@")", false, true, -1, "[Decompression FundingSources Process START]"},
        {"Base64 of no zlib stream", json::ToJsonUtf8(json::String(rtl::EncodeBase64("just text"))), false, true, -1,
         "FundingSources of program X refused: The data is not a valid zlib stream"},
        {"zipped text that is not JSON", Zipped("not json at all"), false, true, -1, ""},
        {"zipped beyond the limit", Zipped(QByteArray(300 * 1024, ' ')), false, true, -1,
         "FundingSources of program X refused: The compressed data inflates to more than 65536 bytes"},
        {"array", "[1]", false, true, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKVEPrograms client(session.get());
        // 64 * 1024 is the 65536 named in the refusal. The 300 KB of blanks compress to far less
        // than that, so the refusal must come from the inflated size and not from what was
        // received.
        client.SetMaxFundingSourceBytes(64 * 1024);
        server->SetFixture(QStringLiteral("Programs/Program/X"), ProgramWith(c.fundingSources));
        LogCapture log;
        QString error;
        EXPECT_EQ(GetProgram(client, QStringLiteral("X"), error), c.result);
        if (c.critical)
            EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(client.programs.Count(), c.result ? 1 : 0);
        if (c.result) {
            const TKVEModel_Program* program = client.programs[0];
            EXPECT_EQ(program->fundingSources ? program->fundingSources->fundingSources.Count() : -1, c.sources);
        }
        if (*c.logged) {
            EXPECT_EQ(log.LinesWith(QString::fromLatin1(c.logged)).size(), 1) << c.logged;
        }
        // The closing log line must appear after a refusal too, not just after success.
        EXPECT_EQ(log.LinesWith(QStringLiteral("TKVEPrograms.GetProgram ---------------> End ")).size(), 1);
    }
}

TEST_F(ProgramsClientTest, Statuses) {
    TKVEPrograms client(session.get());
    // An array where an object is expected fails without a text, but an object whose title is a
    // number gives a CRITICAL error.
    const struct Case {
        ScriptedReply reply;
        const char* error;
    } cases[] = {
        {{401, ""}, "Kelvane Cloud Authentication Failed!"},
        {{500, ""}, "WARNING: Kelvane Cloud API Error: Internal Server Error"},
        {{404, ""}, ""},
        {{200, "[]"}, ""},
        {{200, R"({"title":5})"}, "CRITICAL: TAVO to Kelvane Cloud Issue: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        server->Script("GET", QStringLiteral("Programs/Program"), c.reply);
        QString error;
        EXPECT_FALSE(GetProgram(client, ProgramOne, error));
        if (*c.error) {
            EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.error))) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        // The client is shared by the rows, so a program added by a failed call would still be
        // counted in the rows after it.
        EXPECT_EQ(client.programs.Count(), 0);
    }
}

}  // namespace
