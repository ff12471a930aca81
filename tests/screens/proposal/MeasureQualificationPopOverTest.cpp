// The measure qualification details pop-over presented in the main form's pop-over layer
// as a host does (after currentMeasureJSON is set): templates read-only and never
// written, locked file measures with only the comment editable and written back on
// leaving (and at the program's end), the qualification texts, the scope texts and
// lists, the target area, and the cases that leave everything as it was.

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasureHelper.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/CalloutPanel.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TabControl.h"
#include "screens/proposal/MeasureQualificationPopOver.h"
#include "tests/screens/proposal/support/ProposalFixture.h"
#include "tests/support/MeasureBuilders.h"

#include <QWidget>

using namespace proposaltest;

namespace measureinfotest {

// A condition that never holds.
std::unique_ptr<Expression> Never() {
    // Comparing two fixed literals, "1" with "2", makes the result independent of the file's
    // items. The pop-over prints the same tree as "1" == "2", which TheQualificationTexts expects
    // in the expression label.
    return json::JsonToObject<Expression>(QStringView(QStringLiteral(
        R"({"_operator":"==","_operand1":{"_type":"literal","_literal":"1"},"_operand2":{"_type":"literal","_literal":"2"}})")));
}

// Two separate measure texts meet here: FileWithMeasures stores a short M-1 in the file, while
// MeasureText builds the fuller M-1 handed to the pop-over. The id alone links them. A test can
// therefore tell what leaving wrote back, because the stored M-1 starts with just its title and
// remark set.
class MeasureInfo : public ProposalFixture {
protected:
    // A file with a lamp in the kitchen (or no item) and the measures M-1 "LED retrofit"
    // and M-2 "Attic insulation".
    TIBF_File* FileWithMeasures(bool withItems = true) {
        std::vector<ItemSpec> items;
        // Without items the kitchen still exists as an area but holds nothing, which is what the
        // "nothing to match" case needs.
        if (withItems) items.push_back({QStringLiteral("Lamp")});
        TIBF_File* file = MakeFile(0, {{QStringLiteral("Kitchen"), items}}, {});
        TMeasures measures;
        Measure* m1 = NewMeasure(measures, QStringLiteral("M-1"));
        m1->title = QStringLiteral("LED retrofit");
        m1->userRemark = QStringLiteral("First remark");
        Measure* m2 = NewMeasure(measures, QStringLiteral("M-2"));
        m2->title = QStringLiteral("Attic insulation");
        // The measures are stored as text, so the titles and the remark have to be set before this
        // call; later changes through m1 or m2 would not reach the file.
        file->SetFileMeasures(json::ObjectToJsonString(&measures));
        app->SaveAnchor();
        return file;
    }
    // The measure shown: M-1 with texts, changed by `change`.
    QString MeasureText(const std::function<void(Measure&)>& change = {}) {
        Measure m;
        m.id = QStringLiteral("M-1");
        m.title = QStringLiteral("LED retrofit");
        m.description = QStringLiteral("Replace lamps with LED lamps.");
        m.uniqueMeasureCode = QStringLiteral("LED-01");
        m.measureType = QStringLiteral("Lighting");
        m.preCondition = QStringLiteral("Any lamp");
        m.postCondition = QStringLiteral("LED lamps");
        m.userRemark = QStringLiteral("First remark");
        m.lifeTimeInYears = 15;
        // The change runs last so that it can override any default above. The default argument is
        // an empty function, and calling that would throw, hence the test.
        if (change) change(m);
        return json::ObjectToJsonString(&m);
    }
    TPopMeasureInfo& PopOver() const { return *Frame<TPopMeasureInfo>(TViewEnum::PopMeasureInfo); }
    // The file, the measure text and the template flag are set before PresentView because the
    // pop-over takes what it shows from them. A failed ASSERT returns from this helper alone, so
    // the calling test would carry on with its next line.
    void Present(TIBF_File* file, const QString& measure, bool isTemplate) {
        app->SetCurrentFile(file);
        app->currentMeasureJSON = measure;
        app->currentMeasureJSONIsTemplate = isTemplate;
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::PopMeasureInfo));
        Drain();
        ASSERT_EQ(Current(), TViewEnum::PopMeasureInfo);
    }
    // Leaves through Ok and expects the pop-over to be gone from the front, so it suits just those
    // cases where Ok is accepted. A refused Ok has to be tapped directly.
    void Done() {
        Tap(PopOver().btnOk);
        EXPECT_TRUE(Settle());
        EXPECT_NE(Current(), TViewEnum::PopMeasureInfo);
    }
    // The file's measure by id, as stored.
    std::unique_ptr<Measure> StoredMeasure(TIBF_File* file, const QString& id) const {
        TMeasureHelper helper;
        // A file whose measures are null is read as an empty text, so the lookup works on that
        // instead of a missing value.
        helper.FromJSONString(file->FileMeasures().ValueOrDefault(QString()));
        const Measure* m = helper.GetMeasure(id);
        // The helper is local, so the measure is copied by a round trip through JSON and the copy
        // outlives it. The temporary string behind the view lives until the end of the full
        // expression, long enough for the parse. An id the file lacks gives null.
        return m ? json::JsonToObject<Measure>(QStringView(json::ObjectToJsonString(m))) : nullptr;
    }
    // Which of the key controls are read-only, and the comment.
    std::vector<bool> ReadOnlyStates() const {
        const TPopMeasureInfo& v = PopOver();
        // The tests compare these flags by position: seven key controls first, the useful life
        // being the seventh, and the comment last. A control added or moved here changes the
        // expected vectors too.
        return {v.edtName->ReadOnly(),          v.edtMeasureType->ReadOnly(),  v.edtUniqueMeasureCode->ReadOnly(),
                v.memDescription->ReadOnly(),   v.memPreCondition->ReadOnly(), v.memPostCondition->ReadOnly(),
                v.edtExpectedUsefulLifeYears->ReadOnly(), v.memComment->ReadOnly()};
    }
    QStringList ScopeList() const {
        QStringList rows;
        for (int i = 0; i < PopOver().lbMeasureScopes->Count(); ++i)
            rows << PopOver().lbMeasureScopes->ItemByIndex(i)->GetText();
        return rows;
    }
};

