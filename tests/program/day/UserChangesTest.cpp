// Every kind of change a user makes to a project file reaches the server at the next
// "Sync Files Only" and stays on the device after that synchronisation's download,
// also the changes written without a setter's change report (a removal's history, the
// signable documents, a control's links). Each row signs in on the fake server's day,
// does its change through the window as a user does it and leaves the screens to the
// project list; then the file is marked for upload (read through a store manager of
// its own), "Sync Files Only" uploads it carrying the change (read from what the fake
// server received), and after the download the store, read through a manager of its
// own, still holds the change and nothing waits to be sent.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "documents/HistoryDocuments.h"
#include "documents/SignableDocuments.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebBrowser.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/documents/ImagePaintBox.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "screens/drawings/DrawingsScreen.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/items/InstallerTimesPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/photos/PhotoPopups.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/records/OperatingScheduleScreens.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/program/day/support/ReceivedGraph.h"
#include "tests/program/day/support/WorkingDayFixture.h"

#include <QWidget>

namespace {

using namespace daytest;
using fakeserver::DayFixture;

// FileID() compares a row's company with this name to pick the file, so the bakery rows in
// kChanges must spell it exactly the same way.
const QString kBakery = QStringLiteral("Harbor Street Bakery");

// Declared ahead because the two types need each other: ChangeRow holds pointers to members of
// UserChanges, and UserChanges takes ChangeRow as its test parameter.
class UserChanges;

// One change to test, filled by position in kChanges. The three member pointers let a single test
// body run every row: it calls work once, then compares what sent and stored return with changed,
// as plain text.
struct ChangeRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Used twice: to open the file from the project list, and by FileID() to decide which file's
    // identifier is looked up in the upload and in the store.
    const char* company;
    // "Get Photos and Documents" before the work (the documents and photos on the device).
    bool documents;
    // The change, from the file's overview; it ends on the overview.
    void (UserChanges::*work)();
    // What an uploaded object graph carries of the change, and what the store holds of
    // it (read through a manager of its own), in the same words.
    QString (UserChanges::*sent)(const json::Node& graph);
    // It is also called before the work, when its answer must differ from changed. A reader that
    // cannot tell the two states apart fails there.
    QString (UserChanges::*stored)(orm::TObjectManager& store);
    // Those words once the change is made.
    const char* changed;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in ChangeRow's namespace. Without it the parameter would be printed as raw bytes.
std::ostream& operator<<(std::ostream& out, const ChangeRow& row) { return out << row.name; }

// The fixture's identifier of that name, as text and as a GUID.
QString DayID(const char* name) { return DayFixture::Guid(QString::fromLatin1(name)); }
// Built on DayID(), so a name given to a "Sent" reader as text and to a "Stored" reader as a GUID
// points to the same entity.
rtl::TGUID DayGuid(const char* name) { return rtl::TGUID::FromString(DayID(name)); }

// The item state a history text holds ("iosActive", ...), or why it cannot say.
QString ItemStateOf(const QString& historyText) {
    // The object pointer below points into this tree, so the tree has to live until the state's
    // text has been taken out of it.
    std::unique_ptr<json::Node> history = json::Parse(historyText);
    const json::Object* object = history ? history->AsObject() : nullptr;
    if (!object) return QStringLiteral("no history");
    const QString state = MemberText(object, u"itemState");
    // A history without a state counts as active: {"itemState":"iosDeleted"} gives "iosDeleted",
    // while an object with no such member gives "iosActive". Only a text that is not a JSON object
    // gives "no history".
    return state.isEmpty() ? QStringLiteral("iosActive") : state;
}

// The names of a signable documents text, each with its signed mark.
QString DocumentsOf(const QString& text) {
    // Names are kept in the order of the list, and that order is part of the comparison. Two
    // documents of which the second is signed read as "Service Agreement, Site Sketch (signed)". A
    // text that cannot be turned into an object gives "unreadable", which matches no row's words.
    const std::unique_ptr<TSignableDocuments> documents = json::JsonToObject<TSignableDocuments>(QStringView(text));
    if (!documents) return QStringLiteral("unreadable");
    QStringList names;
    for (const TSignableDocument* document : documents->documents)
        if (document) names << document->name + (document->isSigned ? QStringLiteral(" (signed)") : QString());
    return names.join(QStringLiteral(", "));
}

// The service agreement in a signable documents text: whether its fields were processed
// (filled and saved), and how many annotations it lists.
QString AgreementFillsOf(const QString& text) {
    const std::unique_ptr<TSignableDocuments> documents = json::JsonToObject<TSignableDocuments>(QStringView(text));
    if (!documents) return QStringLiteral("unreadable");
    // The first document of that name decides. Its two values are read together, so the
    // DocumentFilled row needs both the processed mark and the exact count: "processed: yes,
    // annotations: 5".
    for (const TSignableDocument* document : documents->documents)
        if (document && document->name == QLatin1String("Service Agreement"))
            return QStringLiteral("processed: %1, annotations: %2")
                .arg(document->isPDFAnnotationsProcessed ? "yes" : "no")
                .arg(document->pdfAnnotationItems.Count());
    return QStringLiteral("no agreement");
}

// The photo notes' texts of a notes document, and its text notes' texts.
QString NotesOf(const QString& text) {
    // Both lists are read from the one notes document, so a row that changes a photo also shows
    // whether the text notes came through unharmed, and the other way round.
    std::unique_ptr<json::Node> notes = json::Parse(text);
    QStringList photos, texts;
    if (const json::Array* list = ArrayOf(notes.get(), u"photoNotes"))
        for (const auto& note : list->Items()) photos << MemberText(note->AsObject(), u"text");
    if (const json::Array* list = ArrayOf(notes.get(), u"textNotes"))
        for (const auto& note : list->Items()) texts << MemberText(note->AsObject(), u"text");
    // The two texts go into a single arg() call, which replaces both places in one pass. A note
    // that itself holds "%2" is therefore left as written. An absent or empty list leaves its part
    // blank, as in "photos: ; texts: ...".
    return QStringLiteral("photos: %1; texts: %2").arg(photos.join(u'|'), texts.join(u'|'));
}

// The names of the areas the drawings' markers name.
QString MarkersOf(const QString& text) {
    // The markers of all drawings are run together into one list, in the order of the drawings and
    // then of their links, with nothing to show where one drawing ends. A marker placed last on
    // the last drawing so comes last in the text.
    std::unique_ptr<json::Node> document = json::Parse(text);
    QStringList names;
    if (const json::Array* drawings = ArrayOf(document.get(), u"drawings"))
        for (const auto& drawing : drawings->Items())
            if (const json::Array* links = ArrayOf(drawing.get(), u"areaLinks"))
                for (const auto& link : links->Items()) names << MemberText(link->AsObject(), u"name");
    return names.join(u'|');
}

// The time records of a stage of an item's history text: "<user> <hours>" each.
QString TimeRecordsOf(const QString& historyText, int32_t stageID) {
    // Only stages whose stageID equals the one asked for contribute. Records are joined with "|"
    // and the hours are written in their shortest form, so a duration of 1.5 gives "1.5" and zero
    // gives "0". A stage without records adds nothing.
    std::unique_ptr<json::Node> history = json::Parse(historyText);
    QStringList records;
    if (const json::Array* stages = ArrayOf(history.get(), u"stages"))
        for (const auto& stage : stages->Items())
            if (MemberText(stage->AsObject(), u"stageID").toInt() == stageID)
                if (const json::Array* times = ArrayOf(stage.get(), u"timeRecords"))
                    for (const auto& record : times->Items())
                        records << MemberText(record->AsObject(), u"userID") + u' ' +
                                       QString::number(MemberNumber(record->AsObject(), u"duration"));
    return records.join(u'|');
}

// The work functions return void because GoogleTest's ASSERT macros leave a function with a bare
// return. Such a failure ends only the function it is in, so each nested call is wrapped in
// ASSERT_NO_FATAL_FAILURE to carry the stop up to the test. The work functions and readers are
// public because kChanges takes their addresses from outside the class.
class UserChanges : public WorkingDayFixture, public ::testing::WithParamInterface<ChangeRow> {
public:
    // ---- the rows' work, each from the overview back to it

