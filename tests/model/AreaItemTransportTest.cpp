// The Base64 transport of area items: encoding, decoding into a new item owned by
// the caller, the repair of numbers without JSON form, and texts that are no
// Base64 of JSON.

#include "tests/model/support/ObjectGraphFixture.h"

#include "model/ModelRegistration.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace objectgraph;

class ObjectGraphBase64TransportTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelTypes(); }

    static QString Base64(const QString& text) { return rtl::EncodeBase64(text.toUtf8()); }
    static std::unique_ptr<TIBF_AreaItem> Decode(const QString& text) {
        return TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(text);
    }

    FakeApplication app;
    ApplicationScope scope{&app};
};

TEST_F(ObjectGraphBase64TransportTest, AnItemComesBackWithItsValuesButWithoutItsLinks) {
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 1, 2);
    TIBF_AreaItem* item = pf.items[0];  // holds a control link, an area and an organisation
    const QString text = SerializeAreaItemToBase64(item);

    // Lines of 76 characters joined by CR LF; the JSON is the writer's, less the links.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 2);
    for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76);
    const QString json = QString::fromUtf8(rtl::DecodeBase64(text));
    EXPECT_TRUE(json.startsWith(QStringLiteral("{\"$typename\":\"IBF_AreaItem\",\"$id\":1,\"$selfcontained\":true,")));
    for (const char* key : {"\"Area\"", "\"ControlledItems\"", "\"Organization\""})
        EXPECT_FALSE(json.contains(QLatin1String(key))) << key;

    std::unique_ptr<TIBF_AreaItem> back = Decode(text);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back.get(), item);
    EXPECT_EQ(back->ID, item->ID);
    EXPECT_EQ(back->Area(), nullptr);
    EXPECT_EQ(back->Organization(), nullptr);
    EXPECT_EQ(back->ControlledItems()->Count(), 0);
    const QStringList differences = CompareGraphs(item, back.get(), {QStringLiteral("FArea"), QStringLiteral("FControlledItems")});
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(app.isDeserializing());

    // The same without line breaks; and decoding twice gives two objects.
    std::unique_ptr<TIBF_AreaItem> again = Decode(QString(text).remove(QStringLiteral("\r\n")));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.get(), back.get());
    EXPECT_EQ(again->ID, item->ID);
}

TEST_F(ObjectGraphBase64TransportTest, ObjectsBesideTheItemAreFreedAndUnlinked) {
    // SerializeToBase64 keeps the links: the area (and through it the file) travels
    // too. The decoded item owns nothing else, so it keeps no link to them.
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 1, 2);
    const QString text = SerializeToBase64(pf.items[0]);
    EXPECT_TRUE(QString::fromUtf8(rtl::DecodeBase64(text)).contains(QStringLiteral("\"Area\":{\"$typename\":\"IBF_Area\"")));
    std::unique_ptr<TIBF_AreaItem> back = Decode(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ID, pf.items[0]->ID);
    EXPECT_EQ(back->Name(), pf.items[0]->Name());
    EXPECT_EQ(back->Area(), nullptr);
    EXPECT_EQ(back->ControlledItems()->Count(), 0);
}

// Only number tokens are repaired: the same characters inside a text value stay as
// they are.
TEST_F(ObjectGraphBase64TransportTest, NumbersWithoutJsonFormAreRepairedOnlyBeforeAComma) {
    const QString id = QStringLiteral("{22222222-0000-4000-8000-000000000001}");
    const struct {
        const char* members;
        bool reads;
        const char* f1;
        const char* name;
    } cases[] = {
        {"\"F1\":NAN,\"Name\":\"n\"", true, "<null>", "n"},
        {"\"F1\":INF,\"Name\":\"n\"", true, "<null>", "n"},
        {"\"F1\":-INF,\"Name\":\"n\"", true, "<null>", "n"},
        {"\"F1\":2.5,\"Name\":\"n\"", true, "2.5", "n"},
        {"\"Name\":\"n\",\"F1\":NAN", false, nullptr, nullptr},  // the last member: still no JSON
        {R"("F1":NAN,"Name":"note:NAN, then:INF, and\" quoted:-INF,")", true, "<null>",
         R"(note:NAN, then:INF, and" quoted:-INF,)"},
        {R"("Name":"ends in \\","F1":INF,"AreaItemID":":NAN,")", true, "<null>", R"(ends in \)"},
        {R"("Name":":NAN,","F1":1)", true, "1", ":NAN,"},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        const QString json = QStringLiteral("{\"$typename\":\"IBF_AreaItem\",\"$id\":1,\"ID\":\"%1\",").arg(id) +
                             QString::fromLatin1(c.members) + QLatin1Char('}');
        std::unique_ptr<TIBF_AreaItem> item = Decode(Base64(json));
        if (!c.reads) {
            EXPECT_EQ(item, nullptr) << c.members;
            EXPECT_EQ(log.InfoMessages(),
                      QStringList(QStringLiteral("TDeSerializeStringToAreaItem.DeSerializeStringToAreaItem: failed to "
                                                 "parse. Likely invalid json content. Data: ") +
                                  json))
                << c.members;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.members;
        EXPECT_EQ(item->F1().HasValue() ? QString::number(item->F1().Value()) : QStringLiteral("<null>"),
                  QString::fromLatin1(c.f1))
            << c.members;
        EXPECT_EQ(item->Name(), QString::fromUtf8(c.name)) << c.members;
        EXPECT_TRUE(log.InfoMessages().isEmpty()) << c.members;
    }
}

