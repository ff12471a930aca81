// The recommended info pop-up over the item list screen, driven through the window:
// a generic item's editors unfolded and typed into, a note written, and Done handing
// back the edited item, the notes and the hash change, with the item's costs in the
// transformation's action; which changes count for the hash; the lock rule with its
// explanations (and the group headers still usable when locked); groups that start
// collapsed; flattened notes; a recommendation without a readable item; the item
// list's presenter, and a Present that fails leaving nothing on the screen.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/LocalNotesStore.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "model/ContentHash.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/Expander.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemNotes.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/PopupFixture.h"
#include "tests/support/FakeItemHooks.h"

namespace il = itemlisttest;

namespace {

// The double prime, U+2033, which takes the place of a straight double quote in note texts: a
// typed "gap" in quotes is expected back between two of these.
const QString kRecInfoDoublePrime = QString(QChar(0x2033));

// What LampText builds the recommended item from. The tests fill it by position, as in {name,
// generic, class, withCosts}, so a new field belongs at the end.
struct LampSpec {
    QString name;
    // Becomes the item's MustBeChanged flag, which makes the item editable and decides the
    // explanation shown above it.
    bool generic = true;
    QString classIdentifier = QStringLiteral("Lamp");
    // When false the three cost slots are not written at all, which is different from costs of
    // zero.
    bool withCosts = true;
};

// Fixture with one stored file: an existing lamp with the hash H-OLD and a measure M-1 that
// exchanges it in two transformations, T-1 and T-RO. ShowInfo opens the pop-up directly with a
// request made by hand, OpenFromAllItems goes through the item list. What the pop-up hands back is
// kept in result for the checks after it has closed.
class RecommendedInfo : public il::PopupFixture {
protected:
    void SetUp() override {
        il::PopupFixture::SetUp();
        StartSignedIn();
        // The hooks go in before a pop-up can open, so that no open or close call is missed.
        app->SetItemHooks(&hooks);
        // The lamp class must be in the mapping tables before a pop-up shows a lamp, since the
        // groups and editors are generated from them.
        MapLampClass(QStringLiteral("double"));
        made = files->File(QStringLiteral("Recommend")).Kind(0).Stage(1).Area(QStringLiteral("Kitchen"), 1).Save();
        existing = made.items[0];
        // H-OLD is the hash both transformations name as the item to be exchanged, so the two must
        // stay the same text.
        il::SetItem(existing, QStringLiteral("Old lamp"), QStringLiteral("H-OLD"));
        existing->SetClassIdentifier(QStringLiteral("Lamp"));
        const QString area = il::AreaID(made.areas[0]);
        il::EditMeasures(made.file, [&](TMeasures& measures, Proposals&) {
            Measure* measure = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            WithActionCosts(il::Exchange(*measure, QStringLiteral("T-1"), QStringLiteral("H-OLD"),
                                         LampText({QStringLiteral("Spare")}), {{area}}));
            // T-RO is T-1 again but for the last flag of its target, which makes the target
            // read-only. The lock test relies on that being the one difference.
            WithActionCosts(il::Exchange(*measure, QStringLiteral("T-RO"), QStringLiteral("H-OLD"),
                                         LampText({QStringLiteral("Spare")}), {{area, 1, false, true}}));
        });
        il::Store(*app);
        Open(made.file);
        // The engine reads the measures out of the file, so this has to follow EditMeasures. The
        // requests and the Action helper use this engine.
        ASSERT_TRUE(engine.SetFile(made.file));
    }
    void TearDown() override {
        // The mapping tables are the process's: empty for the next test.
        if (app && app->Database()) {
            // The library rows go first; the two Initialize calls then read an empty library,
            // which is what empties the tables.
            app->Database()->ClearLibrary();
            ValueListClassMappings().Initialize(*app->ObjectManager());
            AreaItemClassMappings().Initialize(*app->ObjectManager());
        }
        // The base class tears down while the hooks are still installed, so a screen closed there
        // can still call them. They must be taken out afterwards, because the hooks are a member
        // of this class and are destroyed before the members of the base class.
        il::PopupFixture::TearDown();
        if (app) app->SetItemHooks(nullptr);
    }

    // The class: Name and Watts in General, the three costs in Financial; `costType`
    // the data type of the cost lines.
    void MapLampClass(const QString& costType, const QString& classIdentifier = QStringLiteral("Lamp")) {
        // Adds one class to the mapping library and reloads the tables. It can be called again for
        // a second class, as the test of the failed Present does, and the first one stays in the
        // library.
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Lighting ") + classIdentifier);
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(classIdentifier);
        // An empty group name puts the property under the header General. The data type decides
        // which editor is made, so a type without an editor in costType makes the whole class fail
        // to show.
        const struct {
            const char* name;
            const char* column;
            QString dataType;
            const char* group;
        } rows[] = {
            {"Name", "Name", QStringLiteral("string"), ""},
            {"Watts", "F1", QStringLiteral("double"), ""},
            {"Labor Cost", "LaborCost", costType, "Financial"},
            {"Material Cost", "MaterialCost", costType, "Financial"},
            {"Other Costs", "MaintenanceCostPerYear", costType, "Financial"},
        };
        for (const auto& row : rows) {
            auto* property = new TIBF_MappingProperty();
            property->SetName(QString::fromLatin1(row.name));
            property->SetColumnName(QString::fromLatin1(row.column));
            property->SetDataType(row.dataType);
            property->SetDisplayGroup(QString::fromLatin1(row.group));
            mapping->Properties()->Add(property);
        }
        module->ClassMappings()->Add(mapping);
        // The module is saved before the reload because both tables are filled from the object
        // manager; in the other order the new class would be unknown to them.
        app->ObjectManager()->Save(module);
        ValueListClassMappings().Initialize(*app->ObjectManager());
        AreaItemClassMappings().Initialize(*app->ObjectManager());
    }

