// Counters of the case overview: notes per column and kind, guided-audit steps by
// state, signable documents; empty and unreadable columns.

#include "casefile/CaseCounters.h"

#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/Exception.h"
#include "documents/DocumentsRegistration.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes JSON text into the columns of a TIBF_File and compares what the counter functions return
// with counts known in advance. The document types are registered once, before the first test of
// the suite, because the counters read the columns as JSON documents. GoogleTest builds a new
// fixture for each test, so every test starts with a file whose columns are untouched. The tests
// keep three outcomes apart: a column without a document counts 0, a readable one gives its number
// of entries or matching states, and an unreadable one raises.
class CaseCounters : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
    TIBF_File file;
};

// A notes document with `photos` photo notes and `texts` text notes.
QString Notes(int photos, int texts) {
    QStringList photoNotes;
    for (int i = 0; i < photos; ++i)
        photoNotes << QStringLiteral(R"({"id":"p%1","hash":"h","text":"","photoPath":"mobile://P%1.jpg"})").arg(i);
    QStringList textNotes;
    // One arg call fills both places, since QString::arg replaces every occurrence of the
    // lowest-numbered marker: i = 1 gives the id t1 and the text "note 1".
    for (int i = 0; i < texts; ++i) textNotes << QStringLiteral(R"({"id":"t%1","hash":"h","text":"note %1"})").arg(i);
    // The two-argument arg fills both markers in one pass, so text inside the joined notes is not
    // searched for markers again. A count of 0 joins to nothing and leaves an empty array.
    return QStringLiteral(R"({"photoNotes":[%1],"textNotes":[%2]})")
        .arg(photoNotes.join(QLatin1Char(',')), textNotes.join(QLatin1Char(',')));
}

using Counter = std::function<int32_t(const TIBF_File*)>;

TEST_F(CaseCounters, NotesAreCountedPerColumnAndKind) {
    // The six counts all differ, so a counter that reads the wrong column or the wrong array
    // cannot return the expected number by chance.
    file.SetFileNotes(Notes(1, 2));
    file.SetAreaItemNotes(Notes(3, 4));
    file.SetAreaNotes(Notes(5, 6));
    const struct {
        const char* name;
        Counter count;
        int32_t expected;
    } cases[] = {
        {"file photos", GetFilePhotoNoteCount, 1},      {"file texts", GetFileTextNoteCount, 2},
        {"item photos", GetAreaItemPhotoNoteCount, 3},  {"item texts", GetAreaItemTextNoteCount, 4},
        {"area photos", GetAreaPhotoNoteCount, 5},      {"area texts", GetAreaTextNoteCount, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.count(&file), c.expected);
        EXPECT_EQ(c.count(nullptr), 0);
    }
}

// A column never written, empty text and the text null hold no notes.
TEST_F(CaseCounters, EmptyNoteColumnsCountNothing) {
    for (const rtl::Nullable<QString>& column :
         {rtl::Nullable<QString>(), rtl::Nullable<QString>(QString()), rtl::Nullable<QString>(QStringLiteral("null"))}) {
        file.SetFileNotes(column);
        file.SetAreaItemNotes(column);
        EXPECT_EQ(GetFilePhotoNoteCount(&file), 0);
        EXPECT_EQ(GetFileTextNoteCount(&file), 0);
        EXPECT_EQ(GetAreaItemPhotoNoteCount(&file), 0);
        EXPECT_EQ(GetAreaItemTextNoteCount(&file), 0);
    }
}

TEST_F(CaseCounters, AuditStepsCountByTheirState) {
    file.SetAuditScriptData(QStringLiteral(
        R"({"items":[)"
        R"({"order":1,"scriptID":"A","stateData":{"isVisible":true,"isCompleted":true}},)"
        R"({"order":2,"scriptID":"B","stateData":{"isVisible":true,"isCompleted":false}},)"
        R"({"order":3,"scriptID":"C","stateData":{"isVisible":false,"isCompleted":true}},)"
        R"({"order":4,"scriptID":"D"},)"  // no state: counted in neither
        R"({"order":5,"scriptID":"E","stateData":{"isVisible":true}}]})"));
    // The two states are counted independently: A, B and E are visible (3), A and C are completed
    // (2), although C is hidden. E has no isCompleted and does not count as completed.
    EXPECT_EQ(GetVisibleAuditStepCount(&file), 3);
    EXPECT_EQ(GetCompletedAuditStepCount(&file), 2);
    // The same file is reused, so the counts must fall from 3 and 2 to 0 once the column is
    // replaced.
    for (const rtl::Nullable<QString>& column :
         {rtl::Nullable<QString>(), rtl::Nullable<QString>(QString()), rtl::Nullable<QString>(QStringLiteral("null")),
          rtl::Nullable<QString>(QStringLiteral(R"({"items":[]})"))}) {
        file.SetAuditScriptData(column);
        EXPECT_EQ(GetVisibleAuditStepCount(&file), 0);
        EXPECT_EQ(GetCompletedAuditStepCount(&file), 0);
    }
    EXPECT_EQ(GetVisibleAuditStepCount(nullptr), 0);
}

TEST_F(CaseCounters, SignableDocumentsCountTheirEntries) {
    const struct {
        rtl::Nullable<QString> column;
        int32_t expected;
    } cases[] = {
        {rtl::Nullable<QString>(), 0},
        {QString(), 0},
        {QStringLiteral("null"), 0},
        {QStringLiteral(R"({"documents":[]})"), 0},
        {QStringLiteral(R"({"documents":[{"name":"Contract"},{"name":"Form","isPDF":true},{"name":"W9"}]})"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column.ValueOrDefault().toStdString());
        file.SetSignableDocuments(c.column);
        // Both functions must agree on the same column. In the last case all three entries count,
        // whether or not they carry isPDF.
        EXPECT_EQ(GetFileSignableDocumentCount(&file), c.expected);
        EXPECT_EQ(GetSignableDocumentCount(&file), c.expected);
    }
    EXPECT_EQ(GetSignableDocumentCount(nullptr), 0);
}

// A column that holds no document of its kind raises the JSON layer's error rather
// than counting 0, so the overview never shows a wrong count as a true one.
TEST_F(CaseCounters, UnreadableColumnsRaise) {
    // This text breaks off inside an entry, so it is not valid JSON at all. The next one is valid
    // JSON but has a string, a number and an object where arrays belong, one for each of the three
    // columns set below.
    const QString broken = QStringLiteral(R"({"items":[{"order":)");
    const QString wrongShape = QStringLiteral(R"({"documents":"none","items":7,"photoNotes":{}})");
    for (const QString& text : {broken, wrongShape}) {
        SCOPED_TRACE(text.toStdString());
        file.SetFileNotes(text);
        file.SetAuditScriptData(text);
        file.SetSignableDocuments(text);
        EXPECT_THROW(GetFilePhotoNoteCount(&file), rtl::Exception);
        EXPECT_THROW(GetVisibleAuditStepCount(&file), rtl::Exception);
        EXPECT_THROW(GetFileSignableDocumentCount(&file), rtl::Exception);
    }
}

}  // namespace