// Unknown keys take positions like the others: a null after thousands of them reaches
// its own member (the reader once looked a null's position up as a member number).
TEST_F(ObjectGraphBase64TransportTest, AnItemWithThousandsOfUnknownKeysReadsWithItsNulls) {
    QString json = QStringLiteral("{\"$typename\":\"IBF_AreaItem\",\"$id\":1,\"ID\":\"{22222222-0000-4000-8000-000000000001}\",");
    for (int n = 0; n < 5000; ++n) json += QStringLiteral("\"a%1\":1,").arg(n);
    json += QStringLiteral("\"Operating_Schedule\":null,\"Operating_ScheduleInPeak\":null,\"Name\":\"after\",\"F1\":2.5}");
    ASSERT_GT(json.size(), 49000);
    std::unique_ptr<TIBF_AreaItem> item = Decode(Base64(json));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->Operating_Schedule().HasValue());
    EXPECT_FALSE(item->Operating_ScheduleInPeak().HasValue());
    EXPECT_EQ(item->Name(), QStringLiteral("after"));
    EXPECT_EQ(item->F1(), rtl::Nullable<double>(2.5));
}

// The input the object-graph fuzz target found the fault with (fuzz/model/corpus): an
// item of 279 pairs, keys given twice, nulls to the end.
TEST_F(ObjectGraphBase64TransportTest, TheFuzzFindingReadsWithEachNullOnItsOwnMember) {
    QFile file(QStringLiteral(OBJECT_GRAPH_CORPUS_DIR "/nulls_after_many_pairs.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::unique_ptr<TIBF_AreaItem> item = Decode(rtl::EncodeBase64(file.readAll()));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->UnitLaborCost().HasValue());  // the last pair
    EXPECT_EQ(item->UnitMaterialCost(), rtl::Nullable<double>(5E-5));
    EXPECT_FALSE(item->IsExistingAndRecommended().HasValue());
    EXPECT_EQ(item->MustBeChanged(), rtl::Nullable<bool>(true));
    EXPECT_FALSE(item->S100_45().HasValue());  // null after a value given earlier
    EXPECT_TRUE(item->S100_46().HasValue());
    EXPECT_EQ(item->DeemedSavingOther(), rtl::Nullable<double>(2.5));
}

TEST_F(ObjectGraphBase64TransportTest, TextsThatAreNoBase64OfJsonGiveNothingAndOneLine) {
    const struct {
        QString text;
        QString logged;  // the data of the line
    } cases[] = {
        {QStringLiteral("not *base64*"), QStringLiteral("not *base64*")},
        {Base64(QStringLiteral("plain words")), QStringLiteral("plain words")},
        {Base64(QStringLiteral("{\"a\":")), QStringLiteral("{\"a\":")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        EXPECT_EQ(Decode(c.text), nullptr) << c.text.toStdString();
        EXPECT_EQ(log.InfoMessages(), QStringList(QStringLiteral("TDeSerializeStringToAreaItem.DeSerializeStringToAreaItem: failed "
                                                          "to parse. Likely invalid json content. Data: ") +
                                           c.logged))
            << c.text.toStdString();
        EXPECT_FALSE(app.isDeserializing());
    }
}

TEST_F(ObjectGraphBase64TransportTest, ADocumentOfAnotherRootOrWithErrorsRaisesAndKeepsNothing) {
    const QString id = QStringLiteral("{22222222-0000-4000-8000-000000000001}");
    // A root of another class: the error, every object made freed (the leak check sees it).
    EXPECT_THROW(Decode(Base64(QStringLiteral("{\"$typename\":\"IBF_Area\",\"$id\":1,\"ID\":\"%1\",\"AreaItems\":"
                                              "[{\"$typename\":\"IBF_AreaItem\",\"$id\":2,\"ID\":\"%1\"}]}")
                                   .arg(id))),
                 EIncompatibleJsonValueType);
    try {
        Decode(Base64(QStringLiteral("{\"$typename\":\"IBF_AreaItem\",\"$id\":1,\"ID\":\"%1\",\"B1\":1}").arg(id)));
        ADD_FAILURE() << "no error";
    } catch (const EIncompatibleJsonValueType& e) {
        EXPECT_EQ(e.Detail(), QStringLiteral("B1: (Boolean): Not a JSON boolean"));
    }
    EXPECT_FALSE(app.isDeserializing());
    // Valid JSON that reads to nothing.
    EXPECT_EQ(Decode(Base64(QStringLiteral("null"))), nullptr);
    EXPECT_EQ(Decode(Base64(QStringLiteral("{\"$typename\":\"KOSettings\",\"ID\":\"%1\"}").arg(id))), nullptr);
}

}  // namespace