    void RemoveTheHighBays();
    void RemoveTheRoof();
    void RemoveTheSiteSketch();
    void SignTheSiteSketch();
    void TakeAFilePhoto();
    void RemoveTheFrontPhoto();
    void WriteAFileNote();
    void MarkTheLoadingDock();
    void TickTheTubesWithTheirTimes();
    void RemoveTheBakingSchedule();
    void RemoveTheRoofKeyToDo();
    void SignAndFileTheReportAlone();
    void FillTheAgreement();

    // ---- what the upload and the store hold of it

    QString HighBaysSent(const json::Node& graph) {
        // A removed item is expected to travel with the upload, with its history marking it
        // deleted. An item missing from the graph gives "not sent", which fails the row instead of
        // passing for a removal.
        const json::Object* item = DayFixture::FindEntity(graph, QStringLiteral("IBF_AreaItem"), DayID("sa/item/storage-mh"));
        return item ? ItemStateOf(MemberText(item, u"History")) : QStringLiteral("not sent");
    }
    // As in the upload, the removed item must still be found in the store. The removal shows only
    // in its History text, so "not stored" is a failure here.
    QString HighBaysStored(orm::TObjectManager& store) {
        const auto* item = store.Find<TIBF_AreaItem>(DayGuid("sa/item/storage-mh"));
        return item ? ItemStateOf(item->History().ValueOrDefault()) : QStringLiteral("not stored");
    }
    // The area is judged by its own history, in the same way as an item, so the AreaRemoved row
    // also expects "iosDeleted" and not an absent area.
    QString RoofSent(const json::Node& graph) {
        const json::Object* area = DayFixture::FindEntity(graph, QStringLiteral("IBF_Area"), DayID("sa/area/roof"));
        return area ? ItemStateOf(MemberText(area, u"History")) : QStringLiteral("not sent");
    }
    QString RoofStored(orm::TObjectManager& store) {
        const auto* area = store.Find<TIBF_Area>(DayGuid("sa/area/roof"));
        return area ? ItemStateOf(area->History().ValueOrDefault()) : QStringLiteral("not stored");
    }
    // The documents are text in one member of the file and not entities of their own, so the file
    // is looked up first and its list read from there. The rows for a removed, a signed and a
    // filed document share this reader.
    QString DocumentsSent(const json::Node& graph) {
        const json::Object* file = SentFile(graph);
        return file ? DocumentsOf(MemberText(file, u"SignableDocuments")) : QStringLiteral("not sent");
    }
    QString DocumentsStored(orm::TObjectManager& store) {
        const TIBF_File* file = StoredFile(store);
        return file ? DocumentsOf(file->SignableDocuments().ValueOrDefault()) : QStringLiteral("not stored");
    }
    // Reads the same member as DocumentsSent(), but through AgreementFillsOf(), because the list
    // of names shows neither the processed mark nor the annotations that filling leaves behind.
    QString FillsSent(const json::Node& graph) {
        const json::Object* file = SentFile(graph);
        return file ? AgreementFillsOf(MemberText(file, u"SignableDocuments")) : QStringLiteral("not sent");
    }
    QString FillsStored(orm::TObjectManager& store) {
        const TIBF_File* file = StoredFile(store);
        return file ? AgreementFillsOf(file->SignableDocuments().ValueOrDefault()) : QStringLiteral("not stored");
    }
    // Photos and text notes both lie in the file's FileNotes text, so the rows PhotoAdded,
    // PhotoRemoved and NoteWritten share this reader.
    QString FileNotesSent(const json::Node& graph) {
        const json::Object* file = SentFile(graph);
        return file ? NotesOf(MemberText(file, u"FileNotes")) : QStringLiteral("not sent");
    }
    QString FileNotesStored(orm::TObjectManager& store) {
        const TIBF_File* file = StoredFile(store);
        return file ? NotesOf(file->FileNotes().ValueOrDefault()) : QStringLiteral("not stored");
    }
    // The markers are taken from the file's FileDrawings text. The expected words list the areas
    // already marked as well, so losing an earlier marker fails the row too.
    QString MarkersSent(const json::Node& graph) {
        const json::Object* file = SentFile(graph);
        return file ? MarkersOf(MemberText(file, u"FileDrawings")) : QStringLiteral("not sent");
    }
    QString MarkersStored(orm::TObjectManager& store) {
        const TIBF_File* file = StoredFile(store);
        return file ? MarkersOf(file->FileDrawings().ValueOrDefault()) : QStringLiteral("not stored");
    }
    // LampTimesStored() asks for the same stage, 3. The two numbers must stay equal, or the upload
    // and the store would be compared on different records.
    QString LampTimesSent(const json::Node& graph) {
        const json::Object* item = DayFixture::FindEntity(graph, QStringLiteral("IBF_AreaItem"), DayID("in/item/waiting-t12"));
        return item ? TimeRecordsOf(MemberText(item, u"History"), 3) : QStringLiteral("not sent");
    }
    QString LampTimesStored(orm::TObjectManager& store) {
        const auto* item = store.Find<TIBF_AreaItem>(DayGuid("in/item/waiting-t12"));
        return item ? TimeRecordsOf(item->History().ValueOrDefault(), 3) : QStringLiteral("not stored");
    }

