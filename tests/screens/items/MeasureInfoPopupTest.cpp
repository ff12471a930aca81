// The measure info: one measure given as JSON text, shown read-only with its
// pre-condition result for the file and, when pre-qualified, its post-condition
// result after the file's measures change the inventory.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "model/ProjectFile.h"
#include "documents/ExpressionDocuments.h"
#include "platform/json/JsonObjectText.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/items/ItemListController.h"
#include "screens/items/MeasureInfoPopup.h"
#include "tests/screens/items/support/ChecklistFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"

namespace il = itemlisttest;

namespace {

// Checks what the measure popup shows for one measure handed over as JSON, against a stored file
// whose items and own measure are known. The tests start the app with the mappings, store a file,
// open it and then show the popup, because the result lines depend on the items of the opened
// file. LampFile gives the inventory, MeasureJson builds the measure text, and ShowMeasure hands
// that text to the popup. A test then closes the popup by Done or the overlay, lets the app settle
// and leaves the screen.
class MeasureInfo : public il::ChecklistFixture {
protected:
    // Kitchen with a 5 W lamp x2; the file's measure "M-POST" exchanges it for a 50 W
    // lamp.
    testsupport::StoredFile LampFile() {
        TIBF_Program* program = ChecklistProgram({});
        testsupport::StoredFile file = files->File(QStringLiteral("Acme"))
                                           .Kind(0)
                                           .Program(program)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 1)
                                           .Save();
        // H-T8 is also the code that the exchange below looks for, and the quantity 2 is the one
        // the exchange gives for this area. Change them together, or M-POST no longer fits the
        // lamp.
        il::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
        MakeLamp(file.items[0], 5);
        il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-POST"), QStringLiteral("Collection"));
            TransformationV1* t = il::Exchange(*m, QStringLiteral("X-1"), QStringLiteral("H-T8"),
                                               QStringLiteral("unused"), {{il::AreaID(file.areas[0]), 2}});
            // 50 W lies between the limits 10 and 100 used by the cases below, so one and the same
            // exchange can pass a post-condition (50 > 10) and fail another (50 > 100). The old
            // lamp's 5 W fails a pre-condition above 10.
            t->actionV1->jsonObject = il::LampText(QStringLiteral("New lamp"), QStringLiteral("N-1"), 50);
            // Only targets used in a proposal change the inventory.
            for (AreaTarget* target : t->actionV1->targets) target->usedInProposal = true;
        });
        // The item, its lamp data and the measure were changed after Save() had returned, so this
        // store comes last to take in all of them before a test opens the file.
        il::Store(*app);
        return file;
    }

    // The text has to be in the dto before Show, which takes the popup over by move. The caller
    // gets a plain pointer that it does not own and must not use once the popup has been closed
    // and the app has settled.
    TSubControllerMeasureInfo* ShowMeasure(const QString& json) {
        auto popup = std::make_unique<TSubControllerMeasureInfo>(*app);
        popup->dto->currentMeasureJSON = json;
        return Show(std::move(popup));
    }

    // Fills a real Measure and serializes it, so the cases follow the model's own JSON form
    // instead of hand-written text. An empty tree text leaves that tree unset, and a condition
    // without a tree holds for any item in its scope: with scope Lamp and no pre-condition tree
    // the 5 W lamp qualifies.
    static QString MeasureJson(const QString& id, const QString& preScope, const QString& preTree,
                               const QString& postScope, const QString& postTree) {
        Measure measure;
        measure.id = id;
        measure.title = QStringLiteral("LED retrofit");
        measure.preConditionScope = preScope;
        measure.postConditionScope = postScope;
        if (!preTree.isEmpty()) measure.preConditionParseTree = json::ReadJsonObjectText<Expression>(preTree);
        if (!postTree.isEmpty()) measure.postConditionParseTree = json::ReadJsonObjectText<Expression>(postTree);
        return json::ObjectToJsonString(&measure);
    }
};

