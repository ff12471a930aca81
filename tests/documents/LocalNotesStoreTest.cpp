// The saved notes of area-item classes and the note lists with author and time: what
// empty, blank, null and foreign texts read as (a plain text: a note of nobody, written
// with the time its owner gives), the duplicate rules (letter case,
// quotation marks against double primes, blanks), the class groups, the ids, the
// author and the UTC time stamp of a note, and the written text.

#include "documents/DocumentsRegistration.h"
#include "documents/LocalNotesStore.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TimerService.h"
#include "tests/documents/support/DocumentTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <set>

namespace {

// The double prime, U+2033, is the character JSONNotes puts in place of a quotation mark in the
// text of a new note.
const QChar kStoreDoublePrime(0x2033);

// The application supplies the signed-in user for new notes and collects the messages shown. Tests
// check that messages is empty where something has to happen silently.
class LocalNotesStore : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    DocumentTestApplication application;
    ApplicationScope scope{&application};
};

// Accepts braces and upper-case hex digits in groups of 8, 4, 4, 4 and 12. The expression is
// static so that it is compiled just once.
bool IsNoteIdText(const QString& id) {
    static const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return guid.match(id).hasMatch();
}

TEST_F(LocalNotesStore, EveryClassRoundTrips) {
    ExpectUnitRoundTrips(u"UJSONLocalNotesStore.", {"JSONLocalNote", "JSONLocalNotes", "JSONLocalNotesWithClassIdentifiers",
                                                    "JSONNote", "JSONNotes"});
}

TEST_F(LocalNotesStore, NoDocumentReadsAsAnEmptyListWrittenAsAnEmptyArray) {
    for (const char* text : {"", "   ", " \t\r\n ", "null", "  null \n"}) {
        SCOPED_TRACE(text);
        const auto saved = JSONLocalNotesWithClassIdentifiers::FromJSONString(QString::fromLatin1(text));
        // Blank text and null give an empty list object, never a null pointer, so callers can use
        // the result directly. The two classes write their list under different keys, "items" and
        // "Notes".
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->ToJSONString(), QStringLiteral(R"({"items":[]})"));
        const auto notes = JSONNotes::FromJSONString(QString::fromLatin1(text));
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->ToJSONString(), QStringLiteral(R"({"Notes":[]})"));
    }
    EXPECT_TRUE(application.messages.isEmpty());
}

TEST_F(LocalNotesStore, SavedNotesStoreRefusesWhatIsNoJsonObject) {
    for (const char* text : {"[]", "[{\"items\":[]}]", "42", "\"text\"", "true", "not json at all", "NULL", "{\"items\":5}"}) {
        SCOPED_TRACE(text);
        // EJsonException has to cover both kinds of failure: text that is no JSON, and JSON of
        // another shape such as [] or an items that is no array. The literal is matched with
        // letter case, so NULL is refused although null reads as an empty list.
        EXPECT_THROW(JSONLocalNotesWithClassIdentifiers::FromJSONString(QString::fromLatin1(text)), json::EJsonException);
    }
}

TEST_F(LocalNotesStore, NoteListKeepsForeignTextAsOneNoteOfNobodyAtNoTime) {
    // The signed-in user reading an old plain text wrote none of it.
    const struct {
        const char* stored;
        QString text;
    } cases[] = {
        {"Boiler replaced in 2019, check the flue.", QStringLiteral("Boiler replaced in 2019, check the flue.")},
        {"The \"old\" note", QStringLiteral("The ") + kStoreDoublePrime + QStringLiteral("old") + kStoreDoublePrime +
                                 QStringLiteral(" note")},
        {"[1, 2]", QStringLiteral("[1, 2]")},
        {"42", QStringLiteral("42")},
    };
    // Valid JSON that is no object, like [1, 2] or 42, is kept as note text too. Quotation marks
    // become double primes, just as in a note that is added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto notes = JSONNotes::FromJSONString(QString::fromUtf8(c.stored));
        ASSERT_EQ(notes->Notes.Count(), 1);
        const JSONNote* note = notes->Notes[0];
        EXPECT_EQ(note->text, c.text);
        // The note still gets an id of its own, so it can be deleted like any other; just the
        // author and the time stay empty.
        EXPECT_TRUE(IsNoteIdText(note->id)) << note->id.toStdString();
        EXPECT_EQ(note->userID, QString());
        EXPECT_EQ(note->userName, QString());
        // Zero stands for "no time known". ToJSONString replaces it while writing, as the next
        // test shows.
        EXPECT_EQ(note->lastChangedDateTime, 0);
    }
    EXPECT_TRUE(application.messages.isEmpty());
}