    // Here the change is an absence: the schedule is expected to be gone as an entity, unlike an
    // item or area, which stays and is marked in its history. It is looked up by its Name.
    QString BakingSent(const json::Node& graph) {
        return QStringLiteral("Baking: %1")
            .arg(EntityWith(graph, QStringLiteral("IBF_OperatingSchedule"), u"Name", QStringLiteral("Baking")) ? "kept" : "gone");
    }
    QString BakingStored(orm::TObjectManager& store) {
        const TIBF_File* file = StoredFile(store);
        if (!file) return QStringLiteral("not stored");
        bool kept = false;
        // StoredFile() returns a const file, and the cast allows Operating_Schedules() to be
        // called on it. The loop only reads names, so nothing is changed in the store. Null
        // entries are passed over.
        for (const TIBF_OperatingSchedule* schedule : *const_cast<TIBF_File*>(file)->Operating_Schedules())
            kept = kept || (schedule && schedule->Name() == QLatin1String("Baking"));
        return QStringLiteral("Baking: %1").arg(kept ? "kept" : "gone");
    }
    // As with the schedule, a removed to-do is expected to be absent altogether, so failing to
    // find its identifier is the wanted answer, "roof key: gone".
    QString RoofKeySent(const json::Node& graph) {
        return QStringLiteral("roof key: %1")
            .arg(DayFixture::FindEntity(graph, QStringLiteral("IBF_ToDo"), DayID("sa/todo/roof-key")) ? "kept" : "gone");
    }
    QString RoofKeyStored(orm::TObjectManager& store) {
        return QStringLiteral("roof key: %1")
            .arg(store.Find<TIBF_ToDo>(DayGuid("sa/todo/roof-key")) ? "kept" : "gone");
    }

protected:
    // Any company other than the bakery means the installation file, which is what "Northside
    // Dental" relies on. A row for a third file needs a further case here.
    QString FileID() const {
        return QString::fromLatin1(GetParam().company) == kBakery ? DayFixture::SiteAssessmentID() : DayFixture::InstallationID();
    }
    const json::Object* SentFile(const json::Node& graph) const {
        return DayFixture::FindEntity(graph, QStringLiteral("IBF_File"), FileID());
    }
    // The file is found through the manager passed in, so use the pointer only while that manager
    // lives, as the readers do by returning text made from it.
    const TIBF_File* StoredFile(orm::TObjectManager& store) const {
        return store.Find<TIBF_File>(rtl::TGUID::FromString(FileID()));
    }
    // The store as it is now, through a manager of its own.
    template <class F>
    auto ReadStore(F read) {
        // Opens a connection of its own to the database file the application uses. Changes that
        // exist only in the application's objects cannot show up here, so a reader sees what was
        // really written.
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        // The manager is a local and is gone when this returns, so read must hand back a value
        // such as a QString or bool, never a pointer to an entity.
        return read(store);
    }
    // The file's stored mark for upload.
    bool StoredAsModified(orm::TObjectManager& store) const {
        // The mark is kept in a separate state record that names its file, so the records are
        // searched for the one with this file's identifier. The first match decides. No record, or
        // one whose IsModified is null, counts as not marked.
        const rtl::TGUID id = rtl::TGUID::FromString(FileID());
        for (const TKOFileState* state : store.FindAll<TKOFileState>())
            if (state && state->FileOid().HasValue() && state->FileOid().Value() == id)
                return state->IsModified().ValueOrDefault(false);
        return false;
    }

