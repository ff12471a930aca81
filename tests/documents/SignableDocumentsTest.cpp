// Signable documents, PDF annotations and attachments of a project file.

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/DateTime.h"
#include "documents/Attachments.h"
#include "documents/PDFAnnotations.h"
#include "documents/DocumentsRegistration.h"
#include "documents/SignableDocuments.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/documents/support/DocumentTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks that signable documents, PDF annotations and attachments keep their contents and key
// order between JSON text and objects. Documents and attachments go directly through the generic
// json functions, whereas an annotation has its own FromJSONString and ToJSONString, which add a
// rule for missing text. Most expected values are complete texts, so a changed key, order or
// number format shows up at once. The document types are registered once, before the first test.
class SignableDocuments : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
};

TEST_F(SignableDocuments, EveryClassRoundTrips) {
    ExpectUnitsRoundTrip({u"USignableDocuments.", u"UJSONPDFAnnotations.", u"AttachmentDTOs."});
}

TEST_F(SignableDocuments, NewDocumentIsEmptyAndWritesEveryKeyInOrder) {
    TSignableDocument document;
    // A lastChanged that was never set is written as a full 1899-12-30 timestamp, not as null or
    // an empty string, so readers have to expect that date.
    EXPECT_EQ(json::ObjectToJsonString(&document),
              QStringLiteral(R"({"name":"","pages":[],"isSigned":false,"isStoredAsPhotos":false,"isPDF":false,)"
                             R"("documentType":"","lastChanged":"1899-12-30T00:00:00.000Z","pdfAnnotationItems":[],)"
                             R"("isPDFAnnotationsProcessed":false,"pdfDocumentAnnotationCount":0})"));
}