// The result texts, first matching case; the measure's id decides which of the file's
// measures changes the inventory for the post-condition.
TEST_F(MeasureInfo, ResultTextsPerQualificationCase) {
    StartWithMappings();
    testsupport::StoredFile file = LampFile();
    Open(file.file);
    struct Case {
        const char* name;
        QString json;
        const char* pre;
        const char* post;
    };
    // The file holds just one lamp of 5 W. Scope Fan finds nothing; scope Lamp with "above 10"
    // finds the lamp, but 5 > 10 fails. Without a pre-condition tree the lamp qualifies, and
    // M-POST then brings in the 50 W lamp: 50 > 10 holds, 50 > 100 does not, and post scope Fan
    // finds no new item. T-OTHER is not a measure of the file, so nothing is exchanged and there
    // is no recommended item; its post scope is empty, so that text has no class in brackets.
    const Case cases[] = {
        {"class not in the file",
         MeasureJson(QStringLiteral("M-POST"), QStringLiteral("Fan"), QString(), QString(), QString()),
         "There are no matching (Fan) items in the File.", "Measure is not pre qualified."},
        {"applicable only",
         MeasureJson(QStringLiteral("M-POST"), QStringLiteral("Lamp"), il::WattsAbove(10), QStringLiteral("Lamp"),
                     QString()),
         "Applicable Items are present in File but precondition does not match.", "Measure is not pre qualified."},
        {"post qualified",
         MeasureJson(QStringLiteral("M-POST"), QStringLiteral("Lamp"), QString(), QStringLiteral("Lamp"),
                     il::WattsAbove(10)),
         "Qualified items are present in the file.", "Measure is post qualified."},
        {"post condition fails",
         MeasureJson(QStringLiteral("M-POST"), QStringLiteral("Lamp"), QString(), QStringLiteral("Lamp"),
                     il::WattsAbove(100)),
         "Qualified items are present in the file.",
         "Recommended Items are present in File but postcondition does not match."},
        {"no new item of the class",
         MeasureJson(QStringLiteral("M-POST"), QStringLiteral("Lamp"), QString(), QStringLiteral("Fan"), QString()),
         "Qualified items are present in the file.", "There are no matching (Fan) recommended items in the File."},
        {"not the file's measure",
         MeasureJson(QStringLiteral("T-OTHER"), QStringLiteral("Lamp"), QString(), QString(), il::WattsAbove(10)),
         "Qualified items are present in the file.", "There are no matching recommended items in the File."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSubControllerMeasureInfo* popup = ShowMeasure(c.json);
        // Both labels are read straight after ShowMeasure, with no Settle in between, so the
        // results have to be worked out by the time Show returns.
        EXPECT_EQ(popup->Frame()->lblPreConditionResult->GetText(), QString::fromLatin1(c.pre));
        EXPECT_EQ(popup->Frame()->lblPostConditionResult->GetText(), QString::fromLatin1(c.post));
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        // The popup must be gone before the next case shows its own, as all cases run on the same
        // opened file.
        EXPECT_EQ(Held(), nullptr);
    }
    // Nothing of the file changed.
    EXPECT_TRUE(file.file->FileMeasures().ValueOrDefault().contains(QStringLiteral("M-POST")));
    Leave();
}

TEST_F(MeasureInfo, ShowsTheMeasuresFieldsReadOnly) {
    StartWithMappings();
    testsupport::StoredFile file = LampFile();
    Open(file.file);
    // The texts all differ from one another, so a value that lands in the wrong control is
    // noticed. The life time has a fraction, so rounding to whole years would show too.
    Measure measure;
    measure.id = QStringLiteral("T-1");
    measure.title = QStringLiteral("LED retrofit");
    measure.description = QStringLiteral("Replace T8 lamps");
    measure.preCondition = QStringLiteral("Watts above 10");
    measure.postCondition = QStringLiteral("Always");
    measure.uniqueMeasureCode = QStringLiteral("LED-1");
    measure.userRemark = QStringLiteral("Check the ballast");
    measure.measureType = QStringLiteral("Lighting");
    measure.lifeTimeInYears = 12.5;
    measure.preConditionParseTree = json::ReadJsonObjectText<Expression>(il::WattsAbove(10));
    const QString json = json::ObjectToJsonString(&measure);

    TSubControllerMeasureInfo* popup = ShowMeasure(json);
    TSubViewFrmMeasureInfo& frame = *popup->Frame();
    EXPECT_EQ(frame.edtName->GetText(), QStringLiteral("LED retrofit"));
    EXPECT_EQ(frame.memDescription->GetText(), QStringLiteral("Replace T8 lamps"));
    EXPECT_EQ(frame.edtUniqueMeasureCode->GetText(), QStringLiteral("LED-1"));
    EXPECT_EQ(frame.edtMeasureType->GetText(), QStringLiteral("Lighting"));
    EXPECT_EQ(frame.memPreCondition->GetText(), QStringLiteral("Watts above 10"));
    EXPECT_EQ(frame.memPostCondition->GetText(), QStringLiteral("Always"));
    EXPECT_EQ(frame.edtExpectedUsefulLifeYears->GetText(), QStringLiteral("12.5"));
    EXPECT_EQ(frame.memComment->GetText(), QStringLiteral("Check the ballast"));
    // This label is written from the parse tree, while memPreCondition above shows the measure's
    // free text "Watts above 10". The two are independent, and the value from the tree appears in
    // quotes.
    EXPECT_EQ(frame.lblPreConditionExpression->GetText(), QStringLiteral("Watts > \"10\""));
    // No tree reads "true"; empty scopes are all items.
    EXPECT_EQ(frame.lblPostConditionExpression->GetText(), QStringLiteral("true"));
    EXPECT_EQ(frame.lblPreConditionScope->GetText(), QStringLiteral("All Items"));
    EXPECT_EQ(frame.lblPostConditionScope->GetText(), QStringLiteral("All Items"));
    for (ui::Edit* edit : {frame.edtName, frame.edtMeasureType, frame.edtUniqueMeasureCode,
                           frame.edtExpectedUsefulLifeYears})
        EXPECT_TRUE(edit->ReadOnly()) << edit->Name().toStdString();
    for (ui::Memo* memo : {frame.memComment, frame.memDescription, frame.memPreCondition, frame.memPostCondition})
        EXPECT_TRUE(memo->ReadOnly()) << memo->Name().toStdString();
    EXPECT_FALSE(frame.layMeasureTargetArea->Visible());
    EXPECT_FALSE(frame.layMultipleMeasureScopes->Visible());
    Screenshot(QStringLiteral("MeasureInfo"));
    // Typing changes nothing.
    TypeInto(frame.edtName, QStringLiteral("Other"));
    EXPECT_EQ(frame.edtName->GetText(), QStringLiteral("LED retrofit"));
    // The grey overlay closes it like Done.
    TapOverlay(*popup);
    // Checked before Settle: the tap on the overlay has to report the close at once, while the
    // popup itself is released by the time the app has settled.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Held(), nullptr);
    Leave();
}

// Without any item a measure without scope finds nothing to apply to.
TEST_F(MeasureInfo, AFileWithoutItemsHasNoMatchingItems) {
    StartWithMappings();
    TIBF_Program* program = ChecklistProgram({});
    // LampFile would put a lamp into the Kitchen, so this test builds its own file. The area
    // exists but is given 0 items.
    testsupport::StoredFile file = files->File(QStringLiteral("Empty"))
                                       .Kind(0)
                                       .Program(program)
                                       .Stage(1)
                                       .Area(QStringLiteral("Kitchen"), 0)
                                       .Save();
    Open(file.file);
    TSubControllerMeasureInfo* popup =
        ShowMeasure(MeasureJson(QStringLiteral("T-1"), QString(), il::WattsAbove(10), QString(), QString()));
    // With nothing in scope the "no matching items" text wins over the one for a pre-condition
    // that does not match, so the limit of 10 W plays no part. The empty scope again leaves out
    // the class in brackets.
    EXPECT_EQ(popup->Frame()->lblPreConditionResult->GetText(),
              QStringLiteral("There are no matching items in the File."));
    EXPECT_EQ(popup->Frame()->lblPostConditionResult->GetText(), QStringLiteral("Measure is not pre qualified."));
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    Leave();
}

// A measure that does not read leaves the form's texts and empty fields; Done still
// closes.
TEST_F(MeasureInfo, AMeasureThatDoesNotReadShowsTheEmptyForm) {
    StartWithMappings();
    testsupport::StoredFile file = LampFile();
    Open(file.file);
    // Three ways to fail: broken syntax, well-formed JSON that is an array and not an object, and
    // no text at all.
    for (const char* json : {"{ broken", "[1,2]", ""}) {
        SCOPED_TRACE(json);
        TSubControllerMeasureInfo* popup = ShowMeasure(QString::fromLatin1(json));
        TSubViewFrmMeasureInfo& frame = *popup->Frame();
        EXPECT_EQ(frame.lblTitle->GetText(), QStringLiteral("Measure Qualification Details for ..."));
        EXPECT_EQ(frame.edtName->GetText(), QString());
        EXPECT_EQ(frame.lblPreConditionResult->GetText(), QString());
        EXPECT_EQ(frame.lblPostConditionResult->GetText(), QString());
        // Empty, not "All Items": that text belongs to a measure that was read and has an empty
        // scope, so the two situations stay apart on screen.
        EXPECT_EQ(frame.lblPreConditionScope->GetText(), QString());
        // The fields are locked whether or not the measure could be read.
        EXPECT_TRUE(frame.edtName->ReadOnly());
        Tap(frame.btnDone);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Held(), nullptr);
    }
    // One close for each of the three texts, counted over the whole test.
    EXPECT_EQ(closes, 3);
    Leave();
}

}  // namespace