    // The item list's menu entry of that title, tapped.
    void TapMenu(const QString& title);
    // A stroke of the mouse over a control, through the window (points in the control).
    void Stroke(ui::Control* control, const std::vector<QPointF>& points);
    // Called only after OpenDocuments() has waited for the attachments screen.
    TAttachments& Documents() const { return *Frame<TAttachments>(TViewEnum::Attachments); }
    void OpenDocuments();
};

// Works on the item list's "More..." menu, which must already be open for the wanted row. Entries
// whose icon is hidden are skipped, so a title counts only where the menu offers it. The first
// match is tapped and ends the search. Running off the end fails with the texts on screen, to show
// what was there instead.
void UserChanges::TapMenu(const QString& title) {
    ui::Layout& entries = *ItemList().layMoreMenuItems;
    for (int i = 0; i < entries.ChildrenCount(); ++i)
        if (auto* entry = dynamic_cast<TfrmMoreMenuEntry*>(entries.Children(i));
            entry && entry->lblIcon->Visible() && entry->lblTitle->GetText() == title) {
            ASSERT_TRUE(TapOn(entry));
            ASSERT_TRUE(Settle());
            return;
        }
    FAIL() << "no menu entry " << title.toStdString() << ": " << ShownTexts().toStdString();
}

// Turns points within the control into points within the window by adding the control's top left
// corner: with a control at (100, 50), the point (60, 560) becomes (160, 610). The rectangle is
// read at the time of the call, so the layout must have settled first.
void UserChanges::Stroke(ui::Control* control, const std::vector<QPointF>& points) {
    const ui::RectF r = control->AbsoluteRect();
    std::vector<QPointF> at;
    for (const QPointF& p : points) at.emplace_back(r.left + p.x(), r.top + p.y());
    uitest::StrokeOnWidget(host->Widget(), at);
}

// Starts from the file's overview and returns once the attachments screen has settled, so that
// callers can look up rows at once.
void UserChanges::OpenDocuments() {
    ASSERT_TRUE(TapOn(Overview().btnDocuments));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Attachments));
    ASSERT_TRUE(Settle());
}

// Items, "+", area "Storage", the Metal Halide 400W row's "More...", Remove, OK.
void UserChanges::RemoveTheHighBays() {
    ASSERT_NO_FATAL_FAILURE(OpenAreaOnTheItemList(QStringLiteral("Storage")));
    listview::TKOListView* rows = ItemList().lvAddItemsInArea;
    // RowOf() gives a negative number when no row has the text. That is why the same call serves
    // first as a precondition (at least 0) and, after the removal, as the proof that the row is
    // gone (below 0).
    const int row = RowOf(rows, QStringLiteral("Metal Halide 400W"));
    ASSERT_GE(row, 0) << RowTexts(rows).join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(rows, row, QStringLiteral("ButtonRight")));
    ASSERT_TRUE(SettleList(rows));
    // The answer has to be in place before the tap that raises the question.
    dialogs.Script({ui::mrOk});
    ASSERT_NO_FATAL_FAILURE(TapMenu(QStringLiteral("Remove")));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    // An EXPECT and not an ASSERT: a row still on screen is recorded as a failure, but the walk
    // goes on, so the test can still report what reached the store and the server.
    EXPECT_LT(RowOf(rows, QStringLiteral("Metal Halide 400W")), 0) << RowTexts(rows).join(u'|').toStdString();
    Shot(QStringLiteral("UserChangesItemRemoved"));
    // Every work function has to end on the overview, because the test goes from there back to the
    // project list.
    ASSERT_NO_FATAL_FAILURE(Back(ItemList().NavigationHeader1, TViewEnum::CaseData));
}

