// The drawings screen driven through the window: what entering shows for each stored
// drawings text (none, empty, drawings with shapes; a damaged text said to be
// unreadable, with nothing to draw over it and nothing written), the add tile, a
// rename, strokes with the mouse and a finger, area links by an existing name in any
// letter case and by a new name (refused when the drawing already has it), the areas
// leaving creates (once, with the file's default schedule and a fresh history), a
// marker tap in the view mode, removed areas (neither offered, found nor matched),
// deleting drawings, a free-hand path of thousands of segments shown whole and
// stored as it came, and a drawing from a wide window shown whole in a narrow one.

#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "controls/common/DrawingDocumentJson.h"
#include "documents/DrawingDocument.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/HistoryDocuments.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Guid.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/PathData.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Host.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScrollBox.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/drawings/DrawingsScreen.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/drawings/support/DrawingsFixture.h"
#include "tests/support/LogCapture.h"

#include <algorithm>
#include <map>
#include <random>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace {

using drawingstest::DrawingsFixture;

const QString kFirstID = QStringLiteral("{0B5D6C1E-2F3A-4B5C-8D9E-0F1A2B3C4D51}");
const QString kSecondID = QStringLiteral("{0B5D6C1E-2F3A-4B5C-8D9E-0F1A2B3C4D52}");

class Drawings : public DrawingsFixture {
protected:
    // The document the file holds now.
    std::unique_ptr<TDrawingDTOs> Stored() const {
        return DrawingDocumentFromJson(file->FileDrawings().ValueOrDefault(QString()));
    }
    static bool IsGuidText(const QString& text) {
        rtl::TGUID id;
        return text.size() == 38 && rtl::TGUID::TryParse(text, id) && id.ToString() == text;
    }
};

TEST_F(Drawings, TheOverviewsDrawingsButtonOpensOneNewDrawingWithTheAreaTool) {
    StartWith(QString(), [](testsupport::FileBuilder& b) {
        b.DynamicUI([](JSONDynamicUIConfiguration& c) { c.isDrawingsEnabled = true; });
    });
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseData));
    Settle();
    auto* overview = Frame<TCaseData>(TViewEnum::CaseData);
    ASSERT_TRUE(overview);
    Tap(overview->SideBarCaseData1->btnOrphanChecklist);
    Drain();
    ASSERT_EQ(Current(), TViewEnum::Drawings);

    EXPECT_EQ(View().NavigationHeader1->lblTitle->GetText(), QStringLiteral("Drawings"));
    EXPECT_EQ(View().NavigationHeader1->lblSubTitle->GetText(), QStringLiteral("Acme Bakery"));
    EXPECT_EQ(TileCaptions(), (QStringList{QStringLiteral("Add new Drawing"), QStringLiteral("New Drawing")}));
    EXPECT_EQ(Tiles()[0]->glyph->GetText(), QStringLiteral("c"));
    EXPECT_EQ(Tiles()[1]->glyph->GetText(), QStringLiteral("e"));
    EXPECT_EQ(SelectedTile(), 1);
    EXPECT_EQ(View().edtTitle->GetText(), QStringLiteral("New Drawing"));
    EXPECT_EQ(Box().FuncDraw(), TFunctionDraw::fdLinkArea);
    EXPECT_EQ(View().pLinkArea->Stroke().thickness, 3);
    EXPECT_EQ(View().imgSelect->Stroke().thickness, 1);
    EXPECT_FALSE(View().rectItemSelection->Visible());
    EXPECT_FALSE(View().cpPen->Visible());

    // Leaving writes the one drawing, with a GUID of its own, and goes back.
    Leave();
    EXPECT_EQ(Current(), TViewEnum::CaseData);
    std::unique_ptr<TDrawingDTOs> stored = Stored();
    ASSERT_EQ(stored->drawings.Count(), 1);
    EXPECT_EQ(stored->drawings[0]->title, QStringLiteral("New Drawing"));
    EXPECT_TRUE(IsGuidText(stored->drawings[0]->id)) << stored->drawings[0]->id.toStdString();
    Settle();
}