    // The lamp costs 20 material, 5 labour and 1.5 other costs a year (no costs at
    // all without `withCosts`).
    static QString LampText(const LampSpec& spec) {
        // The item lives only long enough to be turned into text and belongs to no file. It gets
        // no content hash, so the pop-up has to compute one when it shows the item.
        TIBF_AreaItem item;
        item.SetName(spec.name);
        item.SetClassIdentifier(spec.classIdentifier);
        item.SetMustBeChanged(spec.generic);
        // F1 is the column that MapLampClass names Watts.
        item.SetF1(40.0);
        if (spec.withCosts) {
            item.SetLaborCost(5.0);
            item.SetMaterialCost(20.0);
            item.SetMaintenanceCostPerYear(1.5);
        }
        return SerializeAreaItemToBase64(&item);
    }
    // The measure's own unit costs, which differ from the item's: 99 item, 7
    // installation, 3 maintenance.
    static TransformationV1* WithActionCosts(TransformationV1* transformation) {
        // Changes the transformation it is given and returns the same pointer, so it can be
        // wrapped around the call that makes one. Material cost belongs to the item cost, labour
        // to installation and other costs to maintenance. As 99, 7 and 3 differ from the item's
        // 20, 5 and 1.5, a check can tell which side a value came from.
        transformation->actionV1->unitItemCost = 99;
        transformation->actionV1->unitInstallationCost = 7;
        transformation->actionV1->unitMaintenanceItemCost = 3;
        return transformation;
    }

    // The pop-up for a lamp of T-1 (unless `fill` changes the request).
    TSubControllerRecommendedInfo* ShowInfo(const LampSpec& spec,
                                            const std::function<void(TSubControllerRecommendedInfoDTO&)>& fill = {}) {
        auto created = std::make_unique<TSubControllerRecommendedInfo>();
        // The reference stays good after the controller is moved into Show, because only the
        // owning pointer moves.
        TSubControllerRecommendedInfoDTO& dto = created->dto;
        dto.jsonString = LampText(spec);
        dto.measureEngine = &engine;
        dto.measureID = QStringLiteral("M-1");
        dto.tranformationID = QStringLiteral("T-1");
        dto.existingItem = existing;
        // Runs after the defaults and right before the pop-up is shown, so a test can replace any
        // part of the request or reset state that opening must not touch.
        if (fill) fill(dto);
        // Calls of an earlier pop-up are dropped, so calls[0] is the first call of this one.
        hooks.calls.clear();
        // The answer is copied while the pop-up is closing, since the opener releases it
        // afterwards. After Done the tests must read result and no longer popup.
        popup = Show(std::move(created),
                     std::function<void(TSubControllerRecommendedInfo&)>(
                         [this](TSubControllerRecommendedInfo& closing) { result = closing.dto; }));
        return popup;
    }
    // Draining and settling let the queued work of closing finish before the test looks at the
    // result.
    void TapDone() {
        Tap(popup->Frame()->btnDone);
        Drain();
        EXPECT_TRUE(Settle());
    }
    // Looks at the direct children of the generated content and keeps their order; children that
    // are not groups are passed over.
    std::vector<TKelvaneExpander*> Groups() const {
        std::vector<TKelvaneExpander*> groups;
        for (ui::Control* child : popup->Frame()->layoutGeneratedContent->Controls())
            if (auto* group = dynamic_cast<TKelvaneExpander*>(child)) groups.push_back(group);
        return groups;
    }
    // Finds a group by its header text, or returns null when no group has it.
    TKelvaneExpander* Group(const QString& name) const {
        for (TKelvaneExpander* group : Groups())
            if (group->GetText() == name) return group;
        return nullptr;
    }
    // Asks the generator's own table of editors, so it finds a property whatever group it is in.
    // Null means the property has no editor or one that is not a plain edit field.
    ui::Edit* EditorOf(const QString& property) const {
        TBOEditorAdpaterItem* item = popup->GeneratedViewController()
                                         ->LayoutGenerator()
                                         .GetBOEditorAdapter()
                                         ->FindByPropertyName(property);
        return item ? dynamic_cast<ui::Edit*>(item->editor) : nullptr;
    }
    // Unfolds the group by a tap on its header and types into the property's editor.
    void TypeIntoProperty(const QString& group, const QString& property, const QString& text) {
        // A failed ASSERT leaves this helper, not the test that called it; the test goes on with
        // its own checks.
        TKelvaneExpander* expander = Group(group);
        ASSERT_NE(expander, nullptr) << group.toStdString();
        // A tap on the header also folds an open group, so it is given only to a collapsed one.
        // This lets a test type twice into the same group.
        if (!expander->IsExpanded()) Tap(expander);
        ASSERT_TRUE(expander->IsExpanded());
        ui::Edit* editor = EditorOf(property);
        ASSERT_NE(editor, nullptr) << property.toStdString();
        TypeInto(editor, text);
        Key(Qt::Key_Return);
        EXPECT_TRUE(Settle());
    }
    // Reads the item from the returned text, so it shows what the caller of the pop-up receives.
    // Null when that text holds no item.
    std::unique_ptr<TIBF_AreaItem> ReturnedItem() const {
        return TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(result.jsonString);
    }
    // The action as the engine holds it now, including what a pop-up wrote into it. The
    // transformation must exist under M-1, because the pointer is followed without a check.
    const TransformationActionV1& Action(const QString& id = QStringLiteral("T-1")) const {
        return *engine.GetTransformation(QStringLiteral("M-1"), id)->actionV1;
    }
    // The texts are copied out, because the notes themselves are gone when this returns.
    QStringList NoteTexts(const QString& notesText) const {
        QStringList texts;
        const std::unique_ptr<JSONNotes> notes = JSONNotes::FromJSONString(notesText);
        for (const JSONNote* note : notes->Notes) texts << note->text;
        return texts;
    }
    QStringList HookNames() const { return hooks.CallNames(); }

