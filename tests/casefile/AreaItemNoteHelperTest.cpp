// Notes documents and the note helper.

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guid.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/DocumentsRegistration.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/documents/support/DocumentTestSupport.h"

#include <gtest/gtest.h>

namespace {

// ToJson results are compared with this text character by character, so it fixes the key order
// (photoNotes before textNotes), the absence of blanks and the writing of empty lists as [] rather
// than leaving them out.
const QString kEmptyNotes = QStringLiteral(R"({"photoNotes":[],"textNotes":[]})");

// GoogleTest builds a new fixture object for each test, so every test starts with a helper into
// which nothing has been loaded. Notes returned by the helper are plain pointers that the tests
// read and do not delete.
class NotesDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    // Keeps document order and repeated ids, so comparing the result with a list checks order and
    // duplicates as well as membership.
    QStringList Ids(const QList<TAreaItemTextNote*>& notes) {
        QStringList ids;
        for (const TAreaItemTextNote* n : notes) ids << n->id;
        return ids;
    }
    QStringList Ids(const QList<TAreaItemPhotoNote*>& notes) {
        QStringList ids;
        for (const TAreaItemPhotoNote* n : notes) ids << n->id;
        return ids;
    }

    DocumentTestClock clock;
    DocumentTestApplication app;
    // Holds the address of app, so it must stay declared after it: members are built in this order
    // and destroyed in reverse, which ends the scope while app still exists.
    ApplicationScope scope{&app};
    TAreaItemNoteHelper helper;
};

// A helper without a document answers Notes() with nullptr, while ToJson creates an empty document
// as a side effect. The second Notes() call sees that document.
TEST_F(NotesDocument, NoStoredTextGivesAnEmptyDocument) {
    EXPECT_EQ(helper.Notes(), nullptr);
    EXPECT_EQ(helper.ToJson(), kEmptyNotes);  // creates the document
    ASSERT_NE(helper.Notes(), nullptr);
    // The empty text and the word null in any mix of cases count as nothing stored. The note added
    // before each load matters: without it, a FromJson that did nothing would pass too, because
    // the document would already be empty.
    for (const char* text : {"", "null", "NULL", "Null", "nUlL"}) {
        helper.AddTextNote(QStringLiteral("h"), QStringLiteral("dropped by the next load"));
        helper.FromJson(QString::fromLatin1(text));
        EXPECT_EQ(helper.ToJson(), kEmptyNotes) << text;
    }
}

// Notes typed on the device come back exactly as typed, whatever they hold.
TEST_F(NotesDocument, NoteTextsSurviveSaveAndLoad) {
    // The samples contain what could break the quoting: quotes before commas, backslashes before
    // quotes and at the end, a piece that looks like the next JSON key, characters outside Latin-1
    // and control characters. The text "null" must stay a text although a whole document of that
    // word means nothing stored.
    const QString texts[] = {
        QStringLiteral("\"Yes\", said the client"),
        QStringLiteral("He said \"stop\" twice"),
        QStringLiteral("C:\\Temp\\new folder\\"),
        QStringLiteral("back\\\"slash and quote"),
        QStringLiteral("a,b,\"c\",d"),
        QStringLiteral("\",\"text\":\""),
        QStringLiteral("Größe ≥ 5 € — 日本 😀"),
        QStringLiteral("line 1\nline 2\ttabbed\r\n"),
        QStringLiteral("null"),
        QString(),
    };
    for (const QString& text : texts) {
        // Separate writer and reader objects make the stored string the only link between them, so
        // a note cannot seem to survive merely because it was still in memory.
        TAreaItemNoteHelper writer;
        // Loading an empty text gives the writer an empty document to add to. After a failed load,
        // when there is none, adding throws, as UnreadableTextsFailAndLeaveNoDocument shows.
        writer.FromJson(QString());
        writer.AddTextNote(QStringLiteral("hash-1"), text);
        writer.AddPhotoNote(QStringLiteral("hash-1"), QStringLiteral("P1.jpg"), text);
        const QString stored = writer.ToJson();

        TAreaItemNoteHelper reader;
        reader.FromJson(stored);
        // Must be an ASSERT, because the next lines index element 0 and an empty list would be
        // read out of bounds.
        ASSERT_EQ(reader.GetTextNotes().size(), 1) << text.toStdString();
        // For the last sample, a null QString, this holds whether the loaded text is null or
        // empty, since QString's == treats the two as equal.
        EXPECT_EQ(reader.GetTextNotes()[0]->text, text);
        EXPECT_EQ(reader.GetPhotoNotes()[0]->text, text);
        // Saving what was just loaded must give the identical string, ids and times included, so
        // loading and saving a document repeatedly does not change it.
        EXPECT_EQ(reader.ToJson(), stored);
    }
}