TEST_F(Drawings, EnteringShowsTheStoredDrawingsInTheirMode) {
    struct Case {
        const char* what;
        QString stored;
        QStringList captions;
        TFunctionDraw tool;
    };
    const QString add = QStringLiteral("Add new Drawing");
    const Case cases[] = {
        {"empty text", QStringLiteral(""), {add, QStringLiteral("New Drawing")}, TFunctionDraw::fdLinkArea},
        {"null", QStringLiteral("null"), {add, QStringLiteral("New Drawing")}, TFunctionDraw::fdLinkArea},
        {"no drawing", Document({}), {add, QStringLiteral("New Drawing")}, TFunctionDraw::fdLinkArea},
        {"one empty drawing", Document({Drawing(QStringLiteral("Plan"), kFirstID)}), {add, QStringLiteral("Plan")},
         TFunctionDraw::fdLinkArea},
        {"one drawing with shapes", Document({Drawing(QStringLiteral("Plan"), kFirstID, 2)}), {add, QStringLiteral("Plan")},
         TFunctionDraw::fdNone},
        {"one drawing with a link", Document({Drawing(QStringLiteral("Plan"), kFirstID, 0, {{QStringLiteral("Hall"), QString()}})}),
         {add, QStringLiteral("Plan")}, TFunctionDraw::fdNone},
        {"two empty drawings",
         Document({Drawing(QStringLiteral("Up"), kFirstID), Drawing(QStringLiteral("Down"), kSecondID)}),
         {add, QStringLiteral("Up"), QStringLiteral("Down")}, TFunctionDraw::fdNone},
    };
    StartWith();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file->SetFileDrawings(c.stored);
        Open();
        EXPECT_EQ(TileCaptions(), c.captions);
        EXPECT_EQ(SelectedTile(), 1);
        EXPECT_EQ(Box().FuncDraw(), c.tool);
        Leave();
    }
}

TEST_F(Drawings, ADamagedDocumentIsSaidToBeUnreadableAndNothingIsDrawnOrWrittenOverIt) {
    const struct {
        const char* name;
        QString text;
    } damaged[] = {
        {"Spline", QStringLiteral(R"({"drawings":[{"title":"Plan","data":[{"pathType":"spline"}]}]})")},
        {"DrawingsANumber", QStringLiteral(R"({"drawings":5})")},
        {"DataAnObject", QStringLiteral(R"({"drawings":[{"title":"Ground floor","data":{"pathType":"line"}}]})")},
    };
    bool first = true;
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        if (first) StartWith(c.text);
        else file->SetFileDrawings(c.text);
        testsupport::LogCapture log;
        Open();
        EXPECT_FALSE(log.LinesWith(QStringLiteral("the stored drawing document is not readable")).isEmpty());
        EXPECT_TRUE(View().lblUnreadable->ParentedVisible());
        EXPECT_EQ(View().lblUnreadable->GetText(), QString::fromLatin1(TControllerDrawings::kDrawingsUnreadable));
        // No tile, no title, no tool, no paint box.
        EXPECT_TRUE(Tiles().empty());
        EXPECT_FALSE(View().Rectangle1->ParentedVisible());
        if (first) Screenshot(QStringLiteral("DrawingsUnreadable"));
        // The pen and a stroke where they stand draw nothing.
        Tap(View().pPen);
        Mouse({{100, 100}, {150, 140}, {220, 160}});
        EXPECT_TRUE(Box().PathDataEntries().empty());
        Leave();
        EXPECT_EQ(file->FileDrawings().ValueOrDefault(QString()), c.text);
        first = false;
    }

    // Readable drawings show again on the next visit.
    file->SetFileDrawings(QString());
    Open();
    EXPECT_FALSE(View().lblUnreadable->ParentedVisible());
    EXPECT_TRUE(View().Rectangle1->ParentedVisible());
    EXPECT_EQ(TileCaptions(), (QStringList{QStringLiteral("Add new Drawing"), QStringLiteral("New Drawing")}));
    Tap(View().pPen);
    Mouse({{100, 100}, {150, 140}, {220, 160}});
    Leave();
    std::unique_ptr<TDrawingDTOs> stored = Stored();
    ASSERT_EQ(stored->drawings.Count(), 1);
    EXPECT_EQ(stored->drawings[0]->data.Count(), 1);
}

TEST_F(Drawings, StoredDrawingsWithoutIdsOfTheirOwnKeepTheirChanges) {
    StartWith(Document({Drawing(QStringLiteral("Up"), QString()), Drawing(QStringLiteral("Down"), QString())}));
    Open();
    // Both drawings get ids; the second, changed, keeps its change.
    TapTile(2);
    EXPECT_EQ(View().edtTitle->GetText(), QStringLiteral("Down"));
    TypeInto(View().edtTitle, QStringLiteral("Basement"));
    TapTile(1);
    EXPECT_EQ(TileCaptions(), (QStringList{QStringLiteral("Add new Drawing"), QStringLiteral("Up"), QStringLiteral("Basement")}));
    Leave();
    std::unique_ptr<TDrawingDTOs> stored = Stored();
    ASSERT_EQ(stored->drawings.Count(), 2);
    EXPECT_NE(stored->drawings[0]->id, stored->drawings[1]->id);
    EXPECT_TRUE(IsGuidText(stored->drawings[0]->id));
    EXPECT_EQ(stored->drawings[1]->title, QStringLiteral("Basement"));
}