TEST_F(LocalNotesStore, ANoteWithoutTimeIsWrittenWithTheTimeGivenElseNowNeverTheEmptyDate) {
    testsupport::TimeZoneOverride zone;
    // In the Etc zone names the sign is reversed: GMT-2 lies two hours ahead of UTC.
    zone.SetZone("Etc/GMT-2");
    // Local time. With the zone above, 17:10:10.721 is 15:10:10.721 in UTC, the value expected for
    // the added note and for the earlier note when no date is given.
    rtl::FakeClock clock(rtl::EncodeDateTime(2026, 12, 16, 17, 10, 10, 721));
    rtl::ClockScope clockScope(clock);
    const auto notes = JSONNotes::FromJSONString(QStringLiteral("LED tubes throughout the public rooms"));
    // Gives the list a second note with an author and a time, to show that the date passed for
    // writing touches just the note that has none.
    ASSERT_NE(notes->AddNote(QStringLiteral("All tubes lit")), nullptr);
    const struct {
        const char* name;
        rtl::TDateTime given;
        const char* earlierTime;
    } cases[] = {
        {"the owner's modification date", rtl::EncodeDateTime(2025, 6, 5, 14, 30, 0, 0), "2025-06-05T14:30:00.000Z"},
        {"no date known: the time of writing", 0, "2026-12-16T15:10:10.721Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointers taken below lead into this tree, so written has to live until the checks of
        // the case are done.
        const std::unique_ptr<json::Node> written = json::Parse(notes->ToJSONString(c.given));
        const auto& items = written->AsObject()->Find(QStringLiteral("Notes"))->AsArray()->Items();
        ASSERT_EQ(items.size(), 2u);
        const json::Object* earlier = items[0]->AsObject();
        EXPECT_EQ(earlier->Find(QStringLiteral("text"))->AsString()->Value(),
                  QStringLiteral("LED tubes throughout the public rooms"));
        // A given date is written as it is, 14:30 becoming 14:30Z without a shift of two hours, so
        // the owner has to pass UTC. With 0 the current time is used, converted to UTC.
        EXPECT_EQ(earlier->Find(QStringLiteral("lastChangedDateTime"))->AsString()->Value(),
                  QString::fromLatin1(c.earlierTime));
        EXPECT_EQ(earlier->Find(QStringLiteral("userID"))->AsString()->Value(), QString());
        EXPECT_EQ(earlier->Find(QStringLiteral("userName"))->AsString()->Value(), QString());
        // The note the user added keeps its own author and time.
        const json::Object* added = items[1]->AsObject();
        EXPECT_EQ(added->Find(QStringLiteral("lastChangedDateTime"))->AsString()->Value(),
                  QStringLiteral("2026-12-16T15:10:10.721Z"));
        EXPECT_EQ(added->Find(QStringLiteral("userName"))->AsString()->Value(), application.userFullname);
    }
    // Written back and read again, the earlier note keeps the time it was written with.
    const auto reread = JSONNotes::FromJSONString(notes->ToJSONString(rtl::EncodeDateTime(2025, 6, 5, 14, 30, 0, 0)));
    // After writing and reading, the date is part of the stored note and no longer a substitute.
    // The author stays empty, so the note is still nobody's.
    EXPECT_EQ(reread->Notes[0]->lastChangedDateTime, rtl::EncodeDateTime(2025, 6, 5, 14, 30, 0, 0));
    EXPECT_EQ(reread->Notes[0]->userName, QString());
    // The list itself stays undated: every writing takes the time it is given.
    EXPECT_EQ(notes->Notes[0]->lastChangedDateTime, 0);
}

TEST_F(LocalNotesStore, NoteListObjectThatDoesNotFitIsNotReadAsANote) {
    // Turning the stored object into a note would replace its quotation marks: it
    // stays unread, so nobody writes a list back in its place.
    for (const char* text : {R"({"Notes":5})", R"({"Notes":[{"text":7}]})", R"({"Notes":[{"lastChangedDateTime":"soon"}]})"}) {
        SCOPED_TRACE(text);
        // All three texts are well-formed JSON objects, so they are taken for damaged or foreign
        // note lists and not for plain text: Notes is a number, a text is a number, or a time is
        // no date-time. The caller gets an error instead of a note.
        EXPECT_THROW(JSONNotes::FromJSONString(QString::fromLatin1(text)), json::EConversionError);
    }
}

TEST_F(LocalNotesStore, OnlyAJsonObjectOfTheListsShapeReadsAsANoteList) {
    // FromNoteListText answers null for whatever is no note list. That includes texts
    // FromJSONString treats in three other ways: empty ones, which it reads as an empty list,
    // plain text, which it turns into a note, and objects that do not fit, for which it throws.
    const struct {
        const char* text;
        bool list;
        QStringList notes;
    } cases[] = {
        {R"({"Notes":[{"id":"{A}","text":"Seals \"ok\"","userName":"Lake Tester"},{"id":"{B}","text":"Lamps"}]})", true,
         {QStringLiteral("Seals \"ok\""), QStringLiteral("Lamps")}},
        {R"({"Notes":[]})", true, {}},
        {R"(  {"Notes":[{"id":"{A}","text":"a"}]}  )", true, {QStringLiteral("a")}},
        {"", false, {}},
        {"  null ", false, {}},
        {"Check the \"seals\"", false, {}},
        {R"({"Notes":[{"id":"{0DB76E19-)", false, {}},
        {R"({"Notes":[{"id":"{A}","text":"a"}]} ok)", false, {}},
        {R"({"Notes":5})", false, {}},
        {R"({"Notes":[{"text":7}]})", false, {}},
        {"[1, 2]", false, {}},
        {"42", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto notes = JSONNotes::FromNoteListText(QString::fromUtf8(c.text));
        // Stops the test on a wrong answer, so the pointer is not used by mistake; the expected
        // null answers leave the loop on the next line.
        ASSERT_EQ(notes != nullptr, c.list);
        if (!notes) continue;
        QStringList texts;
        for (const JSONNote* note : notes->Notes) texts << note->text;
        // The first case shows that quotation marks in a stored list are kept as they are. They
        // are replaced when a note is added or made from plain text, not when a list is read.
        EXPECT_EQ(texts, c.notes);
    }
    EXPECT_TRUE(application.messages.isEmpty());
}