// Texts of older versions held the quotes of note texts unescaped: they are
// repaired on load, the quotes becoming U+2033.
TEST_F(NotesDocument, LegacyTextsWithUnescapedQuotesStillLoad) {
    // Covers the repair in both lists and with both spacings: the photo has "text":" without a
    // blank, the first text note has one after the colon. The second text note, "plain", needs no
    // repair and shows that the notes after a repaired one are still read.
    const QString legacy = QStringLiteral(
        R"({"photoNotes":[{"id":"p1","hash":"h1","text":"the "old" boiler","photoPath":"mobile://A.jpg",)"
        R"("userid":"u","lastChangedDateTime":"2020-05-06T07:08:09.010Z","isReadOnly":false,"isRecommendation":false,)"
        R"("measureID":"","transformationID":"","areaCompareID":"","longitude":0.0,"latitude":0.0,"altitude":0.0,)"
        R"("hasLocation":false}],"textNotes":[{"id":"n1","hash":"h1","text": "He said "stop" twice",)"
        R"("lastChangedDateTime":"2020-05-06T07:08:09.010Z","userID":"u","userName":"U"},)"
        R"({"id":"n2","hash":"h1","text":"plain","lastChangedDateTime":"2020-05-06T07:08:09.010Z","userID":"u","userName":"U"}]})");
    helper.FromJson(legacy);
    ASSERT_EQ(helper.GetTextNotes().size(), 2);
    // The inner quotes around stop turn into U+2033, while the outer quotes that delimit the JSON
    // value keep their role and do not appear in the text.
    EXPECT_EQ(helper.GetTextNotes()[0]->text, QStringLiteral("He said ″stop″ twice"));
    EXPECT_EQ(helper.GetTextNotes()[1]->text, u"plain");
    EXPECT_EQ(helper.GetPhotoNotes()[0]->text, QStringLiteral("the ″old″ boiler"));
    // The fraction .010Z is 10 milliseconds, the last argument here; the repair leaves the other
    // fields of the note readable.
    EXPECT_EQ(helper.GetPhotoNotes()[0]->lastChangedDateTime, rtl::EncodeDateTime(2020, 5, 6, 7, 8, 9, 10));

    // A legacy text that also holds escaped quotes: all of them become U+2033.
    helper.FromJson(QStringLiteral(
        R"({"textNotes":[{"id":"n1","text":"say \"hi\" or "bye" now","hash":"h"}]})"));
    // The value arrives with two escaped and two bare quotes. All four come out as the same sign
    // and the backslashes are gone, so after a repair the two kinds can no longer be told apart.
    EXPECT_EQ(helper.GetTextNotes()[0]->text, QStringLiteral("say ″hi″ or ″bye″ now"));
}

// A text that parses is taken as it is, never repaired.
TEST_F(NotesDocument, ValidTextsAreNotAltered) {
    // In the JSON, \\\" stands for a backslash followed by a quote, so the loaded text really
    // contains backslashes before the quotes around ok. The opening "Yes", is the sequence that
    // makes an unescaped text unreadable in the next test; escaped, it loads unchanged.
    const QString stored = QStringLiteral(
        R"({"photoNotes":[],"textNotes":[{"id":"n1","hash":"h","text":"\"Yes\", said the client \\\"ok\\\"",)"
        R"("lastChangedDateTime":"2021-01-01T00:00:00.000Z","userID":"","userName":""}]})");
    helper.FromJson(stored);
    EXPECT_EQ(helper.GetTextNotes()[0]->text, QStringLiteral("\"Yes\", said the client \\\"ok\\\""));
    // Equality with the input works because the input already has the writer's form: its key
    // order, milliseconds in the time and empty strings written out.
    EXPECT_EQ(helper.ToJson(), stored);
}