TEST_F(Drawings, TheAddTileAddsNewDrawingsTheLastSelectedAndInView) {
    QStringList stored;
    for (int i = 0; i < 5; ++i)
        stored << Drawing(QStringLiteral("Floor %1").arg(i + 1), QStringLiteral("{0B5D6C1E-2F3A-4B5C-8D9E-0F1A2B3C4D6%1}").arg(i));
    StartWith(Document(stored));
    Open();
    ASSERT_EQ(Tiles().size(), 6u);
    EXPECT_EQ(View().fldrawings->Height(), 100);  // seven tiles a row

    // The tapped tile takes no second tap until the deferred handling ran.
    Tap(Tiles()[0]);
    EXPECT_FALSE(Tiles()[0]->Enabled());
    Settle();
    EXPECT_EQ(View().VertScrollBox1->ViewportPosition().y, 0);
    TapTile(0);
    ASSERT_EQ(Tiles().size(), 8u);
    EXPECT_EQ(View().fldrawings->Height(), 200);
    EXPECT_EQ(TileCaptions().mid(6), (QStringList{QStringLiteral("New Drawing"), QStringLiteral("New Drawing")}));
    EXPECT_EQ(SelectedTile(), 7);
    EXPECT_EQ(Ctl().CurrentDrawingID(), Tiles()[7]->TagString);
    EXPECT_NE(Tiles()[6]->TagString, Tiles()[7]->TagString);
    EXPECT_EQ(View().edtTitle->GetText(), QStringLiteral("New Drawing"));
    // The new tile, in the second row, lies inside the scroll box's view.
    const ui::RectF box = View().VertScrollBox1->AbsoluteRect();
    const ui::RectF last = Tiles()[7]->AbsoluteRect();
    EXPECT_GE(last.top, box.top);
    EXPECT_LE(last.bottom, box.bottom);
    EXPECT_GT(View().VertScrollBox1->ViewportPosition().y, 0);
    Screenshot(QStringLiteral("DrawingsTilesScrolled"));
    Leave();
    EXPECT_EQ(Stored()->drawings.Count(), 7);
}

TEST_F(Drawings, TheTileStripWrapsAgainWhenTheWindowChangesItsWidth) {
    QStringList stored;
    for (int i = 0; i < 5; ++i)
        stored << Drawing(QStringLiteral("Floor %1").arg(i + 1), QStringLiteral("{0B5D6C1E-2F3A-4B5C-8D9E-0F1A2B3C4D6%1}").arg(i));
    StartWith(Document(stored));
    Open();
    ASSERT_EQ(Tiles().size(), 6u);
    EXPECT_EQ(View().fldrawings->Height(), 100);  // seven tiles a row
    // Narrower: five a row, so the sixth tile starts a second row inside the strip, which
    // the scroll box reaches.
    host->Widget()->resize(520, 1024);
    Drain();
    EXPECT_EQ(View().fldrawings->Height(), 200);
    const ui::RectF strip = View().fldrawings->AbsoluteRect();
    const ui::RectF sixth = Tiles()[5]->AbsoluteRect();
    EXPECT_GT(sixth.top, Tiles()[0]->AbsoluteRect().top);
    EXPECT_LE(sixth.bottom, strip.bottom);
    EXPECT_EQ(View().VertScrollBox1->ContentBounds().Height(), 200);
    // The wheel over the strip brings the second row into view.
    const ui::RectF box = View().VertScrollBox1->AbsoluteRect();
    const QPointF at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(at, host->Widget()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(host->Widget(), &wheel);
        Drain();
    }
    EXPECT_GT(View().VertScrollBox1->ViewportPosition().y, 0);
    EXPECT_LE(Tiles()[5]->AbsoluteRect().bottom, box.bottom);
    Screenshot(QStringLiteral("DrawingsTilesNarrowWindow"));
    // Back to the designed width: one row again.
    host->Widget()->resize(768, 1024);
    Drain();
    EXPECT_EQ(View().fldrawings->Height(), 100);
    EXPECT_EQ(View().VertScrollBox1->ContentBounds().Height(), 100);
    Leave();
}

TEST_F(Drawings, ARenameShowsOnItsTileAndStrokesStayWithTheirDrawing) {
    StartWith(Document({Drawing(QStringLiteral("Up"), kFirstID, 1), Drawing(QStringLiteral("Down"), kSecondID)}));
    Open();
    EXPECT_EQ(Box().FuncDraw(), TFunctionDraw::fdNone);
    TypeInto(View().edtTitle, QStringLiteral("Upstairs"));
    // A stroke with the mouse and one with a finger on the first drawing.
    Tap(View().pPen);
    Mouse({{60, 60}, {120, 90}, {200, 60}, {260, 120}});
    Touch({{60, 300}, {140, 340}, {240, 300}});
    EXPECT_EQ(Box().PathDataEntries().size(), 3u);

    TapTile(2);
    EXPECT_EQ(TileCaptions(), (QStringList{QStringLiteral("Add new Drawing"), QStringLiteral("Upstairs"), QStringLiteral("Down")}));
    EXPECT_EQ(SelectedTile(), 2);
    EXPECT_EQ(View().edtTitle->GetText(), QStringLiteral("Down"));
    EXPECT_TRUE(Box().PathDataEntries().empty());
    TapTile(1);
    EXPECT_EQ(Box().PathDataEntries().size(), 3u);
    Leave();
    std::unique_ptr<TDrawingDTOs> stored = Stored();
    ASSERT_EQ(stored->drawings.Count(), 2);
    EXPECT_EQ(stored->drawings[0]->title, QStringLiteral("Upstairs"));
    EXPECT_EQ(stored->drawings[0]->id, kFirstID);
    EXPECT_EQ(stored->drawings[0]->data.Count(), 3);
    EXPECT_EQ(stored->drawings[1]->data.Count(), 0);
}