    // A file of its own under `program` whose recommendation T-1 (measure costs as
    // WithActionCosts gives them) carries `text` for Kitchen, its first target
    // read-only when asked; stored as a synchronisation leaves it.
    testsupport::StoredFile MakeSettledFile(TIBF_Program* program, const QString& text, bool readOnlyTarget);
    // The item's text as the file holds it.
    static QString StoredText(TIBF_File* file);
    // Opens the item list on `file` with the all-items tab listing recommendations and
    // taps "Recommended Info" in the row menu of `rowText`; `popup` is what opened.
    void OpenFromAllItems(TIBF_File* file, const QString& rowText);

    FakeItemHooks hooks;
    testsupport::StoredFile made;
    // The lamp in made.file that the measure exchanges; it belongs to the file.
    TIBF_AreaItem* existing = nullptr;
    TMeasuresEngine engine;
    // Usable only while the pop-up is on the screen or being closed. Each opening sets it anew.
    TSubControllerRecommendedInfo* popup = nullptr;
    TSubControllerRecommendedInfoDTO result;
};

// The full round trip of an editable item: what is shown, what the open hook is told, two typed
// properties in different groups, an added note, and what comes back after Done.
TEST_F(RecommendedInfo, AGenericItemIsEditedAndGoesBackWithItsNotesCostsAndHashChange) {
    JSONNotes stored;
    stored.AddNote(QStringLiteral("Existing remark"));
    ShowInfo({QStringLiteral("Generic lamp")}, [&](TSubControllerRecommendedInfoDTO& dto) {
        dto.note = stored.ToJSONString();
    });
    TSubViewFrmRecommendedInfo& frame = *popup->Frame();
    EXPECT_EQ(frame.lblTitle->GetText(), QStringLiteral("Recommended Info for\r\nGeneric lamp"));
    EXPECT_EQ(frame.lblExplanation->GetText(),
              QStringLiteral("This is a generic item and MUST be changed. It also must have a unique name."));
    EXPECT_EQ(frame.lblExplanation->TextSettings().fontColor, 0xFFCC0000);
    EXPECT_TRUE(popup->EditorsEnabled());
    // The layout generator has to be told about the rectangle of the notes.
    EXPECT_EQ(popup->GeneratedViewController()->LayoutGenerator().Strategy().notesRect, frame.layNotes->rectNote);
    // Every group starts collapsed.
    ASSERT_EQ(Groups().size(), 2u);
    for (TKelvaneExpander* group : Groups()) EXPECT_FALSE(group->IsExpanded()) << group->GetText().toStdString();
    // The open hook ran for the shown item with the recommendation's context.
    ASSERT_EQ(HookNames(), QStringList{FakeItemHooks::Name(FakeItemHooks::THook::ItemInfoOpen)});
    EXPECT_EQ(hooks.calls[0].existingItem, existing);
    EXPECT_EQ(hooks.calls[0].transformation, engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1")));
    EXPECT_EQ(hooks.calls[0].measureID, QStringLiteral("M-1"));
    // The request named no area, so the hook gets none.
    EXPECT_EQ(hooks.calls[0].area, nullptr);

    TypeIntoProperty(QStringLiteral("General"), QStringLiteral("Name"), QStringLiteral("LED panel 2x4"));
    // The labour cost goes from 5 to 12.5. On its own it would not set isHashChanged below, as
    // costs are not part of the hash.
    TypeIntoProperty(QStringLiteral("Financial"), QStringLiteral("Labor Cost"), QStringLiteral("12.5"));
    Tap(frame.layNotes->btnAddNote);
    TNoteDialog& dialog = popup->NotesSection()->Dialog();
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_EQ(dialog.lblDialogTitle->GetText(), QStringLiteral("New Measure Note"));
    // The straight quotes are typed on purpose: they must come back as double primes.
    TypeInto(dialog.FDialogMemo, QStringLiteral("Seal the \"gap\""));
    Tap(dialog.btnDialogDone);
    Drain();
    // The stored remark and the new note.
    EXPECT_EQ(frame.layNotes->sgItemNotes->RowCount(), 2);
    Screenshot(QStringLiteral("RecommendedInfo"));

    TapDone();
    EXPECT_EQ(closes, 1);
    const std::unique_ptr<TIBF_AreaItem> item = ReturnedItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), QStringLiteral("LED panel 2x4"));
    EXPECT_EQ(item->LaborCost().ValueOrDefault(0), 12.5);
    EXPECT_TRUE(result.isHashChanged);
    EXPECT_EQ(NoteTexts(result.note),
              QStringList({"Existing remark", "Seal the " + kRecInfoDoublePrime + "gap" + kRecInfoDoublePrime}));
    // The cost the user changed went into the transformation's action; the others
    // stay as the measure has them.
    EXPECT_EQ(Action().unitInstallationCost, 12.5);
    // The item itself says 20 for material and 1.5 for other costs, yet the action keeps 99 and 3,
    // since neither cost was changed in the pop-up.
    EXPECT_EQ(Action().unitItemCost, 99.0);
    EXPECT_EQ(Action().unitMaintenanceItemCost, 3.0);
    EXPECT_EQ(HookNames().last(), FakeItemHooks::Name(FakeItemHooks::THook::ItemInfoClose));
    EXPECT_EQ(Held(), nullptr);  // released by the opener
}

