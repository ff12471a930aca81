// The definition clients: value-list definitions, class mappings and value-list
// items against the fake server, and the array-reply convention under bad replies.

#include "sync/DefinitionClients.h"
#include "tests/sync/support/ConnectionFixture.h"

namespace {

using namespace testsupport;

// Every test starts from a signed-in session, so a refused reply in a test comes from the reply
// scripted there and not from a sign-in that was left out.
class DefinitionClientsTest : public ConnectionFixture {
protected:
    void SetUp() override { SignIn(); }
};

TEST_F(DefinitionClientsTest, ValueListTypes) {
    TKVEValueListTypes client(session.get());
    int code = 0;
    QString error;
    ASSERT_TRUE(client.GetValueListTypes(code, error)) << error.toStdString();
    EXPECT_EQ(code, 200);
    // The logged request is taken straight after the call, because Last() moves on with the next
    // request this test sends.
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.route, QStringLiteral("ValueListTypes"));
    ExpectConvention(request);
    // ASSERT ends the test here when the count is wrong, so the index [1] below cannot run past
    // the list.
    ASSERT_EQ(client.valueListTypes.Count(), 2);
    EXPECT_EQ(client.valueListTypes[1]->ClassIdentifier, QStringLiteral("LED"));
    EXPECT_EQ(client.valueListTypes[1]->ColumnName, QStringLiteral("F1"));
    EXPECT_EQ(client.valueListTypes[1]->DataType, QStringLiteral("float"));

    // An empty array is an empty list; each call starts afresh.
    server->Script("GET", QStringLiteral("ValueListTypes"), {200, "[]"});
    EXPECT_TRUE(client.GetValueListTypes(code, error));
    // The same client held two elements after the first call, so a count of 0 shows that the old
    // ones were dropped and the reply was not merely appended.
    EXPECT_EQ(client.valueListTypes.Count(), 0);
}

TEST_F(DefinitionClientsTest, ClassMappings) {
    TKVEAreaItemTypes client(session.get());
    int code = 0;
    QString error;
    ASSERT_TRUE(client.GetAreaItemTypes(code, error)) << error.toStdString();
    EXPECT_EQ(server->Last().route, QStringLiteral("AreaItemTypes/MappingGroups"));
    ExpectConvention(server->Last());
    ASSERT_EQ(client.mappingModules.Count(), 1);
    const TKVEModel_AreaItemClassMappingModule* module = client.mappingModules[0];
    EXPECT_EQ(module->MappingModule, QStringLiteral("Lighting"));
    ASSERT_EQ(module->ClassMappings.Count(), 1);
    const TKVEModel_AreaItemClassMapping* mapping = module->ClassMappings[0];
    EXPECT_EQ(mapping->TargetType, QStringLiteral("IBF_AreaItem"));
    // The groups arrive as one comma-separated text in which a name with a space is quoted. The
    // property further down carries the same name, Power Data, without quotes, so the two forms
    // cannot be compared directly.
    EXPECT_EQ(mapping->DisplayGroups, QStringLiteral("General,\"Power Data\""));
    EXPECT_FALSE(mapping->IsControl);
    ASSERT_EQ(mapping->Properties.Count(), 1);
    EXPECT_EQ(mapping->Properties[0]->Name, QStringLiteral("Wattage"));
    EXPECT_EQ(mapping->Properties[0]->DisplayGroup, QStringLiteral("Power Data"));
    EXPECT_TRUE(mapping->Properties[0]->IsReadOnly);
}

TEST_F(DefinitionClientsTest, ValueListItems) {
    TKVEValueListItems client(session.get());
    int code = 0;
    QString error;
    // The class identifier has a space and an ampersand on purpose. Sent unencoded, the ampersand
    // would end the value at "Lamp Type" and start another parameter, and the QueryValue check
    // below would fail.
    ASSERT_TRUE(client.GetAllValueListItems(QStringLiteral("Lamp Type&1"), code, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.route, QStringLiteral("ValueListItems"));
    ExpectConvention(request);
    EXPECT_EQ(request.QueryValue(QStringLiteral("classIdentifier")), QStringLiteral("Lamp Type&1"));
    ASSERT_EQ(client.valueListItems.Count(), 2);
    EXPECT_EQ(client.valueListItems[0]->StringValue, QStringLiteral("T8"));
    EXPECT_EQ(client.valueListItems[0]->FloatValue, rtl::Nullable<double>(32.5));
    // An absent number must stay without a value and not turn into 0. The first item has only the
    // float 32.5, the second only the integer 4.
    EXPECT_FALSE(client.valueListItems[0]->IntegerValue.HasValue());
    EXPECT_FALSE(client.valueListItems[1]->FloatValue.HasValue());
    EXPECT_EQ(client.valueListItems[1]->IntegerValue, rtl::Nullable<int32_t>(4));
}

// Each row scripts one reply that makes the call return false, even where the status is 200. What
// differs is the error text and how many elements stay in the list.
TEST_F(DefinitionClientsTest, BadRepliesGiveTheConventionsResults) {
    const struct Case {
        const char* name;
        ScriptedReply reply;
        bool critical;     // the CRITICAL text; else `error` exactly
        const char* error;
        // Elements read before the bad one stay. For A, "B", C the list keeps 1: A is added, the
        // string stops the reading, and C is not reached.
        int kept;          // elements in the list afterwards
    } cases[] = {
        {"object instead of array", {200, R"({"ClassIdentifier":"LED"})"}, false, "", 0},
        {"empty body", {200, ""}, false, "", 0},
        {"truncated JSON", {200, R"([{"ClassIdentifier":"LED","Colu)"}, true, "", 0},
        {"not JSON", {200, "Service Unavailable"}, true, "", 0},
        {"element not an object", {200, R"([{"ClassIdentifier":"A"},"B",{"ClassIdentifier":"C"}])"}, true, "", 1},
        {"null element", {200, R"([{"ClassIdentifier":"A"},null])"}, true, "", 1},
        {"wrong type", {200, R"([{"ClassIdentifier":"A"},{"ClassIdentifier":["B"]}])"}, true, "", 1},
        {"unauthorised", {401, R"([])"}, false, "Kelvane Cloud Authentication Failed!", 0},
        {"server error", {500, "boom"}, false, "WARNING: Kelvane Cloud API Error: Internal Server Error", 0},
        {"other status", {503, "[]"}, false, "", 0},
        {"slow answer", {200, "[]", "application/json", 2000}, true, "", 0},
        {"huge body", {200, "[" + QByteArray(2 * 1024 * 1024, ' ') + "]"}, true, "", 0},
    };
    TKVEValueListTypes client(session.get());
    // The limit is 1 MiB. The huge body is 2 MiB of blanks between brackets, which is a valid
    // empty array, so only its size can make it fail.
    session->Client().SetMaxReplyBytes(1024 * 1024);
    // One client serves all rows, so a row that expects 0 after a row that kept 1 also shows that
    // a failed call clears what the one before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->Script("GET", QStringLiteral("ValueListTypes"), c.reply);
        int code = 0;
        QString error;
        EXPECT_FALSE(client.GetValueListTypes(code, error));
        // Of a CRITICAL text only the fixed start is compared and the rest may vary. The other
        // rows compare the whole text, so "" there means that the call fails without any message.
        if (c.critical)
            EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
        else
            EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_EQ(client.valueListTypes.Count(), c.kept);
    }
}

}  // namespace