TEST_F(Drawings, AnExistingAreaInAnyLetterCaseLinksItsCompareID) {
    StartWith(QString(), [](testsupport::FileBuilder& b) {
        b.Area(QStringLiteral("Kitchen"), 0).Area(QStringLiteral("Living Room"), 0).Area(QStringLiteral("Attic"), 0);
    });
    const QString kitchen = CompareIDText(AreaNamed(QStringLiteral("Kitchen")));
    const QString attic = CompareIDText(AreaNamed(QStringLiteral("Attic")));
    Open();

    // The area tool's tap shows the dialog with every area, sorted; typing filters.
    Mouse({{200, 200}});
    ASSERT_TRUE(View().rectItemSelection->Visible());
    EXPECT_TRUE(View().rectDialogBackground->Visible());
    EXPECT_EQ(View().lbItems->Texts(),
              (QStringList{QStringLiteral("Attic"), QStringLiteral("Kitchen"), QStringLiteral("Living Room")}));
    TypeInto(View().edtFilter, QStringLiteral("i"));
    EXPECT_EQ(View().lbItems->Texts(), (QStringList{QStringLiteral("Attic"), QStringLiteral("Kitchen"), QStringLiteral("Living Room")}));
    Screenshot(QStringLiteral("DrawingsAreaDialog"));
    TypeInto(View().edtFilter, QStringLiteral("kITCH"));
    EXPECT_EQ(View().lbItems->Texts(), QStringList{QStringLiteral("Kitchen")});
    TypeInto(View().edtFilter, QStringLiteral("kITCHEN"));
    Tap(View().btnOkArea);
    EXPECT_FALSE(View().rectItemSelection->Visible());
    ASSERT_EQ(Box().LinkAreaEntries().size(), 1u);
    EXPECT_EQ(Box().LinkAreaEntries()[0]->areaCompareID, kitchen);
    EXPECT_EQ(Box().LinkAreaEntries()[0]->name, QStringLiteral("kITCHEN"));
    EXPECT_EQ(Box().LinkAreaEntries()[0]->position, ui::PointF(200, 200));

    // A name chosen from the list, twice: not refused.
    for (float x : {400.f, 500.f}) {
        Touch({{x, 300}});
        ASSERT_TRUE(View().rectItemSelection->Visible());
        Tap(View().lbItems->ItemByIndex(0));
        EXPECT_FALSE(View().rectItemSelection->Visible());
    }
    ASSERT_EQ(Box().LinkAreaEntries().size(), 3u);
    EXPECT_EQ(Box().LinkAreaEntries()[2]->areaCompareID, attic);
    EXPECT_EQ(Box().LinkAreaEntries()[2]->position, ui::PointF(500, 300));

    // The filter field losing the focus to a control outside the dialog closes it.
    Touch({{300, 500}});
    TypeInto(View().edtFilter, QStringLiteral("Porch"));
    View().edtTitle->SetFocus();
    EXPECT_FALSE(View().rectItemSelection->Visible());
    EXPECT_FALSE(View().rectDialogBackground->Visible());

    // Cancel and an empty Done add nothing.
    Touch({{300, 500}});
    Tap(View().btnCancelArea);
    EXPECT_FALSE(View().rectItemSelection->Visible());
    Touch({{300, 500}});
    Tap(View().btnOkArea);
    EXPECT_FALSE(View().rectItemSelection->Visible());
    EXPECT_EQ(Box().LinkAreaEntries().size(), 3u);

    Leave();
    EXPECT_EQ(AreaNames().size(), 3);
    std::unique_ptr<TDrawingDTOs> stored = Stored();
    ASSERT_EQ(stored->drawings[0]->areaLinks.Count(), 3);
    EXPECT_EQ(stored->drawings[0]->areaLinks[0]->areaCompareID, kitchen);
    EXPECT_TRUE(dialogs.Records().empty());
}

TEST_F(Drawings, ANewNameTwiceInOneDrawingIsRefused) {
    StartWith();
    Open();
    LinkByName(100, 100, QStringLiteral("Sun Room"));
    ASSERT_EQ(Box().LinkAreaEntries().size(), 1u);
    EXPECT_EQ(Box().LinkAreaEntries()[0]->areaCompareID, QString());
    LinkByName(300, 100, QStringLiteral("sun room"));
    Drain();
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].text,
              QStringLiteral("The Area Name is not unique.\r\nThe Area name must be unqiue. Please try again and enter a "
                             "different name."));
    EXPECT_EQ(dialogs.Records()[0].type, ui::MsgDlgType::Error);
    EXPECT_EQ(Box().LinkAreaEntries().size(), 1u);
    // Another drawing may use the name again.
    TapTile(0);
    LinkByName(100, 100, QStringLiteral("Sun Room"));
    EXPECT_EQ(Box().LinkAreaEntries().size(), 1u);
    EXPECT_EQ(dialogs.Records().size(), 1u);
    Leave();
    // Both links name one new area.
    EXPECT_EQ(AreaNames(), QStringList{QStringLiteral("Sun Room")});
}