// Items, the area row "Roof"'s "More...", Remove, and Ok in the screen's own box.
void UserChanges::RemoveTheRoof() {
    ASSERT_TRUE(TapOn(Overview().btnInventory));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(ItemList().swAllShowArea));  // the areas, not the items
    ASSERT_TRUE(Settle());
    listview::TKOListView* rows = ItemList().lvAllItems;
    const int row = RowOf(rows, QStringLiteral("Roof"));
    ASSERT_GE(row, 0) << RowTexts(rows).join(u'|').toStdString();
    // In the list of areas "More..." is the middle right button, whereas in the list of an area's
    // items it is the right one.
    ASSERT_TRUE(clickRowButton(rows, row, QStringLiteral("ButtonMiddleRight")));
    ASSERT_TRUE(SettleList(rows));
    ASSERT_NO_FATAL_FAILURE(TapMenu(QStringLiteral("Remove")));
    // No answer is scripted for this removal. The question is part of the item list itself, so it
    // has to be seen to be open and its button tapped.
    ASSERT_TRUE(ItemList().rectDialog->Visible()) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(ItemList().btnDialogOk));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    EXPECT_LT(RowOf(rows, QStringLiteral("Roof")), 0) << RowTexts(rows).join(u'|').toStdString();
    ASSERT_NO_FATAL_FAILURE(Back(ItemList().NavigationHeader1, TViewEnum::CaseData));
}

// Documents, "Site Sketch"'s Remove, Yes.
void UserChanges::RemoveTheSiteSketch() {
    ASSERT_NO_FATAL_FAILURE(OpenDocuments());
    listview::TKOListView* rows = Documents().KOListView1;
    const int row = RowOf(rows, QStringLiteral("Site Sketch"));
    ASSERT_GE(row, 0) << RowTexts(rows).join(u'|').toStdString();
    // Scripted before the row's button is clicked, since that click itself asks the question.
    dialogs.Script({ui::mrYes});
    ASSERT_TRUE(clickRowButton(rows, row, QStringLiteral("ButtonRight")));
    ASSERT_TRUE(SettleList(rows));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    // Compares the whole list, so it shows both that the sketch is gone and that the agreement
    // beside it was not touched.
    EXPECT_EQ(RowTexts(rows), QStringList{QStringLiteral("Service Agreement")});
    Shot(QStringLiteral("UserChangesDocumentRemoved"));
    ASSERT_NO_FATAL_FAILURE(Back(Documents().NavigationHeader1, TViewEnum::CaseData));
}

// Documents, "Site Sketch"'s View, a stroke of the pen on its first page, Done.
void UserChanges::SignTheSiteSketch() {
    ASSERT_NO_FATAL_FAILURE(OpenDocuments());
    listview::TKOListView* rows = Documents().KOListView1;
    const int row = RowOf(rows, QStringLiteral("Site Sketch"));
    ASSERT_GE(row, 0) << RowTexts(rows).join(u'|').toStdString();
    // On this screen the middle right button views a document and the right one removes it, as
    // RemoveTheSiteSketch() uses it.
    ASSERT_TRUE(clickRowButton(rows, row, QStringLiteral("ButtonMiddleRight")));
    ASSERT_TRUE(SettleList(rows));
    // The cast yields null both when nothing opened and when another kind of pop-up did, so the
    // next check covers both. The controller is owned by the attachments controller; this is only
    // a borrowed pointer.
    auto* popup = dynamic_cast<TSubControllerDocument*>(Documents().AttachmentsController().tempSubController.get());
    ASSERT_NE(popup, nullptr) << ShownTexts().toStdString();
    TSubViewFrmDocument& frame = *popup->DocumentView();
    // The page is larger than the box: it opens with the hand that moves it.
    ASSERT_TRUE(TapOn(frame.pPen));
    // The points are relative to the paint box. They have to be drawn after the pen is chosen, or
    // the stroke would move the page and leave no mark.
    Stroke(frame.ImagePaintBox1, {{60, 560}, {160, 600}, {260, 640}, {360, 600}});
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("UserChangesDocumentSigned"));
    // The caption is checked before the tap, to be sure that the button finishes the signing in
    // this state.
    ASSERT_EQ(frame.btnOverwrite->GetText(), QStringLiteral("Done"));
    ASSERT_TRUE(TapOn(frame.btnOverwrite));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    // An empty tempSubController shows that the pop-up has closed. From here on popup and frame
    // must not be used.
    ASSERT_EQ(Documents().AttachmentsController().tempSubController, nullptr);
    ASSERT_NO_FATAL_FAILURE(Back(Documents().NavigationHeader1, TViewEnum::CaseData));
}

