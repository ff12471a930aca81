#include "tests/screens/items/support/ChecklistFixture.h"

#include "app/ApplicationObject.h"
#include "app/ProgramCaches.h"
#include "app/StyledButtons.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/orm/ObjectManager.h"
#include "screens/frames/FrameParts.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace itemlisttest {

namespace {

// Fills the five places in one arg call, so a "%1" inside an argument is not taken for a place.
// The tree goes in unquoted and must already be valid JSON. It sits in a "validator" object that
// is itself under a "validator" key: the outer one carries the two switches, the inner one the
// expression.
QString ChecklistValidator(const char* type, const char* property, bool existing, bool recommended,
                           const QString& tree) {
    return QStringLiteral(R"({"typeName":"%1","propertyName":"%2","validator":{"validateOnExisting":%3,)"
                          R"("validateOnRecommended":%4,"validator":%5}})")
        .arg(QString::fromLatin1(type), QString::fromLatin1(property),
             existing ? QStringLiteral("true") : QStringLiteral("false"),
             recommended ? QStringLiteral("true") : QStringLiteral("false"), tree);
}

// The number is written as a quoted literal: "Watts" and 10 give the operand "_literal":"10",
// compared by ">", so the bound itself does not satisfy the expression.
QString ValueAbove(const char* variable, int n) {
    return QStringLiteral(R"({"_operator":">","_operand1":{"_type":"variable","_variable":"%1"},)"
                          R"("_operand2":{"_type":"literal","_literal":"%2"}})")
        .arg(QString::fromLatin1(variable))
        .arg(n);
}

// Backslashes are doubled before quotes are escaped. In the other order the backslash just put
// before a quote would be doubled too, and the quote would end the string early. For example, a"b
// becomes "a\"b" with its outer quotes.
QString ChecklistJsonText(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Returns a mapping with a single double property, held in column F1 whatever its name. An empty
// target leaves the mapping's target type unset, as for "Lamp". The caller must add the result to
// a module, since nothing here keeps the pointer.
TIBF_AreaItemClassMapping* ChecklistMapping(const QString& classIdentifier, const QString& target,
                                            const QString& property) {
    auto* mapping = new TIBF_AreaItemClassMapping();
    mapping->SetClassIdentifier(classIdentifier);
    if (!target.isEmpty()) mapping->SetTargetType(target);
    auto* row = new TIBF_MappingProperty();
    row->SetName(property);
    row->SetColumnName(QStringLiteral("F1"));
    row->SetDataType(QStringLiteral("double"));
    mapping->Properties()->Add(row);
    return mapping;
}

}  // namespace

QString WattsAbove(int n) { return ValueAbove("Watts", n); }

// The item lives only on the stack and reaches no store; just its text leaves the function. The
// wattage goes into F1 because that is the column mapped to "Watts".
QString LampText(const QString& name, const QString& hash, double watts) {
    TIBF_AreaItem item;
    item.SetName(name);
    item.SetClassIdentifier(QStringLiteral("Lamp"));
    item.SetAreaItemHashID(hash);
    item.SetItemCount(1);
    item.SetF1(watts);
    return SerializeAreaItemToBase64(&item);
}

// ---- the stand-in pop-up ---------------------------------------------------------------------

StandInPopup::StandInPopup() : TSubController(kSizeFactor, TOverlayTap::NotWired) {}

// btnDone is null until this has run, and so is what DoneButton returns.
TSubViewFrame* StandInPopup::CreateView(ui::Component* owner) {
    auto* frame = new TSubViewFrame(owner);
    btnDone =
        frames::AddButton(owner, frame, QStringLiteral("btnDone"), ui::AlignLayout::Top, QStringLiteral("Done"), 16);
    btnDone->SetHeight(48);
    return frame;
}

void StandInPopup::FillView() {
    btnDone->OnClick = [this](rtl::TObject*) { Done(); };
}

// onDone runs before Close, so the test's edit is already made when the pop-up closes. The button
// is disabled first, ahead of both.
void StandInPopup::Done() {
    DisableForClosing({btnDone});
    if (onDone) onDone();
    Close();
}

// ---- the fixture ---------------------------------------------------------------------------------

void ChecklistFixture::TearDown() {
    // The next test starts from an empty class-mapping library.
    if (orm::TObjectManager* manager = app ? app->ObjectManager() : nullptr) {
        // Skipped when the test ended without an application or object manager, so a failed start
        // can still be torn down.
        for (TIBF_AreaItemClassMappingModule* module : manager->FindAll<TIBF_AreaItemClassMappingModule>())
            manager->Remove(module);
        // The removals are flushed before the two tables are initialised from the same manager, so
        // that they no longer find the removed modules.
        manager->Flush();
        ValueListClassMappings().Initialize(*manager);
        AreaItemClassMappings().Initialize(*manager);
    }
    // Comes last because the steps above still need the application and its object manager.
    PopupFixture::TearDown();
}

// The order matters: signing in comes before the object manager is used, and the library and
// catalogue are written before Start, so they are in place when the item list starts.
void ChecklistFixture::StartWithMappings() {
    SignIn();
    orm::TObjectManager& manager = *app->ObjectManager();
    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Checklist"));
    module->ClassMappings()->Add(ChecklistMapping(QStringLiteral("Lamp"), QString(), QStringLiteral("Watts")));
    module->ClassMappings()->Add(
        ChecklistMapping(QStringLiteral("ClientInfo"), QStringLiteral("IBF_ClientInfo"), QStringLiteral("Households")));
    module->ClassMappings()->Add(
        ChecklistMapping(QStringLiteral("BuildingInfo"), QStringLiteral("IBF_BuildingInfo"), QStringLiteral("Floors")));
    // Only the module is saved; the three mappings are reached through its list.
    manager.Save(module);
    manager.Flush();
    WriteCatalogue(documents->Path(), SmallCatalogue());
    files = std::make_unique<testsupport::StoredFileBuilder>(*app);
    Start();
    ValueListClassMappings().Initialize(manager);
    AreaItemClassMappings().Initialize(manager);
}

// Needs StartWithMappings first, which creates `files`. The program is returned saved and loaded
// into the caches.
TIBF_Program* ChecklistFixture::ChecklistProgram(const std::vector<TemplateSpec>& templates) {
    TIBF_Program* program = files->AddProgram(QStringLiteral("Checklist Program"), {});
    program->SetClassIdentifiers(QStringLiteral(R"({"items":["Lamp","ClientInfo","BuildingInfo"]})"));
    // The Lamp rule applies to existing and recommended items: 10 watts fails "Watts > 10" and 11
    // satisfies it. The client and building rules apply to existing items only, where 1 is the
    // lowest whole number above their bound of 0.
    program->SetModulePermissions(
        QStringLiteral(R"({"areaItemTypes":[],"areaItemProperties":[%1,%2,%3]})")
            .arg(ChecklistValidator("Lamp", "Watts", true, true, WattsAbove(10)),
                 ChecklistValidator("ClientInfo", "Households", true, false, ValueAbove("Households", 0)),
                 ChecklistValidator("BuildingInfo", "Floors", true, false, ValueAbove("Floors", 0))));
    QStringList items;
    for (const TemplateSpec& t : templates) {
        // The object stays open here so that the optional trees can be appended; the closing brace
        // is added when the item joins the list. The six texts are escaped, while the trees are
        // pasted as they are and must be valid JSON.
        QString item =
            QStringLiteral(R"({"id":%1,"title":%2,"uniqueMeasureCode":%3,"measureType":%4,)"
                           R"("preConditionScope":%5,"postConditionScope":%6)")
                .arg(ChecklistJsonText(t.id), ChecklistJsonText(t.title), ChecklistJsonText(t.code),
                     ChecklistJsonText(t.type), ChecklistJsonText(t.preScope), ChecklistJsonText(t.postScope));
        if (!t.preTree.isEmpty()) item += QStringLiteral(R"(,"preConditionParseTree":)") + t.preTree;
        if (!t.postTree.isEmpty()) item += QStringLiteral(R"(,"postConditionParseTree":)") + t.postTree;
        items << item + QLatin1Char('}');
    }
    // Without templates this gives {"items":[]}, a library that is present but empty.
    program->SetMeasureLibrary(QStringLiteral(R"({"items":[%1]})").arg(items.join(QLatin1Char(','))));
    app->ObjectManager()->SaveOrUpdate(program);
    app->ObjectManager()->Flush();
    // Loaded only now, when the class identifiers, permissions and measure library are all set and
    // flushed.
    app->Caches().LoadProgram(*program);
    return program;
}

// Changes only class and wattage; name, hash and count stay as the test set them.
void ChecklistFixture::MakeLamp(TIBF_AreaItem* item, double watts) {
    item->SetClassIdentifier(QStringLiteral("Lamp"));
    item->SetF1(watts);
}

TSubControllerExitCheckList* ChecklistFixture::OpenChecklist() {
    Tap(Screen().btnAllItemsChecklist);
    return Checklist();
}

// Null when no pop-up is open or the open one is of another type. The controller keeps ownership,
// so the pointer must not be used after the pop-up is gone.
TSubControllerExitCheckList* ChecklistFixture::Checklist() const {
    return dynamic_cast<TSubControllerExitCheckList*>(Controller().tempSubControllerUsesARC.get());
}

// The makers belong to the item list's controller, so call this after the start and before the
// pop-up in question is opened. The lambdas capture the fixture.
void ChecklistFixture::InstallStandIns() {
    TExitChecklistPopupMakers& makers = Controller().checklistPopupMakers;
    makers.itemInfo = [this](const TExitChecklistItemInfoRequest& request) -> std::unique_ptr<TSubController> {
        itemInfoRequests.push_back(request);
        auto popup = std::make_unique<StandInPopup>();
        popup->onDone = [this] {
            // Looked up when Done is tapped, not when the pop-up is made, so a test may set or
            // change the edit while the pop-up is open.
            if (itemInfoEdit) itemInfoEdit();
        };
        lastStandIn = popup.get();
        return popup;
    };
    makers.recommendedInfo =
        [this](const TExitChecklistRecommendedInfoRequest& request) -> std::unique_ptr<TSubController> {
        recommendedInfoRequests.push_back(request);
        auto popup = std::make_unique<StandInPopup>();
        lastStandIn = popup.get();
        return popup;
    };
    // The edit changes the request in place, and that is how the test's values get back to the
    // caller. With no edit set, the request is left as it came.
    makers.recommendedInfoResult = [this](TSubController&, TExitChecklistRecommendedInfoRequest& result) {
        if (recommendedInfoEdit) recommendedInfoEdit(result);
    };
}

}  // namespace itemlisttest