TEST_F(Drawings, LeavingCreatesEachLinkedAreaOnceWithTheDefaultScheduleAndFreshHistory) {
    StartWith(QString(), [](testsupport::FileBuilder& b) { b.Area(QStringLiteral("Kitchen"), 0); });
    file->SetDefault_Operating_Schedule(4380.0);
    app->SaveAnchor();
    Open();
    LinkByName(150, 150, QStringLiteral("Attic"));
    LinkByName(350, 150, QStringLiteral("Kitchen"));
    Leave();

    EXPECT_EQ(AreaNames(), (QStringList{QStringLiteral("Kitchen"), QStringLiteral("Attic")}));
    TIBF_Area* attic = AreaNamed(QStringLiteral("Attic"));
    ASSERT_TRUE(attic);
    EXPECT_EQ(attic->Default_Operating_Schedule(), rtl::Nullable<double>(4380.0));
    EXPECT_EQ(attic->_File(), file);
    std::unique_ptr<JSONModel_AreaHistoryItems> history =
        JSONModel_AreaHistoryItems::FromString(attic->History().ValueOrDefault(QString()));
    EXPECT_EQ(history->itemState, JSONModel_AreaItemObjectState::iosNewlyCreated);
    ASSERT_EQ(history->stages.Count(), 1);
    EXPECT_EQ(history->stages[0]->stageID, 3);
    EXPECT_TRUE(history->stages[0]->isCreated);
    std::unique_ptr<TDrawingDTOs> stored = Stored();
    EXPECT_EQ(stored->drawings[0]->areaLinks[0]->areaCompareID, CompareIDText(attic));

    // Entering and leaving again creates nothing.
    Open();
    Leave();
    EXPECT_EQ(AreaNames().size(), 2);
}