TEST_F(NotesDocument, UnreadableTextsFailAndLeaveNoDocument) {
    // These are no valid JSON even after the repair has been tried: a text cut off early by its
    // own quote, a document that stops in the middle and plain words.
    const char* unreadable[] = {
        // A quote directly followed by a comma ends the repaired value early.
        R"({"textNotes":[{"id":"n1","text":"Yes", said the client","hash":"h"}]})",
        "{\"textNotes\":[",
        "not json",
    };
    for (const char* text : unreadable) {
        // Gives the helper a document first, so the nullptr check below proves that the failed
        // load removed it and not merely that there was none.
        helper.FromJson(QString());
        EXPECT_THROW(helper.FromJson(QString::fromUtf8(text)), json::EJsonParseError) << text;
        EXPECT_EQ(helper.Notes(), nullptr);
        // Reading the list and adding a note throw when there is no document, whereas Notes()
        // returns nullptr and ToJson creates one. Callers that catch a load error must load again,
        // or call ToJson, before working with notes.
        EXPECT_THROW(helper.GetTextNotes(), rtl::Exception);
        EXPECT_THROW(helper.AddTextNote(QStringLiteral("h"), QStringLiteral("t")), rtl::Exception);
    }
    // These parse as JSON but have the wrong shape, so the error is a conversion error instead of
    // a parse error. The word null with blanks around it belongs here, unlike the bare "null" that
    // counts as nothing stored. In the last one an object stands where a list is expected.
    for (const char* text : {"[]", "\"notes\"", " null ", "{\"textNotes\":{}}"}) {
        EXPECT_THROW(helper.FromJson(QString::fromUtf8(text)), json::EConversionError) << text;
        EXPECT_EQ(helper.Notes(), nullptr);
    }
    // ToJson still answers, with a new empty document.
    EXPECT_EQ(helper.ToJson(), kEmptyNotes);
}

TEST_F(NotesDocument, NewNotesCarryUserTimeAndAddress) {
    helper.FromJson(QString());
    const TAreaItemTextNote* text = helper.AddTextNote(QStringLiteral("hash-1"), QStringLiteral("note"));
    rtl::TGUID guid;
    // Parsing alone would also accept other spellings of a GUID. Converting it back and comparing
    // pins the id to exactly the form ToString writes, which matters because ids are looked up by
    // exact text.
    EXPECT_TRUE(rtl::TGUID::TryParse(text->id, guid) && guid.ToString() == text->id);
    EXPECT_EQ(text->hash, u"hash-1");
    // Comparing with a fixed instant, down to 250 milliseconds, works because the notes take their
    // time from the fixture's clock and not from the system.
    EXPECT_EQ(text->lastChangedDateTime, rtl::EncodeDateTime(2024, 3, 5, 9, 30, 15, 250));  // UTC
    EXPECT_EQ(text->userID, app.userID);
    EXPECT_EQ(text->userName, app.userFullname);

    const TAreaItemPhotoNote* photo = helper.AddPhotoNote(QStringLiteral("hash-1"), QStringLiteral("ABC.jpg"), QStringLiteral("cap"));
    EXPECT_EQ(photo->photoPath, u"mobile://ABC.jpg");
    EXPECT_EQ(photo->userid, app.userID);
    EXPECT_EQ(photo->lastChangedDateTime, rtl::EncodeDateTime(2024, 3, 5, 9, 30, 15, 250));
    EXPECT_FALSE(photo->isReadOnly || photo->isRecommendation || photo->hasLocation);
    EXPECT_EQ(photo->longitude + photo->latitude + photo->altitude, 0.0);
    // text is read again here after another note has been added, so adding must not move or free
    // the notes handed out before.
    EXPECT_NE(photo->id, text->id);

    // A recommendation photo is tied to three ids, for measure, transformation and area compare,
    // instead of a hash. Its hash stays empty, and the lookup by hash leaves it out.
    const TAreaItemPhotoNote* recommendation = helper.AddPhotoNoteForRecommendation(
        QStringLiteral("m1"), QStringLiteral("t1"), QStringLiteral("a1"), QStringLiteral("R.jpg"), QStringLiteral("r"));
    EXPECT_TRUE(recommendation->isRecommendation);
    EXPECT_TRUE(recommendation->hash.isEmpty());
    EXPECT_EQ(recommendation->photoPath, u"mobile://R.jpg");
    EXPECT_EQ(QStringList({recommendation->measureID, recommendation->transformationID, recommendation->areaCompareID}),
              QStringList({"m1", "t1", "a1"}));

    // The user id keys differ by kind: "userid" for photos, "userID" for texts.
    const QString written = helper.ToJson();
    EXPECT_TRUE(written.contains(QStringLiteral("\"userid\":\"") + app.userID + QStringLiteral("\""))) << written.toStdString();
    // Also pins userName as the key directly after userID, since the search text spans both.
    EXPECT_TRUE(written.contains(QStringLiteral("\"userID\":\"") + app.userID + QStringLiteral("\",\"userName\":\"Jo Müller\"")));
    EXPECT_TRUE(written.contains(u"\"lastChangedDateTime\":\"2024-03-05T09:30:15.250Z\""));

    // The user is read from the application at the moment a note is added. Without one, the note
    // is still created, with empty user fields.
    app.userID.clear();
    app.userFullname.clear();
    const TAreaItemTextNote* anonymous = helper.AddTextNote(QStringLiteral("h"), QStringLiteral("t"));
    EXPECT_TRUE(anonymous->userID.isEmpty() && anonymous->userName.isEmpty());
}