TEST_F(SignableDocuments, DocumentWithPagesAndAnnotationsReadsAndWritesBack) {
    // The final check compares against this same text, so it must follow the writer's form: key
    // order, three millisecond digits and no spaces. The first document carries pages and no
    // annotations, the second the reverse.
    const QString text = QStringLiteral(
        R"({"documents":[{"name":"Contract","pages":["p1.jpg","p2.jpg"],"isSigned":true,"isStoredAsPhotos":true,)"
        R"("isPDF":false,"documentType":"contract","lastChanged":"2024-02-29T13:45:10.250Z","pdfAnnotationItems":[],)"
        R"("isPDFAnnotationsProcessed":false,"pdfDocumentAnnotationCount":0},)"
        R"({"name":"Form","pages":[],"isSigned":false,"isStoredAsPhotos":false,"isPDF":true,"documentType":"",)"
        R"("lastChanged":"1899-12-30T00:00:00.000Z","pdfAnnotationItems":[{"annotationType":"checkmark","name":"agree",)"
        R"("linkedImageIndex":-1,"isCheckmarked":true,"text":"","textFont":"Helvetica","textFontSize":10.5,)"
        R"("textMaxCharactersPerLine":40,"textMaxLines":2,"annotationIndex":3,"pageIndex":1}],)"
        R"("isPDFAnnotationsProcessed":true,"pdfDocumentAnnotationCount":7}]})");
    const auto documents = json::JsonToObject<TSignableDocuments>(QStringView(text));
    ASSERT_EQ(documents->documents.Count(), 2);
    // contract and form are borrowed pointers, valid only while documents lives.
    const TSignableDocument* contract = documents->documents[0];
    EXPECT_EQ(contract->pages.Items(), std::vector<QString>({QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg")}));
    EXPECT_TRUE(contract->isStoredAsPhotos);
    // Covers a leap day and a fraction of a second, so the date and its milliseconds must both
    // survive reading.
    EXPECT_EQ(rtl::DateTimeToIso(contract->lastChanged), QStringLiteral("2024-02-29T13:45:10.250Z"));
    const TSignableDocument* form = documents->documents[1];
    EXPECT_TRUE(form->isPDF);
    // The text stores 7 beside a list with a single annotation: the count is read as it stands and
    // not derived from the list.
    EXPECT_EQ(form->pdfDocumentAnnotationCount, 7);
    ASSERT_EQ(form->pdfAnnotationItems.Count(), 1);
    EXPECT_EQ(form->pdfAnnotationItems[0]->textFontSize, 10.5);
    // A negative index must be kept, not clamped to 0.
    EXPECT_EQ(form->pdfAnnotationItems[0]->linkedImageIndex, -1);
    EXPECT_EQ(json::ObjectToJsonString(documents.get()), text);
}

TEST_F(SignableDocuments, AnnotationFromText) {
    struct Case {
        const char16_t* text;
        bool annotation;      // an annotation results
        bool raises;          // the JSON layer's error
    };
    // Only the exact texts "" and null give no annotation without an error. {} already gives an
    // object, and NULL, a null with a leading space or plain blanks raise. For rows that raise,
    // the annotation column is not looked at.
    const Case cases[] = {
        {u"", false, false},
        {u"null", false, false},
        {u"{}", true, false},
        {u"{\"annotationType\":\"signature\",\"name\":\"sig\",\"linkedImageIndex\":2}", true, false},
        {u"NULL", false, true},
        {u" null", false, true},
        {u"[]", false, true},
        {u"\"text\"", false, true},
        {u"{\"name\":", false, true},
        {u"{\"linkedImageIndex\":\"two\"}", false, true},
        {u"   ", false, true},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        if (c.raises) {
            EXPECT_THROW(TJSONPDFAnnotation::FromJSONString(text), json::EJsonException);
            // There is no result to compare after an exception, and a second call would throw
            // outside EXPECT_THROW.
            continue;
        }
        const std::unique_ptr<TJSONPDFAnnotation> annotation = TJSONPDFAnnotation::FromJSONString(text);
        EXPECT_EQ(annotation != nullptr, c.annotation);
    }
    const auto signature = TJSONPDFAnnotation::FromJSONString(
        QStringLiteral(R"({"annotationType":"signature","name":"sig","linkedImageIndex":2})"));
    EXPECT_EQ(signature->annotationType, QStringLiteral("signature"));
    EXPECT_EQ(signature->linkedImageIndex, 2);
    // pageIndex is not in the text and keeps the value 0, so it cannot be told apart from a stored
    // 0.
    EXPECT_EQ(signature->pageIndex, 0);
}

TEST_F(SignableDocuments, AnnotationTextRoundTrips) {
    TJSONPDFAnnotation annotation;
    annotation.annotationType = QStringLiteral("text");
    annotation.name = QStringLiteral("Client \"name\"");
    annotation.text = QStringLiteral("Ünïcode, \\ and \"quotes\"");
    // Assigned as a whole number but written as 12.0, because the field is a floating-point value;
    // textMaxLines is written as plain 3.
    annotation.textFontSize = 12;
    annotation.textMaxLines = 3;
    annotation.pageIndex = 4;
    const QString text = annotation.ToJSONString();
    EXPECT_EQ(text, QStringLiteral(R"({"annotationType":"text","name":"Client \"name\"","linkedImageIndex":0,)"
                                   R"("isCheckmarked":false,"text":"Ünïcode, \\ and \"quotes\"","textFont":"",)"
                                   R"("textFontSize":12.0,"textMaxCharactersPerLine":0,"textMaxLines":3,)"
                                   R"("annotationIndex":0,"pageIndex":4})"));
    const auto back = TJSONPDFAnnotation::FromJSONString(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(jsontest::CompareObjects(&annotation, back.get()).isEmpty());
}

TEST_F(SignableDocuments, AttachmentTitleIsWrittenUnderName) {
    AttachmentsDTO attachments;
    auto* attachment = new AttachmentDTOV1();
    // The list keeps the pointer, so the fields set after Add still appear in the written text.
    attachments.attachmentsV1.Add(attachment);
    attachment->id = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    attachment->title = QStringLiteral("Invoice");
    attachment->documentData = QStringLiteral("JVBERi0=");
    EXPECT_EQ(json::ObjectToJsonString(&attachments),
              QStringLiteral(R"({"attachmentsV1":[{"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","name":"Invoice",)"
                             R"("timeStamp":"1899-12-30T00:00:00.000Z","documentData":"JVBERi0=","signature":""}]})"));

    // The value for the field title comes from the key name. A key called title is passed over
    // without an error, and the keys left out, such as id, do not raise either.
    const auto read = json::JsonToObject<AttachmentsDTO>(
        QStringView(u"{\"attachmentsV1\":[{\"title\":\"ignored\",\"name\":\"Photo\",\"timeStamp\":\"2023-05-01T08:00:00.000Z\"}]}"));
    ASSERT_EQ(read->attachmentsV1.Count(), 1);
    EXPECT_EQ(read->attachmentsV1[0]->title, QStringLiteral("Photo"));
    EXPECT_EQ(rtl::DateTimeToIso(read->attachmentsV1[0]->timeStamp), QStringLiteral("2023-05-01T08:00:00.000Z"));
}

}  // namespace