TEST_F(Drawings, LeavingFindsLinkedAreasByCompareIDInAnyLetterCase) {
    StartWith(QString(), [](testsupport::FileBuilder& b) { b.Area(QStringLiteral("Kitchen"), 0); });
    const QString kitchen = CompareIDText(AreaNamed(QStringLiteral("Kitchen")));
    struct Case {
        const char* what;
        QString compareID;
        QString linkName;
        int areasAfter;
        QString storedID;  // empty: a new area's
    };
    const Case cases[] = {
        {"as written", kitchen, QStringLiteral("Kitchen"), 1, kitchen},
        {"lower case", kitchen.toLower(), QStringLiteral("Kitchen"), 1, kitchen},
        {"without braces", kitchen.mid(1, 36).toLower(), QStringLiteral("Kitchen"), 1, kitchen},
        // The area was removed elsewhere: a new one takes the link's name.
        {"no such area", QStringLiteral("{11111111-2222-3333-4444-555555555555}"), QStringLiteral("Pantry"), 2, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file->SetFileDrawings(Document({Drawing(QStringLiteral("Plan"), kFirstID, 0, {{c.linkName, c.compareID}})}));
        Open();
        Leave();
        EXPECT_EQ(AreaNames().size(), c.areasAfter);
        const QString stored = Stored()->drawings[0]->areaLinks[0]->areaCompareID;
        EXPECT_EQ(stored, c.storedID.isEmpty() ? CompareIDText(AreaNamed(c.linkName)) : c.storedID);
    }
}

TEST_F(Drawings, AMarkerTapInTheViewModeOpensTheItemListOnThatArea) {
    StartWith(QString(), [](testsupport::FileBuilder& b) { b.Area(QStringLiteral("Kitchen"), 0); });
    const QString kitchen = CompareIDText(AreaNamed(QStringLiteral("Kitchen")));
    file->SetFileDrawings(Document({Drawing(QStringLiteral("Plan"), kFirstID, 1,
                                            {{QStringLiteral("Kitchen"), kitchen, 200, 150},
                                             {QStringLiteral("Cellar"), QString(), 500, 450}})}));
    app->SaveAnchor();
    Open();
    ASSERT_EQ(Box().FuncDraw(), TFunctionDraw::fdNone);
    Screenshot(QStringLiteral("DrawingsLinkedAreas"));

    // Beside the marker (more than 30 points off) nothing happens.
    Mouse({{200, 185}});
    Settle();
    EXPECT_EQ(Current(), TViewEnum::Drawings);

    Touch({{520, 470}});
    EXPECT_EQ(app->currentListViewStartup.mode, int32_t(TListViewStartupMode::lvsArea));
    EXPECT_EQ(app->currentListViewStartup.areaName, QStringLiteral("Cellar"));
    Settle();
    Drain();
    ASSERT_EQ(Current(), TViewEnum::ListViewDisplay);
    // Leaving made the area first, so the item list finds it.
    EXPECT_EQ(AreaNames(), (QStringList{QStringLiteral("Kitchen"), QStringLiteral("Cellar")}));
    EXPECT_EQ(Frame<TListViewDisplay>(TViewEnum::ListViewDisplay)->edtAddAdrea->GetText(), QStringLiteral("Cellar"));
    EXPECT_EQ(Stored()->drawings[0]->areaLinks[1]->areaCompareID, CompareIDText(AreaNamed(QStringLiteral("Cellar"))));
    Settle();
}

// Areas removed from the file (kept with a deleted history) count as absent: the
// dialog does not offer them, a typed name does not find them, a link's compare id
// does not match them; leaving gives such links new areas of their names, and a
// marker tap opens the item list on the new area. Read back through a second manager.
TEST_F(Drawings, RemovedAreasAreNotOfferedFoundOrMatched) {
    StartWith(QString(), [](testsupport::FileBuilder& b) {
        b.Area(QStringLiteral("Kitchen"), 0).Area(QStringLiteral("Cellar"), 0).Area(QStringLiteral("Attic"), 0);
    });
    std::vector<rtl::TGUID> removedIDs;
    for (const QString& name : {QStringLiteral("Cellar"), QStringLiteral("Attic")}) {
        TIBF_Area* area = AreaNamed(name);
        std::unique_ptr<JSONModel_AreaHistoryItems> history =
            JSONModel_AreaHistoryItems::FromString(area->History().ValueOrDefault(QString()));
        history->itemState = JSONModel_AreaItemObjectState::iosDeleted;
        area->SetHistory(JSONModel_AreaHistoryItems::ToString(history.get()));
        removedIDs.push_back(area->CompareID().Value());
    }
    const QString removedAttic = CompareIDText(AreaNamed(QStringLiteral("Attic")));
    file->SetFileDrawings(Document({Drawing(QStringLiteral("Plan"), kFirstID, 1,
                                            {{QStringLiteral("Attic"), removedAttic, 200, 150}})}));
    app->SaveAnchor();
    const rtl::TGUID fileID = file->ID;
    Open();
    ASSERT_EQ(Box().FuncDraw(), TFunctionDraw::fdNone);

    // The dialog offers the areas the file shows; a removed one's name is new.
    Tap(View().pLinkArea);
    Mouse({{400, 400}});
    ASSERT_TRUE(View().rectItemSelection->Visible());
    EXPECT_EQ(View().lbItems->Texts(), QStringList{QStringLiteral("Kitchen")});
    TypeInto(View().edtFilter, QStringLiteral("cel"));
    EXPECT_TRUE(View().lbItems->Texts().isEmpty());
    TypeInto(View().edtFilter, QStringLiteral("Cellar"));
    Tap(View().btnOkArea);
    ASSERT_EQ(Box().LinkAreaEntries().size(), 2u);
    EXPECT_EQ(Box().LinkAreaEntries()[1]->areaCompareID, QString());

    // A tap on the marker of the removed attic: leaving gives it a new area, on which
    // the item list opens.
    Tap(View().imgSelect);
    ASSERT_EQ(Box().FuncDraw(), TFunctionDraw::fdNone);
    Touch({{210, 160}});
    Settle();
    Drain();
    ASSERT_EQ(Current(), TViewEnum::ListViewDisplay);
    ASSERT_NE(app->currentArea, nullptr);
    EXPECT_EQ(app->currentArea->Name(), QStringLiteral("Attic"));
    EXPECT_TRUE(IsAreaNotDeleted(app->currentArea));
    Settle();

    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_File* stored = store.Find<TIBF_File>(fileID);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored, file);
    QStringList shown, removed;
    std::map<QString, QString> shownIDs;
    for (const TIBF_Area* area : *stored->Areas()) {
        if (IsAreaNotDeleted(area)) {
            shown << area->Name();
            shownIDs[area->Name()] = CompareIDText(area);
        } else {
            removed << area->Name();
            EXPECT_TRUE(std::find(removedIDs.begin(), removedIDs.end(), area->CompareID().Value()) != removedIDs.end());
        }
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Kitchen"), QStringLiteral("Attic"), QStringLiteral("Cellar")}));
    EXPECT_EQ(removed, (QStringList{QStringLiteral("Cellar"), QStringLiteral("Attic")}));
    std::unique_ptr<TDrawingDTOs> drawings = DrawingDocumentFromJson(stored->FileDrawings().ValueOrDefault(QString()));
    ASSERT_EQ(drawings->drawings.Count(), 1);
    ASSERT_EQ(drawings->drawings[0]->areaLinks.Count(), 2);
    EXPECT_EQ(drawings->drawings[0]->areaLinks[0]->areaCompareID, shownIDs[QStringLiteral("Attic")]);
    EXPECT_EQ(drawings->drawings[0]->areaLinks[1]->areaCompareID, shownIDs[QStringLiteral("Cellar")]);
}

TEST_F(Drawings, DeletingShowsTheOtherDrawingAndTheLastLeavesANewOne) {
    StartWith(Document({Drawing(QStringLiteral("Up"), kFirstID, 1), Drawing(QStringLiteral("Down"), kSecondID, 2)}));
    Open();
    TapTile(2);

    // No keeps the drawing.
    dialogs.Script({ui::mrNo});
    Tap(View().pDeleteDrawing);
    Drain();
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].text, QStringLiteral("Do you want to delete the drawing?"));
    EXPECT_EQ(dialogs.Records()[0].buttons, ui::mbYesNo);
    EXPECT_EQ(Tiles().size(), 3u);

    dialogs.Script({ui::mrYes});
    Tap(View().pDeleteDrawing);
    Drain();
    EXPECT_EQ(TileCaptions(), (QStringList{QStringLiteral("Add new Drawing"), QStringLiteral("Up")}));
    EXPECT_EQ(SelectedTile(), 1);
    EXPECT_EQ(View().edtTitle->GetText(), QStringLiteral("Up"));
    EXPECT_EQ(Box().PathDataEntries().size(), 1u);

    dialogs.Script({ui::mrYes});
    Tap(View().pDeleteDrawing);
    Drain();
    EXPECT_EQ(TileCaptions(), (QStringList{QStringLiteral("Add new Drawing"), QStringLiteral("New Drawing")}));
    EXPECT_TRUE(Box().PathDataEntries().empty());
    EXPECT_NE(Ctl().CurrentDrawingID(), kFirstID);
    Leave();
    std::unique_ptr<TDrawingDTOs> stored = Stored();
    ASSERT_EQ(stored->drawings.Count(), 1);
    EXPECT_EQ(stored->drawings[0]->title, QStringLiteral("New Drawing"));
    EXPECT_EQ(stored->drawings[0]->data.Count(), 0);
}