// Tells three results of a pop-up apart: the file's changed mark, the returned text and the hash.
// A cost changes the first two but not the hash, the watts change all three, and a mere look
// changes none.
TEST_F(RecommendedInfo, OnlyAHashRelevantChangeSetsIsHashChanged) {
    const struct {
        const char* what;
        const char* group;
        const char* property;
        const char* text;
        bool hashChanged;
        // The labour cost expected in the action. The cases share one engine, so values carry
        // over: 7 from the measure, 8 once typed, and still 8 in the third case, where the item
        // comes with 5 again but its labour cost is left alone.
        double labor;
    } cases[] = {
        {"nothing", "", "", "", false, 7.0},
        {"a cost", "Financial", "Labor Cost", "8", false, 8.0},
        {"the watts", "General", "Watts", "18", true, 8.0},
    };
    TKOFileState* state = GetFileState(made.file);
    ASSERT_NE(state, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The item comes without a content hash: showing it rehashes it, which is no
        // change to the file.
        const QString text = LampText({QStringLiteral("Generic lamp")});
        // The changed mark is cleared as the last step before the pop-up is shown, so a mark set
        // by opening it would be noticed.
        ShowInfo({QStringLiteral("Generic lamp")},
                 [&](TSubControllerRecommendedInfoDTO&) { state->SetIsModified(false); });
        if (*c.property)
            TypeIntoProperty(QString::fromLatin1(c.group), QString::fromLatin1(c.property), QString::fromLatin1(c.text));
        TapDone();
        EXPECT_EQ(state->IsModified().ValueOrDefault(false), *c.property != 0);
        // A look hands the item back as it came.
        EXPECT_EQ(result.jsonString == text, *c.property == 0);
        // Typing 8 as the labour cost marks the file as changed but leaves the hash; typing 18
        // watts over 40 changes both.
        EXPECT_EQ(result.isHashChanged, c.hashChanged);
        EXPECT_EQ(Action().unitInstallationCost, c.labor);
        EXPECT_EQ(Action().unitItemCost, 99.0);
    }
}

// The editors take input when the item is generic, the file is not done and the first target is
// not read-only. Without an engine, or with a transformation the engine does not know, no target
// can be looked up and a generic item stays editable. The explanation follows another rule: it
// depends on the generic flag and the area name switch, so a locked generic item still shows the
// text about having to be changed.
TEST_F(RecommendedInfo, TheLockRuleDecidesWhetherTheEditorsTakeInput) {
    const struct {
        const char* what;
        bool generic;
        bool fileDone;
        const char* transformation;
        bool withEngine;
        bool areaNameSwitch;
        bool enabled;
        const char* explanation;
    } cases[] = {
        {"generic", true, false, "T-1", true, false, true,
         "This is a generic item and MUST be changed. It also must have a unique name."},
        {"generic, area name switch set", true, false, "T-1", true, true, true, ""},
        {"specific", false, false, "T-1", true, false, false, "This Item is specific and cannot be edited (read-only)"},
        {"generic, file done", true, true, "T-1", true, false, false,
         "This is a generic item and MUST be changed. It also must have a unique name."},
        {"generic, read-only first target", true, false, "T-RO", true, false, false,
         "This is a generic item and MUST be changed. It also must have a unique name."},
        {"generic, no engine", true, false, "T-RO", false, false, true,
         "This is a generic item and MUST be changed. It also must have a unique name."},
        {"generic, no such transformation", true, false, "T-GONE", true, false, true,
         "This is a generic item and MUST be changed. It also must have a unique name."},
    };
    TKOFileState* state = GetFileState(made.file);
    ASSERT_NE(state, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is marked before the pop-up opens and unmarked at the end of the pass, so that
        // the cases after it start with an open file again.
        if (c.fileDone) MarkFileAsDone(made.file);
        // Set in each pass, also to an empty text, so the switch of one case does not reach the
        // next. With the switch on, the explanation is empty while the editors stay enabled.
        state->SetDynamicUIConfiguration(c.areaNameSwitch ? QStringLiteral(R"({"isAddAreaNameToAreaItemNameDisabled":true})")
                                                          : QString());
        ShowInfo({QStringLiteral("Lamp kit"), c.generic}, [&](TSubControllerRecommendedInfoDTO& dto) {
            dto.tranformationID = QString::fromLatin1(c.transformation);
            // T-RO is locked with the engine and editable without it: the read-only target is
            // known through the engine alone.
            if (!c.withEngine) dto.measureEngine = nullptr;
        });
        EXPECT_EQ(popup->EditorsEnabled(), c.enabled);
        EXPECT_EQ(popup->Frame()->lblExplanation->GetText(), QString::fromLatin1(c.explanation));
        // The text for a specific item is green, while the one for a generic item is red,
        // 0xFFCC0000, as the first test checks.
        if (!c.generic) {
            EXPECT_EQ(popup->Frame()->lblExplanation->TextSettings().fontColor, 0xFF009900);
        }
        for (TKelvaneExpander* group : Groups()) {
            EXPECT_FALSE(group->IsExpanded());
            // The lock sits on the content of a group and not on its header, which is why a locked
            // group can still be unfolded below.
            EXPECT_EQ(group->Content()->AbsoluteEnabled(), c.enabled);
        }
        // A locked item can still be unfolded and read, not changed.
        TKelvaneExpander* general = Group(QStringLiteral("General"));
        ASSERT_NE(general, nullptr);
        Tap(general);
        EXPECT_TRUE(general->IsExpanded());
        ASSERT_NE(EditorOf(QStringLiteral("Name")), nullptr);
        TypeInto(EditorOf(QStringLiteral("Name")), QStringLiteral("Changed"));
        // The shown item is read while the pop-up is open, so this sees the typed name at once.
        // Under a lock the typing has no effect and the name is still Lamp kit.
        EXPECT_EQ(popup->ShownItem()->Name(), c.enabled ? QStringLiteral("Changed") : QStringLiteral("Lamp kit"));
        // True for one case, the file that is done, so one picture of the locked state is taken.
        if (!c.enabled && c.generic && c.fileDone) Screenshot(QStringLiteral("RecommendedInfo_Locked"));
        TapOverlay(*popup);  // Done
        Drain();
        EXPECT_TRUE(Settle());
        if (c.fileDone) UnmarkFileAsDone(made.file);
    }
}