TEST_F(LocalNotesStore, StoredListsReadBackWithDoublePrimesPlainOrEscaped) {
    const QString plain = QStringLiteral(R"({"Notes":[{"id":"{A}","text":"a)") + kStoreDoublePrime +
                          QStringLiteral(R"(b","lastChangedDateTime":"2024-03-05T12:30:00.000Z","userID":"u","userName":"Ann"}]})");
    const QString escaped = QStringLiteral(
        R"({"Notes":[{"id":"{A}","text":"a\u2033b","lastChangedDateTime":"2024-03-05T12:30:00.000Z","userID":"u","userName":"Ann"}]})");
    for (const QString& text : {plain, escaped}) {
        const auto notes = JSONNotes::FromJSONString(text);
        ASSERT_EQ(notes->Notes.Count(), 1);
        EXPECT_EQ(notes->Notes[0]->text, QStringLiteral("a") + kStoreDoublePrime + QStringLiteral("b"));
        // The stored time carries "Z" and is read without conversion, so formatting it again gives
        // the same text in whatever zone the test runs.
        EXPECT_EQ(rtl::DateTimeToIso(notes->Notes[0]->lastChangedDateTime), QStringLiteral("2024-03-05T12:30:00.000Z"));
        const auto again = JSONNotes::FromJSONString(notes->ToJSONString());
        EXPECT_EQ(again->Notes[0]->text, notes->Notes[0]->text);
    }
    const QString saved = QStringLiteral(R"({"items":[{"classIdentifier":"Boiler","notes":[{"id":"{B}","text":"x\u2033"}]}]})");
    const auto store = JSONLocalNotesWithClassIdentifiers::FromJSONString(saved);
    // The group is stored as "Boiler" and found by "boiler": class identifiers are matched without
    // letter case.
    ASSERT_NE(store->GetNotes(QStringLiteral("boiler")), nullptr);
    EXPECT_EQ(store->GetNotes(QStringLiteral("boiler"))->notes[0]->text, QStringLiteral("x") + kStoreDoublePrime);
}