TEST_F(NotesDocument, FindingAndDeletingNotes) {
    // The data holds the awkward cases on purpose: two text notes share the id dup under different
    // hashes, two photos share p1, p2 is a recommendation that also has hash A, and p4 differs
    // from hash A only in case. Fields left out of the JSON are accepted.
    helper.FromJson(QStringLiteral(
        R"({"textNotes":[{"id":"t1","hash":"A"},{"id":"dup","hash":"B","text":"first"},{"id":"dup","hash":"A","text":"second"}],)"
        R"("photoNotes":[{"id":"p1","hash":"A"},{"id":"p2","hash":"A","isRecommendation":true,"measureID":"m",)"
        R"("transformationID":"t","areaCompareID":"a"},{"id":"p3","hash":"","isRecommendation":true,"measureID":"m",)"
        R"("transformationID":"t","areaCompareID":"a"},{"id":"p4","hash":"a"},{"id":"p1","hash":"B"}]})"));

    // With a repeated id the first note in document order wins. Ids are compared with case, so DUP
    // finds nothing and gives nullptr, not an exception.
    EXPECT_EQ(helper.GetTextNoteByID(QStringLiteral("dup"))->text, u"first");
    EXPECT_EQ(helper.GetTextNoteByID(QStringLiteral("DUP")), nullptr);
    EXPECT_EQ(helper.GetPhotoNoteByID(QStringLiteral("p1"))->hash, u"A");
    // The dup found here is the second one, with hash A, which the lookup by id above does not
    // reach.
    EXPECT_EQ(Ids(helper.GetTextNotesForHash(QStringLiteral("A"))), QStringList({"t1", "dup"}));
    // Recommendation photos never count as photos of a hash, even of their own.
    EXPECT_EQ(Ids(helper.GetPhotoNotesForHash(QStringLiteral("A"))), QStringList({"p1"}));
    // Matched on the three ids alone: p2 has hash A and p3 an empty one, yet both are found.
    EXPECT_EQ(Ids(helper.GetPhotoNotesForRecommendation(QStringLiteral("m"), QStringLiteral("t"), QStringLiteral("a"))),
              QStringList({"p2", "p3"}));
    // All three ids must agree, with case: m and t match here, but A is not a.
    EXPECT_TRUE(helper.GetPhotoNotesForRecommendation(QStringLiteral("m"), QStringLiteral("t"), QStringLiteral("A")).isEmpty());

    // Only the first of two notes with one id goes; an unknown id changes nothing.
    helper.DeleteTextNote(QStringLiteral("dup"));
    EXPECT_EQ(Ids(helper.GetTextNotes()), QStringList({"t1", "dup"}));
    // The ids alone would look the same whichever dup had been removed; the text shows that the
    // first one went.
    EXPECT_EQ(helper.GetTextNotes()[1]->text, u"second");
    helper.DeleteTextNote(QStringLiteral("missing"));
    helper.DeletePhotoNote(QStringLiteral("p1"));
    // The p1 that remains is the last photo, with hash B. The others keep their order.
    EXPECT_EQ(Ids(helper.GetPhotoNotes()), QStringList({"p2", "p3", "p4", "p1"}));
}