// For a flattened recommendation the pop-up lists originalNote in place of the stored notes and
// gives the stored ones back untouched. The edited item is returned as usual, but its costs stay
// out of the measure.
TEST_F(RecommendedInfo, AFlattenedRecommendationShowsItsOriginalNoteAndReturnsNoNotes) {
    ShowInfo({QStringLiteral("Generic lamp")}, [](TSubControllerRecommendedInfoDTO& dto) {
        dto.isFlattened = true;
        dto.originalNote = QStringLiteral("Was \"4\" lamps");
        // This text must come back letter for letter. It is not in the notes' JSON form, so
        // reading and writing it again would show.
        dto.note = QStringLiteral("kept as it is");
    });
    ui::StringGrid* grid = popup->Frame()->layNotes->sgItemNotes;
    ASSERT_EQ(grid->RowCount(), 1);
    // Nobody known wrote the original item's note.
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("Earlier note"));
    EXPECT_EQ(grid->Cells(1, 0), "Original Note: Was " + kRecInfoDoublePrime + "4" + kRecInfoDoublePrime + " lamps");
    TypeIntoProperty(QStringLiteral("Financial"), QStringLiteral("Labor Cost"), QStringLiteral("9"));
    TapDone();
    EXPECT_EQ(result.note, QStringLiteral("kept as it is"));
    // The item takes the typed 9 while the action keeps its 7.
    EXPECT_EQ(ReturnedItem()->LaborCost().ValueOrDefault(0), 9.0);
    // Nor are the costs written for a flattened recommendation.
    EXPECT_EQ(Action().unitInstallationCost, 7.0);
}

// A note stored as plain text is shown as one row without an author. It turns into the JSON form
// only when the notes are changed; a look alone leaves the plain text as it was.
TEST_F(RecommendedInfo, APlainTextNoteNamesNobodyAndIsWrittenBackOnlyWithTheNotesChanged) {
    const QString plain = QStringLiteral("Use the warm white tubes");
    const rtl::TDateTime modified = rtl::EncodeDateTime(2025, 6, 5, 14, 30, 0, 0);
    // Set to a fixed moment before the pop-up opens, because the earlier note gets its date from
    // the file.
    made.file->SetLastModifiedDate(modified);
    for (const bool add : {false, true}) {
        SCOPED_TRACE(add ? "a note added" : "nothing changed");
        ShowInfo({QStringLiteral("Spare")}, [&](TSubControllerRecommendedInfoDTO& dto) { dto.note = plain; });
        TSubViewFrmRecommendedInfo& frame = *popup->Frame();
        ui::StringGrid* grid = frame.layNotes->sgItemNotes;
        ASSERT_EQ(grid->RowCount(), 1);
        EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("Earlier note"));
        EXPECT_EQ(grid->Cells(1, 0), plain);
        if (add) {
            Tap(frame.layNotes->btnAddNote);
            TNoteDialog& dialog = popup->NotesSection()->Dialog();
            ASSERT_TRUE(dialog.IsOpen());
            TypeInto(dialog.FDialogMemo, QStringLiteral("Check the ballast"));
            Tap(dialog.btnDialogDone);
            Drain();
            ASSERT_EQ(grid->RowCount(), 2);
            // Compares the full name and the two characters after it, a space and a bracket; what
            // follows in the cell is left out of the check.
            EXPECT_EQ(grid->Cells(0, 1).left(app->GetUserFullname().size() + 2), app->GetUserFullname() + " (");
            Screenshot(QStringLiteral("RecommendedInfoEarlierNote"));
        }
        TapDone();
        if (!add) {
            // Still the plain text, not a list with one note in it.
            EXPECT_EQ(result.note, plain);
            continue;
        }
        // The earlier note goes back without author, dated with the file's date as the
        // pop-up found it; the new one is the user's.
        const std::unique_ptr<JSONNotes> notes = JSONNotes::FromJSONString(result.note);
        ASSERT_EQ(notes->Notes.Count(), 2) << result.note.toStdString();
        EXPECT_EQ(notes->Notes[0]->text, plain);
        EXPECT_EQ(notes->Notes[0]->userID, QString());
        EXPECT_EQ(notes->Notes[0]->userName, QString());
        // The date given to the file above, not the time at which the second note was written.
        EXPECT_EQ(notes->Notes[0]->lastChangedDateTime, modified);
        EXPECT_EQ(notes->Notes[1]->text, QStringLiteral("Check the ballast"));
        EXPECT_EQ(notes->Notes[1]->userName, app->GetUserFullname());
    }
}

// An empty text and a text that is no item are treated alike: no item, no groups, no new notes,
// and no call to the open or the close hook.
TEST_F(RecommendedInfo, WithoutAReadableItemTheFrameSaysSoAndDoneOnlyCloses) {
    for (const char* text : {"", "this is no item"}) {
        SCOPED_TRACE(text);
        ShowInfo({}, [&](TSubControllerRecommendedInfoDTO& dto) {
            dto.jsonString = QString::fromLatin1(text);
            dto.note = QStringLiteral("untouched");
        });
        EXPECT_EQ(popup->ShownItem(), nullptr);
        EXPECT_EQ(popup->Frame()->lblExplanation->GetText(),
                  QString::fromLatin1(TSubControllerRecommendedInfo::kNoItemMessage));
        EXPECT_TRUE(popup->Frame()->layoutGeneratedContent->Controls().empty());
        EXPECT_FALSE(popup->Frame()->layNotes->btnAddNote->Enabled());
        Screenshot(QStringLiteral("RecommendedInfo_NoItem"));
        TapOverlay(*popup);
        Drain();
        EXPECT_TRUE(Settle());
        // The count runs on over both passes: 1 after the empty text, whose first character is the
        // terminator, and 2 after the other.
        EXPECT_EQ(closes, text[0] ? 2 : 1);
        // The returned text is empty even when the request carried the unreadable one, so a caller
        // must expect an answer without an item.
        EXPECT_TRUE(result.jsonString.isEmpty());
        EXPECT_EQ(result.note, QStringLiteral("untouched"));
        EXPECT_FALSE(result.isHashChanged);
        // ShowInfo emptied the list before opening, so this covers opening and closing.
        EXPECT_TRUE(hooks.calls.empty());
        EXPECT_EQ(Action().unitInstallationCost, 7.0);
    }
}