TEST_F(LocalNotesStore, SavedNotesGroupByClassInTheFirstSpellingAndSkipTextsHeld) {
    JSONLocalNotesWithClassIdentifiers store;
    // AddNote returns the new note, or null when the group already holds the text.
    ASSERT_NE(store.AddNote(QStringLiteral("Boiler"), QStringLiteral("Check the flue")), nullptr);
    // The same text in other letter case adds nothing and tells nothing.
    EXPECT_EQ(store.AddNote(QStringLiteral("Boiler"), QStringLiteral("CHECK THE FLUE")), nullptr);
    // A class spelled in other letter case is the same group.
    ASSERT_NE(store.AddNote(QStringLiteral("BOILER"), QStringLiteral("Rusty valve")), nullptr);
    // Blanks around a text make it another text.
    ASSERT_NE(store.AddNote(QStringLiteral("boiler"), QStringLiteral(" Rusty valve ")), nullptr);
    // Quotation marks are kept as they are in saved notes.
    ASSERT_NE(store.AddNote(QStringLiteral("Lighting"), QStringLiteral("Say \"LED\"")), nullptr);
    EXPECT_TRUE(application.messages.isEmpty());

    // Five calls used four spellings of two classes, so there are two groups, and the first keeps
    // the spelling it was created with.
    ASSERT_EQ(store.items.Count(), 2);
    const JSONLocalNotes* boiler = store.GetNotes(QStringLiteral("bOiLeR"));
    ASSERT_EQ(boiler, store.items[0]);
    EXPECT_EQ(boiler->classIdentifier, QStringLiteral("Boiler"));
    // The three are the flue note, "Rusty valve" and the same text with blanks around it; the
    // upper-case repeat was not added.
    ASSERT_EQ(boiler->notes.Count(), 3);
    EXPECT_EQ(boiler->notes[1]->text, QStringLiteral("Rusty valve"));
    EXPECT_EQ(boiler->notes[2]->text, QStringLiteral(" Rusty valve "));
    EXPECT_EQ(store.items[1]->notes[0]->text, QStringLiteral("Say \"LED\""));
    // Apart from letter case the whole identifier has to match; a longer name that begins with a
    // known one finds nothing.
    EXPECT_EQ(store.GetNotes(QStringLiteral("Boilers")), nullptr);
}

