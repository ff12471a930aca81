// The dynamic visibility document and the DynamicVisibility columns of the entities.

#include "model/DynamicVisibility.h"
#include "model/FileInfo.h"
#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"

#include <gtest/gtest.h>

namespace {

// Exercises the visibility document on its own and through entities that store it as text. Entries
// are added by property name, looked up by visibility, presence and colour, and compared with
// their JSON form. The last test sends the document through the setter and getter of two entity
// classes and then feeds the getter unusual texts. The model types are registered once before the
// first test, and each test builds or parses its own documents, so none depends on entries left by
// another.
class DynamicVisibility : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelTypes(); }
};

// A name without an entry reads as visible with colour 0, so an entry is needed only to hide or
// colour a property.
TEST_F(DynamicVisibility, VisibilityOfPropertiesWithoutEntries) {
    JSONDynamicVisibilities doc;
    EXPECT_TRUE(doc.IsVisible(QStringLiteral("Watts")));
    EXPECT_EQ(doc.GetBackgroundColor(QStringLiteral("Watts")), 0u);
    EXPECT_FALSE(doc.HasItem(QStringLiteral("Watts")));

    // A colour alone keeps the field visible.
    doc.AddOrModifyColor(QStringLiteral("Watts"), 0xFFFF0000u);
    EXPECT_TRUE(doc.IsVisible(QStringLiteral("Watts")));
    EXPECT_EQ(doc.GetBackgroundColor(QStringLiteral("WATTS")), 0xFFFF0000u);
    // Visibility alone sets no colour.
    doc.AddOrModify(QStringLiteral("Count"), false);
    EXPECT_EQ(doc.GetBackgroundColor(QStringLiteral("Count")), 0u);
    EXPECT_FALSE(doc.IsVisible(QStringLiteral("Count")));
    // The colour is written as an unsigned decimal: 0xFFFF0000 becomes 4294901760, which a signed
    // 32-bit number could not hold. Entries keep the order in which they were added.
    EXPECT_EQ(json::ObjectToJsonString(&doc),
              QStringLiteral(R"({"items":[{"mappedPropertyName":"watts","isVisible":true,"backgroundColor":4294901760},)"
                             R"({"mappedPropertyName":"count","isVisible":false,"backgroundColor":0}]})"));
}

TEST_F(DynamicVisibility, VisibilityNamesCompareInLowerCase) {
    JSONDynamicVisibilities doc;
    doc.AddOrModify(QStringLiteral("LampWatts"), false);
    EXPECT_FALSE(doc.IsVisible(QStringLiteral("LAMPWATTS")));
    EXPECT_TRUE(doc.HasItem(QStringLiteral("lampwatts")));
    ASSERT_EQ(doc.items.Count(), 1);
    EXPECT_EQ(doc.items[0]->mappedPropertyName, u"lampwatts");
    // Both calls find the entry made above under "lampwatts", so the count stays 1, and setting
    // the colour keeps the visibility set just before.
    doc.AddOrModify(QStringLiteral("lampWATTS"), true);
    doc.AddOrModifyColor(QStringLiteral("LampWatts"), 7);
    EXPECT_EQ(doc.items.Count(), 1);
    EXPECT_TRUE(doc.IsVisible(QStringLiteral("LampWatts")));

    // Stored names are compared as stored: an upper-case stored name is not found.
    const auto stored = json::JsonToObject<JSONDynamicVisibilities>(QStringView(
        uR"({"items":[{"mappedPropertyName":"Watts","isVisible":false}]})"));
    // The name asked for is lowered to "watts", which differs from the stored "Watts", so the
    // default answer is given although the entry says false.
    EXPECT_TRUE(stored->IsVisible(QStringLiteral("Watts")));
    EXPECT_FALSE(stored->HasItem(QStringLiteral("Watts")));
}

// Reading takes the first entry of a name, changing the last.
TEST_F(DynamicVisibility, DuplicateVisibilityEntries) {
    const auto doc = json::JsonToObject<JSONDynamicVisibilities>(QStringView(
        uR"({"items":[{"mappedPropertyName":"w","isVisible":false,"backgroundColor":1},)"
        uR"({"mappedPropertyName":"w","isVisible":true,"backgroundColor":2}]})"));
    EXPECT_FALSE(doc->IsVisible(QStringLiteral("W")));
    EXPECT_EQ(doc->GetBackgroundColor(QStringLiteral("w")), 1u);
    doc->AddOrModify(QStringLiteral("w"), false);
    doc->AddOrModifyColor(QStringLiteral("w"), 3);
    EXPECT_EQ(doc->items.Count(), 2);
    EXPECT_FALSE(doc->items[1]->isVisible);
    EXPECT_EQ(doc->items[1]->backgroundColor, 3u);
    EXPECT_EQ(doc->items[0]->backgroundColor, 1u);
}

// The entities read and write their DynamicVisibility columns as documents.
TEST_F(DynamicVisibility, EntitiesReadAndWriteTheirColumnsAsDocuments) {
    TIBF_AreaItem item;
    TIBF_ClientInfo client;
    for (TBOBaseObject* object : std::initializer_list<TBOBaseObject*>{&item, &client}) {
        // The getter hands over a new document that the caller must delete, hence the unique_ptr
        // around each call.
        std::unique_ptr<JSONDynamicVisibilities> empty(object->GetDynamicVisibilities());
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->items.IsEmpty());

        empty->AddOrModify(QStringLiteral("Watts"), false);
        object->SetDynamicVisibilities(empty.get());
        std::unique_ptr<JSONDynamicVisibilities> read(object->GetDynamicVisibilities());
        EXPECT_FALSE(read->IsVisible(QStringLiteral("watts")));
        EXPECT_EQ(json::ObjectToJsonString(read.get()), json::ObjectToJsonString(empty.get()));
    }
    EXPECT_EQ(item.DynamicVisibility().Value(),
              QStringLiteral(R"({"items":[{"mappedPropertyName":"watts","isVisible":false,"backgroundColor":0}]})"));

    // The text "null" gives an empty document; other text must be a document.
    item.SetDynamicVisibility(QStringLiteral("null"));
    std::unique_ptr<JSONDynamicVisibilities> fromNull(item.GetDynamicVisibilities());
    ASSERT_TRUE(fromNull);
    EXPECT_TRUE(fromNull->items.IsEmpty());
    item.SetDynamicVisibility(QStringLiteral("{\"items\":"));
    // Cut-off text fails in the parser, while "[]" parses but cannot be converted to a document,
    // hence the two exception types. The unique_ptr frees the document if no exception comes.
    EXPECT_THROW(std::unique_ptr<JSONDynamicVisibilities>(item.GetDynamicVisibilities()), json::EJsonParseError);
    item.SetDynamicVisibility(QStringLiteral("[]"));
    EXPECT_THROW(std::unique_ptr<JSONDynamicVisibilities>(item.GetDynamicVisibilities()), json::EConversionError);
}

}  // namespace