// Uses the presenter the item list installs, first for a lamp that can be shown and then for a
// class that cannot. The second call must leave neither a control on the screen nor a held pop-up,
// and must not call the close handler.
TEST_F(RecommendedInfo, TheItemListOpensItAndAFailedPresentLeavesNothingBehind) {
    ASSERT_TRUE(Controller().recommendedInfoPresenter);
    TSubControllerRecommendedInfoDTO request;
    request.jsonString = LampText({QStringLiteral("Generic lamp")});
    request.measureEngine = &engine;
    request.measureID = QStringLiteral("M-1");
    request.tranformationID = QStringLiteral("T-1");
    request.existingItem = existing;
    int closed = 0;
    Controller().recommendedInfoPresenter(request, [&](const TSubControllerRecommendedInfoDTO& answer) {
        ++closed;
        result = answer;
    });
    // The presenter returns nothing, so the pop-up is taken from what the screen holds.
    popup = dynamic_cast<TSubControllerRecommendedInfo*>(Held());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Background()->Parent(), &Screen());
    TapOverlay(*popup);
    Drain();
    EXPECT_TRUE(Settle());
    EXPECT_EQ(closed, 1);
    // Done without an edit still hands the item back.
    EXPECT_FALSE(result.jsonString.isEmpty());
    EXPECT_EQ(Held(), nullptr);

    // A class whose editors cannot be made: the error is shown, nothing stays on the screen.
    MapLampClass(QStringLiteral("Blob"), QStringLiteral("Broken lamp"));
    // The third value selects the class just mapped, whose cost lines have a data type no editor
    // exists for.
    request.jsonString = LampText({QStringLiteral("Broken"), true, QStringLiteral("Broken lamp")});
    const size_t childrenBefore = Screen().Controls().size();
    Controller().recommendedInfoPresenter(request, [&](const TSubControllerRecommendedInfoDTO&) { ++closed; });
    // Checked before the queue is drained: the failed pop-up must be off the screen as soon as the
    // presenter returns.
    EXPECT_EQ(Screen().Controls().size(), childrenBefore);
    // The error dialog is on record only after the queue has been drained.
    Drain();
    ASSERT_FALSE(dialogs.Records().empty());
    EXPECT_TRUE(dialogs.Records().back().text.startsWith(QStringLiteral("Exception in CreateView: ")));
    EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Error);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Held(), nullptr);
    // Still the 1 of the first pop-up.
    EXPECT_EQ(closed, 1);
}

// ---- a look through the item list, read back from the store -------------------------------------