TEST_F(NotesDocument, ChangeNotesHashMovesTheNotesOfAHash) {
    helper.FromJson(QStringLiteral(
        R"({"textNotes":[{"id":"t1","hash":"old"},{"id":"t2","hash":"other"}],)"
        R"("photoNotes":[{"id":"p1","hash":"old"},{"id":"p2","hash":"old","isRecommendation":true},)"
        R"({"id":"p3","hash":"","isRecommendation":true}]})"));
    // Comparing the whole saved document shows that a hash no note carries leaves every field
    // untouched, not just the hashes.
    const QString before = helper.ToJson();
    helper.ChangeNotesHash(QStringLiteral("nobody"), QStringLiteral("new"));
    EXPECT_EQ(helper.ToJson(), before);

    helper.ChangeNotesHash(QStringLiteral("old"), QStringLiteral("new"));
    EXPECT_EQ(Ids(helper.GetTextNotesForHash(QStringLiteral("new"))), QStringList({"t1"}));
    EXPECT_EQ(Ids(helper.GetPhotoNotesForHash(QStringLiteral("new"))), QStringList({"p1"}));
    // p2 carried the old hash too, but as a recommendation photo it is not moved.
    EXPECT_EQ(helper.GetPhotoNoteByID(QStringLiteral("p2"))->hash, u"old");
    EXPECT_TRUE(helper.GetPhotoNoteByID(QStringLiteral("p3"))->hash.isEmpty());

    // Changing from the empty hash leaves recommendation photos alone too.
    helper.ChangeNotesHash(QString(), QStringLiteral("x"));
    EXPECT_TRUE(helper.GetPhotoNoteByID(QStringLiteral("p3"))->hash.isEmpty());
}

// Photo addresses of notes lead to files of the photo folder, never outside it.
TEST_F(NotesDocument, PhotoAddresses) {
    const QString folder = rtl::PathCombine(rtl::PathCombine(rtl::DocumentsPath(), QStringLiteral("TAVO")), QStringLiteral("Photos"));
    // The mobile and portal schemes lead to the same local folder; only the part after the scheme
    // becomes the file name.
    EXPECT_EQ(TAreaItemNoteHelper::GetPhotoPath(QStringLiteral("mobile://A1.jpg")), rtl::PathCombine(folder, QStringLiteral("A1.jpg")));
    EXPECT_EQ(TAreaItemNoteHelper::GetPhotoPath(QStringLiteral("portal://A1.jpg")), rtl::PathCombine(folder, QStringLiteral("A1.jpg")));
    // What follows the scheme must be a single file name. A parent step, a subfolder, an empty
    // name and a bare .. are rejected with an exception instead of being resolved.
    for (const char* address : {"mobile://../secret.db", "portal://sub/A.jpg", "mobile://", "mobile://.."})
        EXPECT_THROW(TAreaItemNoteHelper::GetPhotoPath(QString::fromLatin1(address)), rtl::EArgumentException) << address;
    // The scheme is compared without regard to case.
    EXPECT_TRUE(TAreaItemNoteHelper::IsMobile(QStringLiteral("MOBILE://A.jpg")));
    EXPECT_FALSE(TAreaItemNoteHelper::IsMobile(QStringLiteral("portal://A.jpg")));
}

TEST_F(NotesDocument, EveryDocumentClassRoundTrips) {
    ExpectUnitsRoundTrip({u"UAreaItemNotes."});
}

}  // namespace