TEST_F(LocalNotesStore, EveryNoteGetsItsOwnId) {
    JSONLocalNotesWithClassIdentifiers store;
    JSONNotes notes;
    // A set keeps equal ids once, so four entries at the end mean that all four ids differ, across
    // both store classes.
    std::set<QString> ids;
    for (const QString& cls : {QStringLiteral("A"), QStringLiteral("B")}) {
        // The same text goes into both classes: a text counts as held within its own class group
        // only.
        const JSONLocalNote* note = store.AddNote(cls, QStringLiteral("Same text"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(IsNoteIdText(note->id));
        ids.insert(note->id);
    }
    for (const QString& text : {QStringLiteral("one"), QStringLiteral("two")}) {
        const JSONNote* note = notes.AddNote(text);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(IsNoteIdText(note->id));
        ids.insert(note->id);
    }
    EXPECT_EQ(ids.size(), 4u);
}

TEST_F(LocalNotesStore, DeletingTheOnlySavedNoteLeavesAnEmptyGroup) {
    JSONLocalNotesWithClassIdentifiers store;
    // The id is copied out of the note, since the note itself is deleted further down.
    const QString id = store.AddNote(QStringLiteral("Boiler"), QStringLiteral("Check the flue"))->id;
    store.DeleteNote(QStringLiteral("Lighting"), id);  // another class: nothing
    store.DeleteNote(QStringLiteral("Boiler"), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    ASSERT_EQ(store.GetNotes(QStringLiteral("Boiler"))->notes.Count(), 1);
    // Both arguments are spelled differently from what is stored, the class in upper case and the
    // id in lower case, and the note is still found.
    store.DeleteNote(QStringLiteral("BOILER"), id.toLower());
    // The group stays in the document with an empty notes array, so a group that exists is no
    // proof that the class has notes.
    EXPECT_EQ(store.ToJSONString(), QStringLiteral(R"({"items":[{"classIdentifier":"Boiler","notes":[]}]})"));
}

TEST_F(LocalNotesStore, NoteListReplacesQuotationMarksAndRefusesATextItHolds) {
    JSONNotes notes;
    const JSONNote* added = notes.AddNote(QStringLiteral("He said \"hi\""));
    ASSERT_NE(added, nullptr);
    const QString stored = QStringLiteral("He said ") + kStoreDoublePrime + QStringLiteral("hi") + kStoreDoublePrime;
    // The stored text differs from the argument, so a caller that needs the final text must take
    // it from the returned note.
    EXPECT_EQ(added->text, stored);
    EXPECT_TRUE(application.messages.isEmpty());

    const struct {
        const char* name;
        QString text;
        bool refused;
    } cases[] = {
        {"other letter case with quotation marks", QStringLiteral("HE SAID \"HI\""), true},
        {"double primes for quotation marks", stored, true},
        {"a leading blank", QStringLiteral(" He said \"hi\""), false},
        {"a trailing blank", QStringLiteral("He said \"hi\" "), false},
    };
    // The cases work on one list that grows as they run. The text is converted before it is
    // compared, which is why both quotation marks and double primes match the stored note. Blanks
    // are not trimmed, so the last two cases each add a note.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the comparison below sees the messages of this one call.
        application.messages.clear();
        const int before = notes.Notes.Count();
        const JSONNote* note = notes.AddNote(c.text);
        EXPECT_EQ(note == nullptr, c.refused);
        EXPECT_EQ(notes.Notes.Count(), before + (c.refused ? 0 : 1));
        const QStringList expected =
            c.refused ? QStringList{QStringLiteral("Unable to copy this Saved Note to your notes.\r\nIt is already in your notes.")}
                      : QStringList();
        // A refusal shows exactly one message and an accepted note shows none. This is unlike the
        // saved notes store, which skips a held text silently.
        EXPECT_EQ(application.messages, expected);
    }
}

TEST_F(LocalNotesStore, DeletingFromANoteListKeepsTheOrderOfTheOthers) {
    JSONNotes notes;
    for (const char* text : {"A", "B", "C"}) notes.AddNote(QString::fromLatin1(text));
    // Copied, as the note it belongs to is deleted two calls later.
    const QString middle = notes.Notes[1]->id;
    notes.DeleteNote(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    // An unknown id is no error and removes nothing.
    EXPECT_EQ(notes.Notes.Count(), 3);
    notes.DeleteNote(middle);
    ASSERT_EQ(notes.Notes.Count(), 2);
    EXPECT_EQ(notes.Notes[0]->text, QStringLiteral("A"));
    EXPECT_EQ(notes.Notes[1]->text, QStringLiteral("C"));
}

TEST_F(LocalNotesStore, NoteTimeIsTheLocalTimeInUtcWrittenInIsoForm) {
    testsupport::TimeZoneOverride zone;
    zone.SetZone("Etc/GMT-2");  // two hours ahead of UTC
    // Local time again: 14:30:05.120 in a zone two hours ahead is written as 12:30:05.120Z. The
    // stages in the history documents differ, as they write the local time with a "Z" and no
    // conversion.
    rtl::FakeClock clock(rtl::EncodeDateTime(2024, 7, 1, 14, 30, 5, 120));
    rtl::ClockScope clockScope(clock);
    JSONNotes notes;
    ASSERT_NE(notes.AddNote(QStringLiteral("Meter read")), nullptr);
    const std::unique_ptr<json::Node> written = json::Parse(notes.ToJSONString());
    // Borrowed from the parsed tree, which written owns until the end of the test.
    const json::Node* note = written->AsObject()->Find(QStringLiteral("Notes"))->AsArray()->Items()[0].get();
    EXPECT_EQ(note->AsObject()->Find(QStringLiteral("lastChangedDateTime"))->AsString()->Value(),
              QStringLiteral("2024-07-01T12:30:05.120Z"));
    EXPECT_EQ(note->AsObject()->Find(QStringLiteral("userName"))->AsString()->Value(), application.userFullname);
    QStringList keys;
    for (const json::Object::Pair& pair : note->AsObject()->Pairs()) keys << pair.name;
    // Pairs gives the keys in the order they stand in the text, so this fixes the written order
    // and also shows that no further key is added.
    EXPECT_EQ(keys, QStringList({"id", "text", "lastChangedDateTime", "userID", "userName"}));
}

}  // namespace