// Stores the file as a synchronisation leaves it: every recommendation's new item with
// its own content hash, the measures as the engine writes them, the file not marked
// changed. Opening and leaving the item list then change nothing in it.
void StoreRecommendedInfoFileSettled(TKOApplication& application, const testsupport::StoredFile& made) {
    // Each readable recommended item gets the hash of its present content. Showing it later then
    // computes the same hash, and a look has nothing to write back.
    il::EditMeasures(made.file, [](TMeasures& measures, Proposals&) {
        for (Measure* measure : measures.items)
            for (TransformationV1* t : measure->transformations) {
                if (!t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
                auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(t->actionV1->jsonObject);
                // A text that holds no item stays as it is.
                if (!item) continue;
                item->SetAreaItemHashID(GetObjectMD5Hash(*item));
                t->actionV1->jsonObject = SerializeAreaItemToBase64(item.get());
            }
    });
    // A new engine, so that it reads the measures edited above. UpdateFile then writes them in the
    // engine's own form, and a later write without a change gives the same text.
    TMeasuresEngine engine;
    engine.SetFile(made.file);
    engine.UpdateFile();
    // Cleared after the engine has written and before the file is stored, so the store holds the
    // file as unchanged.
    if (made.state) made.state->SetIsModified(false);
    il::Store(application);
}

// Makes a new file on each call, so one case cannot see what an earlier one wrote.
testsupport::StoredFile RecommendedInfo::MakeSettledFile(TIBF_Program* program, const QString& text,
                                                         bool readOnlyTarget) {
    testsupport::StoredFile look =
        files->File(QStringLiteral("Look")).Kind(0).Program(program).Stage(1).Area(QStringLiteral("Kitchen"), 1).Save();
    il::SetItem(look.items[0], QStringLiteral("Old lamp"), QStringLiteral("H-OLD"));
    look.items[0]->SetClassIdentifier(QStringLiteral("Lamp"));
    const QString area = il::AreaID(look.areas[0]);
    il::EditMeasures(look.file, [&](TMeasures& measures, Proposals&) {
        Measure* measure = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        TransformationV1* t = WithActionCosts(il::Exchange(*measure, QStringLiteral("T-1"), QStringLiteral("H-OLD"),
                                                           QStringLiteral("Panel kit"),
                                                           {{area, 1, false, readOnlyTarget}}));
        // The action's text is set directly, in place of what Exchange was given. Storing the file
        // then adds the hash, so later checks must compare with StoredText and not with the text
        // passed in.
        t->actionV1->jsonObject = text;
    });
    StoreRecommendedInfoFileSettled(*app, look);
    return look;
}

QString RecommendedInfo::StoredText(TIBF_File* file) {
    // An engine of its own, because the fixture's engine holds the measures of another file.
    TMeasuresEngine engine;
    engine.SetFile(file);
    return engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"))->actionV1->jsonObject;
}

void RecommendedInfo::OpenFromAllItems(TIBF_File* file, const QString& rowText) {
    // Cleared first, because a failed ASSERT below only leaves this helper. The caller then finds
    // null instead of the pop-up of an earlier case and stops.
    popup = nullptr;
    Open(file);
    TListViewDisplay& s = Screen();
    // A tap flips a switch, so each is tapped only when it is not yet as needed: areas and
    // existing items off, recommendations on.
    if (s.swAllShowArea->IsChecked()) Tap(s.swAllShowArea);
    if (s.swAllShowExisting->IsChecked()) Tap(s.swAllShowExisting);
    if (!s.swAllShowRecommended->IsChecked()) Tap(s.swAllShowRecommended);
    const int row = int(RowTexts().indexOf(rowText));
    // A missing row gives -1; the message then lists the rows that are there.
    ASSERT_GE(row, 0) << RowTexts().join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(clickRowButton(AllItems(), row, QStringLiteral("ButtonMiddleRight")));
    // The list has to settle before the menu entries are looked for.
    ASSERT_TRUE(SettleList(AllItems()));
    TfrmMoreMenuEntry* entry = nullptr;
    for (ui::Control* child : s.layMoreMenuItems->Controls())
        if (auto* e = dynamic_cast<TfrmMoreMenuEntry*>(child);
            e && e->lblTitle->GetText() == QStringLiteral("Recommended Info"))
            entry = e;
    ASSERT_NE(entry, nullptr);
    Tap(entry->rectBackground);
    // Stays null when something other than this pop-up was opened, which the callers check.
    popup = dynamic_cast<TSubControllerRecommendedInfo*>(Held());
}

// One recommendation of a file of its own, opened from the all-items tab's row menu,
// Done with or without an edit, the item list left; a second store manager reads what
// reached the file.
TEST_F(RecommendedInfo, ALookWritesNoCostsAndLeavesTheFilesChangedMarkAlone) {
    // The list that SetUp opened is left first; each case opens its own file.
    Leave();
    // A program with recommendations: the all-items tab lists them.
    TIBF_Program* program = files->AddProgram(QStringLiteral("Recommending"));
    const struct {
        const char* what;
        LampSpec lamp;
        bool readOnlyTarget;
        const char* laborTyped;  // empty: Done without an edit
        bool overlay;            // Done by a tap on the grey layer
        // The action's costs expected in the store. Where nothing is typed they are the measure's
        // 99, 7 and 3, also for the item without costs, which must not turn them into zeros. The
        // typed 12 replaces the 7 only.
        double item, installation, maintenance;
        bool changed;
    } cases[] = {
        {"locked by a read-only measure", {QStringLiteral("Panel kit")}, true, "", false, 99, 7, 3, false},
        {"specific", {QStringLiteral("Panel kit"), false}, false, "", true, 99, 7, 3, false},
        {"generic without costs", {QStringLiteral("Panel kit"), true, QStringLiteral("Lamp"), false}, false, "", false,
         99, 7, 3, false},
        {"edited cost", {QStringLiteral("Panel kit")}, false, "12", false, 99, 12, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::StoredFile look = MakeSettledFile(program, LampText(c.lamp), c.readOnlyTarget);
        // Taken after the file has been settled and before the pop-up opens; an unchanged case
        // must give exactly this text again.
        const QString settledText = StoredText(look.file);
        // The IDs are kept because the store manager below knows the file and its state by ID, not
        // by these objects.
        const rtl::TGUID fileID = look.file->ID;
        const rtl::TGUID stateID = look.state->ID;
        const rtl::TDateTime stamped = look.file->LastModifiedDate();
        // The file has to start as New, or the step to InProgress at the end would prove nothing.
        ASSERT_EQ(look.file->FileState(), TEnumFileState::New);
        clock.Advance(60 * 60 * 1000);  // a stamp would show

        OpenFromAllItems(look.file, QStringLiteral("Panel kit"));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->EditorsEnabled(), !c.readOnlyTarget && c.lamp.generic);
        if (*c.laborTyped)
            TypeIntoProperty(QStringLiteral("Financial"), QStringLiteral("Labor Cost"),
                             QString::fromLatin1(c.laborTyped));
        if (c.overlay)
            TapOverlay(*popup);
        else
            Tap(popup->Frame()->btnDone);
        Drain();
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Held(), nullptr);
        Leave();

        // A second manager on the same database file has no objects loaded, so what it finds is
        // what was written. The check that the file is another object than look.file guards this.
        orm::TObjectManager store(
            std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        TIBF_File* file = store.Find<TIBF_File>(fileID);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(file, look.file);
        TMeasuresEngine stored;
        ASSERT_TRUE(stored.SetFile(file));
        const TransformationV1* t = stored.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->actionV1->unitItemCost, c.item);
        EXPECT_EQ(t->actionV1->unitInstallationCost, c.installation);
        EXPECT_EQ(t->actionV1->unitMaintenanceItemCost, c.maintenance);
        if (!c.changed) {
            // The same text, hash included: a look must not even write the item again in an equal
            // form.
            EXPECT_EQ(t->actionV1->jsonObject, settledText);
        }
        const TKOFileState* state = store.Find<TKOFileState>(stateID);
        ASSERT_NE(state, nullptr);
        // The edited cost alone sets the changed mark and moves the file from New to InProgress.
        EXPECT_EQ(state->IsModified().ValueOrDefault(false), c.changed);
        EXPECT_EQ(file->FileState(), c.changed ? TEnumFileState::InProgress : TEnumFileState::New);
        if (!c.changed) {
            // The clock went on by an hour, so a date written during the look would differ from
            // this one.
            EXPECT_EQ(file->LastModifiedDate(), stamped);
        }
    }
}