// A free-hand path of 3,000 segments (drawn by the canvas's own rasterizer, as a long
// path is) shows whole: the box's picture is inked at its points and white away from
// it. A stroke added beside it, the drawing is stored with the path as it came, point
// for point, read back through a second manager.
TEST_F(Drawings, AFreeHandPathOfThousandsOfSegmentsShowsWholeAndIsStoredAsItCame) {
    constexpr int kSegments = 3000;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> hop(-6, 6);
    int x = 250, y = 250;
    QString path = QStringLiteral("M%1,%2 ").arg(x).arg(y);
    for (int i = 0; i < kSegments; ++i) {
        x = std::clamp(x + hop(random), 150, 350);
        y = std::clamp(y + hop(random), 150, 350);
        path += QStringLiteral("L%1,%2 ").arg(x).arg(y);
    }
    ui::PathData sent;
    ASSERT_TRUE(sent.SetData(path));
    const QString drawing = QStringLiteral(R"({"title":"Ground floor","id":"%1","data":[{"pathType":"path","pathData":"%2",)"
                                           R"("foreGroundColor":4278190080,"backGroundColor":4294967295,"lineThickness":2.0,)"
                                           R"("noFill":false,"boundingRectangle":{"left":0.0,"top":0.0,"right":0.0,"bottom":0.0}}],)"
                                           R"("areaLinks":[],"targetSize":{"cx":728.0,"cy":700.0}})")
                                .arg(kFirstID, path);
    StartWith(Document({drawing}));
    const rtl::TGUID fileID = file->ID;
    Open();
    ASSERT_EQ(Box().PathDataEntries().size(), 1u);
    const ui::PathData& shown = Box().PathDataEntries().front()->pathData();
    ASSERT_EQ(shown.Count(), kSegments + 1);
    Screenshot(QStringLiteral("DrawingsLongFreeHandPath"));
    ui::Bitmap picture;
    Box().SaveToBitmap(picture);
    // Drawn on a surface of 728 by 700, shown whole on this one.
    const float scale = Box().ViewScale();
    for (int i = 0; i <= kSegments; i += 97) {
        const ui::PointF p = shown.Points()[size_t(i)].point * scale;
        EXPECT_LT(qGreen(picture.Pixel(int(p.x), int(p.y))), 128) << "point " << i;
    }
    const ui::RectF bounds = ui::Matrix::Scaling(scale, scale).MapRect(shown.GetBounds());
    EXPECT_EQ(picture.Pixel(int(bounds.right) + 20, int(bounds.bottom) + 20), ui::Colors::White);
    EXPECT_EQ(picture.Pixel(int(bounds.left) - 20, int(bounds.top) - 20), ui::Colors::White);

    Tap(View().pPen);
    Mouse({{500, 500}, {540, 520}, {580, 560}});
    Leave();
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_File* stored = store.Find<TIBF_File>(fileID);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored, file);
    std::unique_ptr<TDrawingDTOs> drawings = DrawingDocumentFromJson(stored->FileDrawings().ValueOrDefault(QString()));
    ASSERT_EQ(drawings->drawings.Count(), 1);
    ASSERT_EQ(drawings->drawings[0]->data.Count(), 2);
    ui::PathData kept;
    ASSERT_TRUE(kept.SetData(drawings->drawings[0]->data[0]->pathData));
    EXPECT_TRUE(kept == sent);
}