// The template carries the id M-1, which the file also has, but a different title. A write on
// leaving would therefore find its measure and show up in the stored text.
TEST_F(MeasureInfo, ATemplateIsShownReadOnlyWithoutAreaAndScopeRowsAndIsNeverWritten) {
    TIBF_File* file = FileWithMeasures();
    // Taken before the pop-over opens and compared as a whole at the end, so a change to either
    // stored measure would be noticed.
    const QString stored = file->FileMeasures().ValueOrDefault(QString());
    Present(file, MeasureText([](Measure& m) { m.title = QStringLiteral("Template title"); }), true);
    TViewMain& main = *form;
    EXPECT_EQ(main.tcPopOver->ActiveTab(), main.TabOf(TViewEnum::PopMeasureInfo));
    // The box is 600 wide and 800 high, centred in a form of 768 by 1024: (768 - 600) / 2 = 84
    // from the left and (1024 - 800) / 2 = 112 from the top.
    EXPECT_EQ(app->popover->BoundsRect(), ui::RectF(84, 112, 684, 912));
    const TPopMeasureInfo& v = PopOver();
    EXPECT_EQ(v.edtName->GetText(), QStringLiteral("Template title"));
    EXPECT_EQ(v.edtUniqueMeasureCode->GetText(), QStringLiteral("LED-01"));
    EXPECT_EQ(v.edtMeasureType->GetText(), QStringLiteral("Lighting"));
    EXPECT_EQ(v.memDescription->GetText(), QStringLiteral("Replace lamps with LED lamps."));
    EXPECT_EQ(v.memPreCondition->GetText(), QStringLiteral("Any lamp"));
    EXPECT_EQ(v.memPostCondition->GetText(), QStringLiteral("LED lamps"));
    EXPECT_EQ(v.edtExpectedUsefulLifeYears->GetText(), QStringLiteral("15"));
    EXPECT_EQ(v.memComment->GetText(), QStringLiteral("First remark"));
    // The parentheses ask for eight copies of true, one for each control in ReadOnlyStates, the
    // comment included. A locked file measure differs from this in the last flag.
    EXPECT_EQ(ReadOnlyStates(), std::vector<bool>(8, true));
    EXPECT_FALSE(v.layMeasureTargetArea->Visible());
    EXPECT_FALSE(v.layMultipleMeasureScopes->Visible());
    // Empty scopes read "All Items"; no trees read "true"; a lamp is there to qualify.
    EXPECT_EQ(v.lblPreConditionScope->GetText(), QStringLiteral("All Items"));
    EXPECT_EQ(v.lblPostConditionScope->GetText(), QStringLiteral("All Items"));
    EXPECT_EQ(v.lblPreConditionExpression->GetText(), QStringLiteral("true"));
    EXPECT_EQ(v.lblPostConditionExpression->GetText(), QStringLiteral("true"));
    EXPECT_EQ(v.lblPreConditionResult->GetText(), QStringLiteral("Qualified items are present in the file."));
    EXPECT_EQ(v.lblPostConditionResult->GetText(), QStringLiteral("Measure is post qualified."));
    Screenshot(QStringLiteral("popover_measure_qualification_template"));
    Done();
    EXPECT_EQ(file->FileMeasures().ValueOrDefault(QString()), stored);
}