// The program's open hook writes into the recommended item. What it wrote goes back
// with the item, rehashed, also when Done follows without a key typed (the button or
// the grey layer); a cost it wrote goes into the measure's action as well, under
// locked editors too, and so does a cost the user typed; the other costs stay as the
// measure has them. A hook that writes nothing changes nothing.
TEST_F(RecommendedInfo, WhatTheOpenHookWritesGoesBackWithTheItemAndItsCosts) {
    Leave();
    TIBF_Program* program = files->AddProgram(QStringLiteral("Scripted"));
    using Writes = std::vector<std::pair<QString, meta::TValue>>;
    // The three lists have names because the case rows refer to them instead of holding copies.
    const Writes nothing;
    // Watts are hashed; the remark (a slot no mapping names) is not.
    const Writes wattsAndRemark{{QStringLiteral("F1"), meta::TValue(75.0)},
                                {QStringLiteral("S100_2"), meta::TValue(QStringLiteral("Dusty"))}};
    // Differs from the item's own 5 and the measure's 7, so a 12 in the action can only come from
    // the hook.
    const Writes labor{{QStringLiteral("LaborCost"), meta::TValue(12.0)}};
    const struct {
        const char* what;
        const Writes& writes;
        bool readOnlyTarget;
        const char* materialTyped;  // empty: Done without an edit
        bool overlay;               // Done by a tap on the grey layer
        double item, installation, maintenance;
    } cases[] = {
        {"nothing written, Done", nothing, false, "", false, 99, 7, 3},
        {"nothing written, locked, grey layer", nothing, true, "", true, 99, 7, 3},
        {"watts and remark, Done", wattsAndRemark, false, "", false, 99, 7, 3},
        {"watts and remark, grey layer", wattsAndRemark, false, "", true, 99, 7, 3},
        {"labour cost, locked, grey layer", labor, true, "", true, 99, 12, 3},
        {"labour cost, material typed, Done", labor, false, "25", false, 25, 12, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool changed = !c.writes.empty() || *c.materialTyped;
        // The lists are told apart by their length: two writes mean watts and remark, one the
        // labour cost. A further list of either length would need another test here.
        const bool watts = c.writes.size() > 1;
        const bool laborWritten = c.writes.size() == 1;
        testsupport::StoredFile look = MakeSettledFile(program, LampText({QStringLiteral("Panel kit")}),
                                                       c.readOnlyTarget);
        const QString settledText = StoredText(look.file);
        // The hash before the hook has run, to see afterwards whether the content that counts for
        // it changed.
        const QString settledHash = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(settledText)
                                        ->AreaItemHashID();
        const rtl::TGUID fileID = look.file->ID;
        const rtl::TGUID stateID = look.state->ID;
        const rtl::TDateTime stamped = look.file->LastModifiedDate();
        ASSERT_EQ(look.file->FileState(), TEnumFileState::New);
        clock.Advance(60 * 60 * 1000);  // a stamp would show

        // Given before the pop-up opens, as the hook runs during the opening. For the cases
        // without writes the reply is empty.
        hooks.SetReply(FakeItemHooks::THook::ItemInfoOpen, {c.writes, {}});
        OpenFromAllItems(look.file, QStringLiteral("Panel kit"));
        ASSERT_NE(popup, nullptr);
        // The hook's writes have no part in the lock; the read-only target alone decides here.
        EXPECT_EQ(popup->EditorsEnabled(), !c.readOnlyTarget);
        if (*c.materialTyped)
            TypeIntoProperty(QStringLiteral("Financial"), QStringLiteral("Material Cost"),
                             QString::fromLatin1(c.materialTyped));
        if (c.overlay)
            TapOverlay(*popup);
        else
            Tap(popup->Frame()->btnDone);
        Drain();
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Held(), nullptr);
        // The reply is dropped before the list is left, so it works on no later call.
        hooks.replies.clear();
        Leave();

        orm::TObjectManager store(
            std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        TIBF_File* file = store.Find<TIBF_File>(fileID);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(file, look.file);
        TMeasuresEngine stored;
        ASSERT_TRUE(stored.SetFile(file));
        const TransformationV1* t = stored.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
        ASSERT_NE(t, nullptr);
        // In the last case all three sources meet: 25 as typed by the user, 12 from the hook, and
        // 3 from the measure although the item says 1.5.
        EXPECT_EQ(t->actionV1->unitItemCost, c.item);
        EXPECT_EQ(t->actionV1->unitInstallationCost, c.installation);
        EXPECT_EQ(t->actionV1->unitMaintenanceItemCost, c.maintenance);
        EXPECT_EQ(t->actionV1->jsonObject != settledText, changed);
        // The item is read from the stored text, so the checks below cover the hook's writes and
        // the typed cost after a full round through the database.
        const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(t->actionV1->jsonObject);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->F1().ValueOrDefault(0), watts ? 75.0 : 40.0);
        EXPECT_EQ(item->S100_2().ValueOrDefault(), watts ? QStringLiteral("Dusty") : QString());
        EXPECT_EQ(item->LaborCost().ValueOrDefault(0), laborWritten ? 12.0 : 5.0);
        EXPECT_EQ(item->MaterialCost().ValueOrDefault(0), *c.materialTyped ? 25.0 : 20.0);
        // The stored hash must fit the stored content. A hook write without rehashing would fail
        // here for the watts.
        EXPECT_EQ(item->AreaItemHashID(), GetObjectMD5Hash(*item));
        // The costs are not hashed.
        EXPECT_EQ(item->AreaItemHashID() != settledHash, watts);
        const TKOFileState* state = store.Find<TKOFileState>(stateID);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->IsModified().ValueOrDefault(false), changed);
        EXPECT_EQ(file->FileState(), changed ? TEnumFileState::InProgress : TEnumFileState::New);
        // The hour added to the clock makes a new date strictly later; without a change the date
        // stays equal and the comparison is false.
        EXPECT_EQ(file->LastModifiedDate() > stamped, changed);
    }
}

}  // namespace