// Documents, the service agreement's View, its customer's name typed into its field, Done.
void UserChanges::FillTheAgreement() {
    ASSERT_NO_FATAL_FAILURE(OpenDocuments());
    listview::TKOListView* rows = Documents().KOListView1;
    const int row = RowOf(rows, QStringLiteral("Service Agreement"));
    ASSERT_GE(row, 0) << RowTexts(rows).join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(rows, row, QStringLiteral("ButtonMiddleRight")));
    ASSERT_TRUE(SettleList(rows));
    // The agreement opens in a different pop-up class from the sketch's, although the same row
    // button and the same tempSubController are used.
    auto* opened = dynamic_cast<TPdfDocumentCasePopup*>(Documents().AttachmentsController().tempSubController.get());
    ASSERT_NE(opened, nullptr) << ShownTexts().toStdString();
    TSubControllerPDF& agreement = *opened->Popup();
    // Fills the one field by its name. The row then expects the agreement to be marked as
    // processed and to list five annotations.
    ASSERT_NO_FATAL_FAILURE(FillPdfText(agreement, QStringLiteral("Customer Name"), QStringLiteral("Maria Lopez")));
    ASSERT_TRUE(TapOn(agreement.PdfView()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_EQ(Documents().AttachmentsController().tempSubController, nullptr);
    ASSERT_NO_FATAL_FAILURE(Back(Documents().NavigationHeader1, TViewEnum::CaseData));
}

// Gives the faked camera a picture before the overview's photo button is used. The new photo is
// expected after the existing one, as "Front of the building|New File Photo 2".
void UserChanges::TakeAFilePhoto() {
    QImage photo(800, 600, QImage::Format_RGB32);
    // A new QImage has undefined contents until it is filled, so this keeps the picture the same
    // on every run.
    photo.fill(QColor(60, 120, 180));
    takePhoto.SetPhoto(photo);
    ASSERT_NO_FATAL_FAILURE(TakeAPhotoOnTheOverview());
}

// The overview's photos, the front photo's row removed (Yes), Done.
void UserChanges::RemoveTheFrontPhoto() {
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnPhotoNotes));
    ASSERT_TRUE(Settle());
    auto* photos = Find<TSubViewFrmAreaItemPhotos>();
    ASSERT_NE(photos, nullptr) << ShownTexts().toStdString();
    // Exactly one photo must be listed, which makes the tap on row 0 below certain to hit the
    // front photo.
    ASSERT_EQ(photos->sgNotes->RowCount(), 1);
    dialogs.Script({ui::mrYes});
    TapCell(photos->sgNotes, 0, 0);
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(photos->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
}