TEST_F(MeasureInfo, ALockedFileMeasureLetsOnlyTheCommentBeEditedAndSavesIt) {
    TIBF_File* file = FileWithMeasures();
    Present(file, MeasureText([](Measure& m) { m.lockMeasureKeyAspects = true; }), false);
    // Seven locked key controls, then the comment, which stays open for editing.
    EXPECT_EQ(ReadOnlyStates(), std::vector<bool>({true, true, true, true, true, true, true, false}));
    TypeInto(PopOver().memComment, QStringLiteral("Check the ballast first"));
    // Typed after the comment and before leaving, so that if the field took the text, the stored
    // title would read "Renamed" below.
    TypeInto(PopOver().edtName, QStringLiteral("Renamed"));  // read-only: nothing changes
    Done();
    const std::unique_ptr<Measure> m = StoredMeasure(file, QStringLiteral("M-1"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->userRemark, QStringLiteral("Check the ballast first"));
    // The other texts are those shown, written back with it.
    EXPECT_EQ(m->title, QStringLiteral("LED retrofit"));
    // FileWithMeasures sets no description on M-1, so this text can come just from what the
    // pop-over showed. Together with the life of 0 below, where 15 was shown, it tells that
    // leaving copies chosen fields into the stored measure and does not replace it whole.
    EXPECT_EQ(m->description, QStringLiteral("Replace lamps with LED lamps."));
    EXPECT_EQ(m->uniqueMeasureCode, QStringLiteral("LED-01"));
    EXPECT_TRUE(app->IsFileModified(file));
    // The useful life shown is not written back.
    EXPECT_EQ(m->lifeTimeInYears, 0);
    // Writing M-1 back stores the file's measure list again, so its neighbour has to come through
    // unchanged.
    EXPECT_EQ(StoredMeasure(file, QStringLiteral("M-2"))->title, QStringLiteral("Attic insulation"));

    // Unlocked, every text is editable and written.
    Present(file, MeasureText(), false);
    EXPECT_EQ(ReadOnlyStates(), std::vector<bool>(8, false));
    // The same field that ignored typing while locked now takes it, which shows that the lock and
    // not the control made the difference.
    TypeInto(PopOver().edtName, QStringLiteral("LED retrofit, hall"));
    Done();
    EXPECT_EQ(StoredMeasure(file, QStringLiteral("M-1"))->title, QStringLiteral("LED retrofit, hall"));
}

// The postcondition text depends on the precondition: while the latter fails, the former reads
// "Measure is not pre qualified." whatever its own tree says. The precondition text in turn
// separates no item at all, no item in the scope, and items present with a false condition.
TEST_F(MeasureInfo, TheQualificationTexts) {
    struct Case {
        const char* name;
        bool withItems;
        bool never;  // a precondition that never holds
        const char* preScope;
        bool postNever;  // a postcondition that never holds
        const char* postScope;
        const char* pre;
        const char* post;
    };
    // The file's one item is a lamp, which counts under the scope "Lighting" but not under "Fans",
    // and an empty scope admits it too. So "Fans" with a condition gives the text naming the
    // scope, while the same condition with an empty scope finds the lamp and reports that the
    // precondition does not match.
    const Case cases[] = {
        {"nothing to match", false, true, "", false, "", "There are no matching items in the File.",
         "Measure is not pre qualified."},
        {"no item of the scope", true, true, "Fans", false, "", "There are no matching (Fans) items in the File.",
         "Measure is not pre qualified."},
        {"items, condition false", true, true, "", false, "",
         "Applicable Items are present in File but precondition does not match.", "Measure is not pre qualified."},
        {"qualified", true, false, "Lighting", false, "", "Qualified items are present in the file.",
         "Measure is post qualified."},
        {"no recommended item", true, false, "", true, "", "Qualified items are present in the file.",
         "There are no matching recommended items in the File."},
        {"no recommended item of the scope", true, false, "", true, "Fans", "Qualified items are present in the file.",
         "There are no matching (Fans) recommended items in the File."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIBF_File* file = FileWithMeasures(c.withItems);
        Present(file, MeasureText([&](Measure& m) {
                    // When the flag is false the tree stays unset, which the pop-over shows and
                    // treats as true.
                    if (c.never) m.preConditionParseTree = Never();
                    if (c.postNever) m.postConditionParseTree = Never();
                    m.preConditionScope = QString::fromLatin1(c.preScope);
                    m.postConditionScope = QString::fromLatin1(c.postScope);
                }),
                true);
        EXPECT_EQ(PopOver().lblPreConditionResult->GetText(), QString::fromLatin1(c.pre));
        EXPECT_EQ(PopOver().lblPostConditionResult->GetText(), QString::fromLatin1(c.post));
        EXPECT_EQ(PopOver().lblPreConditionExpression->GetText(),
                  c.never ? QStringLiteral("\"1\" == \"2\"") : QStringLiteral("true"));
        // The first character decides: an empty scope begins with the terminating zero and reads
        // "All Items", while "Fans" is expected as it stands.
        EXPECT_EQ(PopOver().lblPreConditionScope->GetText(),
                  *c.preScope ? QString::fromLatin1(c.preScope) : QStringLiteral("All Items"));
        Done();
    }
}

// The first presentation turns on both optional rows, the scope list and the target area; the
// second uses a plain measure on the same pop-over and expects both to be hidden again, so
// visibility must not carry over.
TEST_F(MeasureInfo, ScopesFromSeveralMeasuresAndTheTargetArea) {
    TIBF_File* file = FileWithMeasures();
    // The area's id is read from the file, since the measure refers to the kitchen by that id as
    // text and the combo box must find it to select index 0.
    const QString kitchen = (*file->Areas())[0]->CompareID().Value().ToString();
    Present(file, MeasureText([&](Measure& m) {
                // The handling object has to be created before its flags are set, as the measure
                // holds it by pointer.
                m.scopeHandling = std::make_unique<MeasureScopeHandling>();
                m.scopeHandling->allowExistingItems = true;
                m.scopeHandling->allowItemsFromMultipleMeasures = true;
                m.scopeMeasureIDs.Add(QStringLiteral("M-2"));
                // No measure of the file has this id. Existing items plus two ids could give three
                // rows, but the list below has two: M-2 appears by its title and this one is left
                // out.
                m.scopeMeasureIDs.Add(QStringLiteral("M-GONE"));
                m.isSingleAreaMeasure = true;
                m.singleAreaID = kitchen;
            }),
            false);
    // This reference is used again after the pop-over was left and presented anew, so the test
    // relies on the frame being kept between presentations.
    const TPopMeasureInfo& v = PopOver();
    EXPECT_TRUE(v.layMultipleMeasureScopes->Visible());
    EXPECT_EQ(ScopeList(), QStringList({"Existing Items", "Attic insulation"}));
    EXPECT_TRUE(v.layMeasureTargetArea->Visible());
    EXPECT_EQ(v.cbMeasureTargetArea->Items().Count(), 1);
    EXPECT_EQ(v.cbMeasureTargetArea->ItemIndex(), 0);
    EXPECT_EQ(v.cbMeasureTargetArea->Items().Strings(0), QStringLiteral("Kitchen"));
    Screenshot(QStringLiteral("popover_measure_qualification"));
    // The rows below, scrolled to as a user does.
    ui::VertScrollBox& content = *PopOver().sbContent;
    content.SetViewportPosition(content.MaxViewportPosition());
    Screenshot(QStringLiteral("popover_measure_qualification_results"));
    Done();

    // Without several measures the list is hidden; a measure of no single area hides the area.
    Present(file, MeasureText(), false);
    EXPECT_FALSE(v.layMultipleMeasureScopes->Visible());
    EXPECT_FALSE(v.layMeasureTargetArea->Visible());
    Done();
}

// With an empty or null text the pop-over keeps the controls and the measure id of the
// presentation before, so each such case needs a real measure shown first.
TEST_F(MeasureInfo, EmptyOrNullMeasureTextChangesNothingAMeasureGoneFromTheFileIsNotWritten) {
    TIBF_File* file = FileWithMeasures();
    Present(file, MeasureText(), false);
    // This comment differs from the one in MeasureText, so finding it again below shows that the
    // controls were left alone and not filled afresh from the default text.
    TypeInto(PopOver().memComment, QStringLiteral("Kept"));
    Done();
    for (const char* text : {"", "null"}) {
        SCOPED_TRACE(text);
        Present(file, QString::fromLatin1(text), false);
        EXPECT_EQ(PopOver().edtName->GetText(), QStringLiteral("LED retrofit"));
        EXPECT_EQ(PopOver().memComment->GetText(), QStringLiteral("Kept"));
        EXPECT_EQ(PopOver().PopOverController().measureID, QStringLiteral("M-1"));
        Done();
    }
    // The measure leaves the file while shown: leaving writes nothing.
    Present(file, MeasureText(), false);
    // Replaces the file's list with one holding just M-2 while the pop-over still shows M-1, so
    // that leaving finds no measure with its id.
    TMeasures others;
    NewMeasure(others, QStringLiteral("M-2"))->title = QStringLiteral("Attic insulation");
    const QString withoutIt = json::ObjectToJsonString(&others);
    file->SetFileMeasures(withoutIt);
    // Gives leaving something to write; without an edit, an unchanged file would prove less.
    TypeInto(PopOver().memComment, QStringLiteral("Lost"));
    Done();
    // The exact text is compared, so M-1 must be neither added back nor the list altered in any
    // other way.
    EXPECT_EQ(file->FileMeasures().ValueOrDefault(QString()), withoutIt);
}

// A useful life written with a comma stays in its field and Ok refuses it by the
// field's name: the pop-over stays and nothing is written. Written with a point, Ok
// leaves and writes the texts (the life itself is not written back).
TEST_F(MeasureInfo, AUsefulLifeWrittenWithACommaIsRefusedByName) {
    TIBF_File* file = FileWithMeasures();
    const struct {
        const char* typed;
        const char* refusal;  // null: taken
    } cases[] = {
        {"17,5", "Expected Useful Life (yrs): \"17,5\" is not a number; decimals are written with a point (17.5)"},
        {"1,612.50",
         "Expected Useful Life (yrs): \"1,612.50\" is not a number; decimals are written with a point (1612.50)"},
        {"17.5", nullptr},
    };
    // The suggested spelling depends on the text: in "17,5" the comma stands for the decimal point
    // and becomes one, while "1,612.50" already has a point, so its comma is dropped. The accepted
    // case comes last because it stores the title "Renamed", and a refused case after it would
    // then fail its check for "LED retrofit".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Present(file, MeasureText(), false);
        // Messages gather over the cases, so the count before typing marks where this case's own
        // messages begin.
        const qsizetype shown = dialogs.Texts().size();
        // A valid change made beside the bad number: a refused Ok must hold back this title as
        // well, not just the life.
        TypeInto(PopOver().edtName, QStringLiteral("Renamed"));
        TypeInto(PopOver().edtExpectedUsefulLifeYears, QString::fromLatin1(c.typed));
        EXPECT_EQ(PopOver().edtExpectedUsefulLifeYears->GetText(), QString::fromLatin1(c.typed));
        if (c.refusal) {
            // Tapped directly because Done expects the pop-over to close.
            Tap(PopOver().btnOk);
            EXPECT_TRUE(Settle());
            EXPECT_EQ(Current(), TViewEnum::PopMeasureInfo);
            EXPECT_EQ(dialogs.Texts().mid(shown), QStringList{QString::fromLatin1(c.refusal)});
            EXPECT_EQ(StoredMeasure(file, QStringLiteral("M-1"))->title, QStringLiteral("LED retrofit"));
            // A readable number lets Ok through again, and the old title is put back so that Done
            // writes "LED retrofit" and the next case starts from the same stored text.
            TypeInto(PopOver().edtExpectedUsefulLifeYears, QStringLiteral("15"));
            TypeInto(PopOver().edtName, QStringLiteral("LED retrofit"));
        }
        Done();
        EXPECT_EQ(StoredMeasure(file, QStringLiteral("M-1"))->title,
                  c.refusal ? QStringLiteral("LED retrofit") : QStringLiteral("Renamed"));
    }
}

// The program ends (its window closed) with the pop-over in front: the texts typed are
// written back as leaving writes them, and saved. Read through a second store manager
// after the next start.
TEST_F(MeasureInfo, AtTheProgramsEndTheTextsAreWrittenBack) {
    TIBF_File* file = FileWithMeasures();
    // The id is copied so that the file can be looked up after the restart without going through
    // the old pointer.
    const rtl::TGUID fileID = file->ID;
    Present(file, MeasureText(), false);
    TypeInto(PopOver().memComment, QStringLiteral("Kept at the end"));
    // Closes the window without tapping Ok. The pop-over is still in front afterwards, so the
    // write-back cannot have come from leaving it.
    host->Widget()->close();
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Current(), TViewEnum::PopMeasureInfo);
    Restart();
    Start();
    // A manager with its own connection to the same database file reads what was saved there, not
    // entities the running program has already loaded.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_File* stored = store.Find<TIBF_File>(fileID);
    ASSERT_NE(stored, nullptr);
    TMeasureHelper helper;
    helper.FromJSONString(stored->FileMeasures().ValueOrDefault(QString()));
    const Measure* m = helper.GetMeasure(QStringLiteral("M-1"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->userRemark, QStringLiteral("Kept at the end"));
    // This text was shown but not typed, and FileWithMeasures did not store it, so the end of the
    // program writes the shown texts and not merely the edited one.
    EXPECT_EQ(m->description, QStringLiteral("Replace lamps with LED lamps."));
}

}  // namespace measureinfotest
