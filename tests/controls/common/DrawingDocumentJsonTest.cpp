// The drawing document's JSON text: the exact text of a drawing with every kind of
// value, read back unchanged; no text and "null" as an empty document; text that is
// not a drawing document logged and read as an empty document whose stored text is
// kept until a drawing with a shape or a link replaces it.

#include "controls/common/DrawingDocumentJson.h"

#include "documents/DrawingDocument.h"
#include "documents/DocumentsRegistration.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

struct DrawingDocument : ::testing::Test {
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
};

// Every key in its place: the drawing, a path entry, a rectangle and an area link.
const QString kDocument = QStringLiteral(
    R"({"drawings":[{"title":"Ground floor","id":"{0B5D6C1E-2F3A-4B5C-8D9E-0F1A2B3C4D5E}",)"
    R"("data":[{"pathType":"path","pathData":"M10.5,20 L30,40 ","foreGroundColor":4278190080,)"
    R"("backGroundColor":4294967295,"lineThickness":2.0,"noFill":false,)"
    R"("boundingRectangle":{"left":0.0,"top":0.0,"right":0.0,"bottom":0.0}},)"
    R"({"pathType":"rect","pathData":"","foreGroundColor":4291559424,"backGroundColor":2164195328,)"
    R"("lineThickness":0.800000011920929,"noFill":true,)"
    R"("boundingRectangle":{"left":200.0,"top":150.0,"right":100.25,"bottom":50.0}}],)"
    R"("areaLinks":[{"areaCompareID":"","name":"Kitchen","position":{"x":250.5,"y":60.0},)"
    R"("scale":{"cx":1.0,"cy":1.0}}],"targetSize":{"cx":748.0,"cy":600.0}}]})");

TEST_F(DrawingDocument, ReadsAndWritesTheTextExactly) {
    bool readable = false;
    const std::unique_ptr<TDrawingDTOs> document = DrawingDocumentFromJson(kDocument, &readable);
    ASSERT_TRUE(readable);
    ASSERT_EQ(document->drawings.Count(), 1);
    const TDrawingDTO& drawing = *document->drawings[0];
    EXPECT_EQ(drawing.title, "Ground floor");
    ASSERT_EQ(drawing.data.Count(), 2);
    EXPECT_EQ(drawing.data[0]->pathType, TPathDataEntryType::path);
    EXPECT_EQ(drawing.data[0]->pathData, "M10.5,20 L30,40 ");
    EXPECT_EQ(drawing.data[1]->pathType, TPathDataEntryType::rect);
    EXPECT_EQ(drawing.data[1]->foreGroundColor, 0xFFCC0000u);
    EXPECT_EQ(drawing.data[1]->BackGroundColor, 0x80FF0000u);
    EXPECT_EQ(float(drawing.data[1]->LineThickness), 0.8f);
    EXPECT_TRUE(drawing.data[1]->NoFill);
    EXPECT_EQ(drawing.data[1]->BoundingRectangle->right, 100.25);
    ASSERT_EQ(drawing.areaLinks.Count(), 1);
    EXPECT_EQ(drawing.areaLinks[0]->name, "Kitchen");
    EXPECT_EQ(drawing.areaLinks[0]->position->x, 250.5);
    EXPECT_EQ(drawing.targetSize->cy, 600.0);
    EXPECT_EQ(DrawingDocumentToJson(*document), kDocument);
}

TEST_F(DrawingDocument, NoTextIsAnEmptyDocument) {
    for (const QString& text : {QString(), QStringLiteral("null"), QStringLiteral("  ")}) {
        testsupport::LogCapture log;
        bool readable = false;
        const auto document = DrawingDocumentFromJson(text, &readable);
        EXPECT_TRUE(readable) << text.toStdString();
        EXPECT_EQ(document->drawings.Count(), 0);
        EXPECT_TRUE(log.Lines().isEmpty());
    }
    EXPECT_EQ(DrawingDocumentToJson(TDrawingDTOs()), R"({"drawings":[]})");
}

TEST_F(DrawingDocument, TextThatIsNotADrawingDocumentIsLoggedAndReadsEmpty) {
    const char* texts[] = {
        "not JSON",
        "[1, 2]",
        R"({"drawings":5})",
        R"({"drawings":[{"data":[{"pathType":"spline"}]}]})",
        R"({"drawings":[{"targetSize":{"cx":"wide"}}]})",
    };
    for (const char* text : texts) {
        testsupport::LogCapture log;
        bool readable = true;
        const auto document = DrawingDocumentFromJson(QString::fromUtf8(text), &readable);
        EXPECT_FALSE(readable) << text;
        EXPECT_EQ(document->drawings.Count(), 0) << text;
        EXPECT_EQ(log.LinesWith("the stored drawing document is not readable").size(), 1) << text;
    }
}

TEST_F(DrawingDocument, AnUnreadableStoredTextStaysUntilSomethingIsDrawn) {
    const QString stored = QStringLiteral(R"({"drawings":[{"data":[{"pathType":"spline"}]}]})");
    bool readable = true;
    const auto document = DrawingDocumentFromJson(stored, &readable);
    ASSERT_FALSE(readable);
    // The screen adds a new empty drawing and may rename it: nothing is drawn yet.
    auto* fresh = new TDrawingDTO();
    fresh->title = "New Drawing";
    document->drawings.Add(fresh);
    EXPECT_EQ(DrawingDocumentTextToStore(stored, false, *document), stored);

    auto* link = new TLinkAreaDTO();
    link->name = "Kitchen";
    fresh->areaLinks.Add(link);
    EXPECT_EQ(DrawingDocumentTextToStore(stored, false, *document), DrawingDocumentToJson(*document));

    fresh->areaLinks.Clear();
    fresh->data.Add(new TPathDataDTO());
    EXPECT_EQ(DrawingDocumentTextToStore(stored, false, *document), DrawingDocumentToJson(*document));

    // A readable document is always written as it now is.
    TDrawingDTOs empty;
    EXPECT_EQ(DrawingDocumentTextToStore(QString(), true, empty), R"({"drawings":[]})");
}

}  // namespace