// A rectangle and a stroke drawn in a landscape window out to x 1080 are shown whole in
// the portrait window, scaled down with their aspect kept: every path of the sketch
// lies on the surface and the picture is inked at the rectangle's far corner. A look
// stores the drawing byte for byte as it was; a stroke added there is stored in the
// drawing's own units, with its surface size kept. Read back through a second manager.
TEST_F(Drawings, ADrawingFromAWideWindowShowsWholeInANarrowOneAndKeepsItsUnits) {
    StartWith();
    const rtl::TGUID fileID = file->ID;
    auto storedText = [&] {
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* stored = store.Find<TIBF_File>(fileID);
        EXPECT_NE(stored, nullptr);
        EXPECT_NE(stored, file);
        return stored ? stored->FileDrawings().ValueOrDefault(QString()) : QString();
    };

    host->Widget()->resize(1280, 800);
    Drain();
    Open();
    const ui::SizeF wide(Box().Width(), Box().Height());
    ASSERT_GT(wide.width, 1090);
    Tap(View().Layout12);
    Mouse({{780, 100}, {900, 200}, {1080, 300}});
    Tap(View().pPen);
    Mouse({{800, 350}, {900, 380}, {1000, 400}, {1080, 420}});
    ASSERT_EQ(Box().PathDataEntries().size(), 2u);
    Screenshot(QStringLiteral("DrawingsWideWindow"));
    Leave();
    const QString drawn = storedText();
    {
        std::unique_ptr<TDrawingDTOs> document = DrawingDocumentFromJson(drawn);
        ASSERT_EQ(document->drawings.Count(), 1);
        ASSERT_TRUE(document->drawings[0]->targetSize);
        EXPECT_EQ(document->drawings[0]->targetSize->cx, wide.width);
        EXPECT_EQ(document->drawings[0]->targetSize->cy, wide.height);
    }

    host->Widget()->resize(768, 1024);
    Drain();
    Open();
    const ui::RectF surface = Box().LocalRect();
    ASSERT_LT(surface.Width(), 1080);
    const float scale = Box().ViewScale();
    EXPECT_FLOAT_EQ(scale, std::min(surface.Width() / wide.width, surface.Height() / wide.height));
    ui::RecordingCanvas sketch;
    Box().RenderSketch(sketch);
    int shapes = 0;
    for (const ui::CanvasCall& call : sketch.Calls()) {
        if (call.kind != ui::CanvasCall::Kind::DrawPath && call.kind != ui::CanvasCall::Kind::DrawRect) continue;
        ++shapes;
        const ui::RectF r = call.AbsoluteRect();
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= surface.Width() && r.bottom <= surface.Height())
            << call.Describe().toStdString();
    }
    EXPECT_EQ(shapes, 2);
    Screenshot(QStringLiteral("DrawingsWideDrawingInNarrowWindow"));
    ui::Bitmap picture;
    Box().SaveToBitmap(picture);
    const ui::PointF corner = ui::PointF(1080, 300) * scale;
    EXPECT_LT(qGreen(picture.Pixel(int(corner.x) - 1, int(corner.y) - 1)), 128);
    Leave();
    EXPECT_EQ(storedText(), drawn);

    // A stroke drawn here lands in the drawing's units.
    Open();
    Tap(View().pPen);
    Mouse({{100, 300}, {200, 320}, {300, 350}});
    Leave();
    std::unique_ptr<TDrawingDTOs> document = DrawingDocumentFromJson(storedText());
    ASSERT_EQ(document->drawings.Count(), 1);
    const TDrawingDTO& drawing = *document->drawings[0];
    ASSERT_TRUE(drawing.targetSize);
    EXPECT_EQ(drawing.targetSize->cx, wide.width);
    EXPECT_EQ(drawing.targetSize->cy, wide.height);
    ASSERT_EQ(drawing.data.Count(), 3);
    ui::PathData added;
    ASSERT_TRUE(added.SetData(drawing.data[2]->pathData));
    ASSERT_GE(added.Count(), 2);
    const ui::PointF first = added.Points().front().point;
    const ui::PointF last = added.Points().back().point;
    EXPECT_NEAR(first.x, 100 / scale, 0.5);
    EXPECT_NEAR(first.y, 300 / scale, 0.5);
    EXPECT_NEAR(last.x, 300 / scale, 0.5);
    EXPECT_NEAR(last.y, 350 / scale, 0.5);
}

}  // namespace