// Adds a text note through the overview's side bar. Done on the notes pop-up comes after the note
// itself is written, and the new text is expected behind the one already there, joined by "|".
void UserChanges::WriteAFileNote() {
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnNotesAndMeasures));
    ASSERT_TRUE(Settle());
    auto* notes = Find<TSubViewFrmAreaItemNotes>();
    ASSERT_NE(notes, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(notes->btnAddNote));
    ASSERT_NO_FATAL_FAILURE(WriteNote(QStringLiteral("Flour dust on the storage fixtures")));
    ASSERT_TRUE(TapOn(notes->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
}

// The helper leaves the drawings screen open, so this goes back to the overview itself. The new
// name is expected at the end: "Sales Floor|Kitchen|Storage|Loading Dock".
void UserChanges::MarkTheLoadingDock() {
    ASSERT_NO_FATAL_FAILURE(MarkAnAreaOnTheDrawing(QStringLiteral("Loading Dock")));
    ASSERT_NO_FATAL_FAILURE(Back(Frame<TDrawings>(TViewEnum::Drawings)->NavigationHeader1, TViewEnum::CaseData));
}

// The waiting room's LED tubes ticked installed, 1.5 hours typed for the signed-in
// installer in their installer times, Done.
void UserChanges::TickTheTubesWithTheirTimes() {
    ASSERT_NO_FATAL_FAILURE(OpenAreaOnTheItemList(QStringLiteral("Waiting Room")));
    listview::TKOListView* rows = ItemList().lvAddItemsInArea;
    const int led = RowOf(rows, QStringLiteral("LED Tube 4ft 15W"));
    ASSERT_GE(led, 0) << RowTexts(rows).join(u'|').toStdString();
    // Ticking the box is enough to bring up the installer times, which is why the pop-up is looked
    // for directly after the list has settled.
    ASSERT_TRUE(clickRowButton(rows, led, QStringLiteral("Checkbox")));
    ASSERT_TRUE(SettleList(rows));
    auto* times = dynamic_cast<TSubControllerInstallerTimes*>(ItemList().ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(times, nullptr) << ShownTexts().toStdString();
    TapCell(times->Frame()->sgItems, 1, 0);
    // The tap on the cell opens an editor over the grid, and the hours can be typed only once it
    // shows.
    ASSERT_TRUE(times->Frame()->rectEditor->Visible());
    ASSERT_TRUE(Type(times->Frame()->edtEditHours, QStringLiteral("1.5")));
    ASSERT_TRUE(TapOn(times->Frame()->btnEditOk));
    // Two confirmations in this order: the editor's OK takes the typed hours into the grid, then
    // Done closes the pop-up. The row expects 1.5 for one installer and a record of 0 for the
    // other.
    ASSERT_TRUE(TapOn(times->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(ItemList().ListController().tempSubControllerUsesARC, nullptr);
    ASSERT_NO_FATAL_FAILURE(Back(ItemList().NavigationHeader1, TViewEnum::CaseData));
}

// Operating schedules, "Baking" ticked, Remove.
void UserChanges::RemoveTheBakingSchedule() {
    ASSERT_TRUE(TapOn(Overview().btnOperatingSchedules));
    ASSERT_TRUE(WaitForScreen(TViewEnum::OperatingSchedules));
    ASSERT_TRUE(Settle());
    TOperatingSchedules& schedules = *Frame<TOperatingSchedules>(TViewEnum::OperatingSchedules);
    listview::TKOListView* rows = schedules.KOListView1;
    const int row = RowOf(rows, QStringLiteral("Baking"));
    ASSERT_GE(row, 0) << RowTexts(rows).join(u'|').toStdString();
    // The tick selects the schedule, and Remove in the side bar then acts on what is ticked.
    ASSERT_TRUE(clickRowButton(rows, row, QStringLiteral("Checkbox")));
    ASSERT_TRUE(SettleList(rows));
    ASSERT_TRUE(TapOn(schedules.SideBarAddRemove1->btnRemove));
    ASSERT_TRUE(Settle());
    EXPECT_LT(RowOf(rows, QStringLiteral("Baking")), 0) << RowTexts(rows).join(u'|').toStdString();
    ASSERT_NO_FATAL_FAILURE(Back(schedules.NavigationHeader1, TViewEnum::CaseData));
}

// The overview's plain to-do (the roof key) deleted, OK.
void UserChanges::RemoveTheRoofKeyToDo() {
    // The to-do is listed on the overview itself, so no screen is opened and there is no way back
    // to walk at the end.
    listview::TKOListView* steps = Overview().lvAuditSteps;
    const int row = RowOf(steps, QStringLiteral("To Do Item"));
    ASSERT_GE(row, 0) << RowTexts(steps).join(u'|').toStdString();
    dialogs.Script({ui::mrOk});
    ASSERT_TRUE(clickRowButton(steps, row, QStringLiteral("ButtonMiddleRight")));
    ASSERT_TRUE(SettleList(steps));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    EXPECT_LT(RowOf(steps, QStringLiteral("To Do Item")), 0) << RowTexts(steps).join(u'|').toStdString();
}

// The proposal workspace's report signed and filed on its page; its PDF is filed as a
// signed document, and the pop-up with its page images is cancelled.
void UserChanges::SignAndFileTheReportAlone() {
    ASSERT_NO_FATAL_FAILURE(OpenTheProposals());
    TProposalViewNew& proposal = Proposals();
    ASSERT_NO_FATAL_FAILURE(OpenTheReportTab(proposal));
    // Waits for any status other than empty or "loading", not just for the wanted one. A report
    // that fails to load then ends the wait early, and the check below shows its status.
    ASSERT_TRUE(Pump([&] {
        const QString status = ReportStatus(proposal);
        return !status.isEmpty() && status != QLatin1String("loading");
    }, 120000));
    ASSERT_EQ(ReportStatus(proposal), QStringLiteral("sign above"));
    ASSERT_TRUE(SignAndFileTheReport(*proposal.ProposalController().webCostAndSavings));
    // Ends on either outcome, the page images or a status beginning with "failed", so that a
    // failed filing is reported with its own text and not as a timeout.
    ASSERT_TRUE(Pump([&] { return Find<TSubViewFrmDocument>() != nullptr || ReportStatus(proposal).startsWith(u"failed"); },
                     180000));
    TSubViewFrmDocument* pages = Find<TSubViewFrmDocument>();
    ASSERT_NE(pages, nullptr) << ReportStatus(proposal).toStdString();
    Shot(QStringLiteral("UserChangesReportPages"));
    // Cancelling must not take the filed report back: the row still expects "Cost Saving Analysis
    // (signed)" behind the two documents that were there before.
    ASSERT_TRUE(TapOn(pages->btnCancel));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_EQ(Find<TSubViewFrmDocument>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Back(proposal.NavigationHeader1, TViewEnum::CaseData));
}

// The same readers run before the work, after it and after the synchronisation, so each step is
// measured against the one before. Checks that later steps depend on are ASSERTs; the comparisons
// themselves are EXPECTs, so one run can show whether the change was lost in the store, in the
// upload or in the download.
TEST_P(UserChanges, AreSentAtTheNextSynchronisationAndKept) {
    const ChangeRow& row = GetParam();
    const QString changed = QString::fromUtf8(row.changed);
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    // The button is passed as a pointer to a member of the synchronise screen, so one helper
    // serves both this synchronisation and the later "Sync Files Only".
    if (row.documents) ASSERT_NO_FATAL_FAILURE(SynchroniseFromTheList(&TSynchronize::btnGetPhotos));
    // The mark must be clear at the start, or finding it set later would say nothing about the
    // work.
    ASSERT_FALSE(ReadStore([this](orm::TObjectManager& store) { return StoredAsModified(store); }));
    // The store must not yet hold the expected words. Otherwise the row would pass even if its
    // work did nothing.
    ASSERT_NE(ReadStore([this, &row](orm::TObjectManager& store) { return (this->*row.stored)(store); }), changed);

    ASSERT_NO_FATAL_FAILURE(OpenFile(QString::fromLatin1(row.company)));
    ASSERT_NO_FATAL_FAILURE((this->*row.work)());
    ASSERT_NO_FATAL_FAILURE(Back(Overview().NavigationHeader1, TViewEnum::Home));

    // Marked for upload once the screens are left, with the change in the store.
    EXPECT_TRUE(ReadStore([this](orm::TObjectManager& store) { return StoredAsModified(store); }));
    // Checked before the synchronisation, so that a change never written can be told from one the
    // download overwrote.
    EXPECT_EQ(ReadStore([this, &row](orm::TObjectManager& store) { return (this->*row.stored)(store); }), changed);

    // "Sync Files Only" uploads the file with the change, then downloads it again.
    const int uploadsBefore = int(Day().ReceivedFiles().size());
    ASSERT_NO_FATAL_FAILURE(SynchroniseFromTheList(&TSynchronize::btnSyncFiles));
    ASSERT_EQ(int(Day().ReceivedFiles().size()), uploadsBefore + 1);
    const std::unique_ptr<json::Node> received = Day().ReceivedFile(FileID());
    // Has to be fatal, since the next line dereferences the received graph.
    ASSERT_NE(received, nullptr);
    EXPECT_EQ((this->*row.sent)(*received), changed);

    // The download keeps it, and nothing waits to be sent.
    EXPECT_EQ(ReadStore([this, &row](orm::TObjectManager& store) { return (this->*row.stored)(store); }), changed);
    // The mark must be back where it was at the start; left set, it would show the file as still
    // waiting to be sent.
    EXPECT_FALSE(ReadStore([this](orm::TObjectManager& store) { return StoredAsModified(store); }));
}

// Each row's last text must match its readers' output to the letter, separators included: ", "
// between documents, "|" between notes, markers and time records. Swapping sent and stored does
// not compile, as their parameters differ. The rows that work on documents or photos, and the
// installer times, fetch them first (true); ReportFiled creates its own document and does without.
const ChangeRow kChanges[] = {
    {"ItemRemoved", "Harbor Street Bakery", false, &UserChanges::RemoveTheHighBays, &UserChanges::HighBaysSent,
     &UserChanges::HighBaysStored, "iosDeleted"},
    {"AreaRemoved", "Harbor Street Bakery", false, &UserChanges::RemoveTheRoof, &UserChanges::RoofSent,
     &UserChanges::RoofStored, "iosDeleted"},
    {"DocumentRemoved", "Harbor Street Bakery", true, &UserChanges::RemoveTheSiteSketch, &UserChanges::DocumentsSent,
     &UserChanges::DocumentsStored, "Service Agreement"},
    {"DocumentSigned", "Harbor Street Bakery", true, &UserChanges::SignTheSiteSketch, &UserChanges::DocumentsSent,
     &UserChanges::DocumentsStored, "Service Agreement, Site Sketch (signed)"},
    {"DocumentFilled", "Harbor Street Bakery", true, &UserChanges::FillTheAgreement, &UserChanges::FillsSent,
     &UserChanges::FillsStored, "processed: yes, annotations: 5"},
    {"PhotoAdded", "Harbor Street Bakery", true, &UserChanges::TakeAFilePhoto, &UserChanges::FileNotesSent,
     &UserChanges::FileNotesStored,
     "photos: Front of the building|New File Photo 2; texts: Park in the loading zone on D Street before 7 am"},
    {"PhotoRemoved", "Harbor Street Bakery", true, &UserChanges::RemoveTheFrontPhoto, &UserChanges::FileNotesSent,
     &UserChanges::FileNotesStored, "photos: ; texts: Park in the loading zone on D Street before 7 am"},
    {"NoteWritten", "Harbor Street Bakery", false, &UserChanges::WriteAFileNote, &UserChanges::FileNotesSent,
     &UserChanges::FileNotesStored,
     "photos: Front of the building; texts: Park in the loading zone on D Street before 7 am|Flour dust on the storage fixtures"},
    {"DrawingMarker", "Harbor Street Bakery", false, &UserChanges::MarkTheLoadingDock, &UserChanges::MarkersSent,
     &UserChanges::MarkersStored, "Sales Floor|Kitchen|Storage|Loading Dock"},
    {"ScheduleRemoved", "Harbor Street Bakery", false, &UserChanges::RemoveTheBakingSchedule, &UserChanges::BakingSent,
     &UserChanges::BakingStored, "Baking: gone"},
    {"ToDoRemoved", "Harbor Street Bakery", false, &UserChanges::RemoveTheRoofKeyToDo, &UserChanges::RoofKeySent,
     &UserChanges::RoofKeyStored, "roof key: gone"},
    {"ReportFiled", "Harbor Street Bakery", false, &UserChanges::SignAndFileTheReportAlone, &UserChanges::DocumentsSent,
     &UserChanges::DocumentsStored, "Service Agreement, Site Sketch, Cost Saving Analysis (signed)"},
    {"InstallerTimes", "Northside Dental", true, &UserChanges::TickTheTubesWithTheirTimes, &UserChanges::LampTimesSent,
     &UserChanges::LampTimesStored, "{5C3B1E7A-0D2F-4C8B-9A6E-1F2D3C4B5A69} 1.5|{7E1D4A20-5B3C-4D6E-8F90-1A2B3C4D5E6F} 0"},
};

// Makes one test per row, so a new change needs only its work, its two readers and a row. The
// names come out like "Changes/UserChanges.AreSentAtTheNextSynchronisationAndKept/ItemRemoved",
// which lets a single change be run with a filter.
INSTANTIATE_TEST_SUITE_P(Changes, UserChanges, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

}  // namespace
