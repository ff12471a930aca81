// Project-file entities: the file, its areas and items, the building, user requests
// and control links. The member tables below are transcribed from the entity tables
// (declared order, types, setter kinds, display names, other attributes, mapping) and
// checked against what the registry shows; then the operations of these entities.

#include "model/BusinessObjectAttributes.h"
#include "model/ContentHash.h"
#include "model/DynamicVisibility.h"
#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonParser.h"
#include "platform/meta/Registry.h"
#include "platform/orm/MappingAttributes.h"
#include "platform/rtl/TimerService.h"
#include "tests/model/support/EntityTranscript.h"
#include "tests/model/support/FileParts.h"
#include "tests/model/support/ModelStoreFixture.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// Joined with a dot and a class or enumeration name, this gives the qualified name that the
// registry lookups use, such as PortalKF.BuildingFoundation.TIBF_File. It is also compared with
// UnitName, so it must match the registered unit name letter for letter.
const QString kUnit = QStringLiteral("PortalKF.BuildingFoundation");

// ---- transcription of the entity tables ------------------------------------------------

// Report: reporting setter; Silent: silent setter; Direct: written directly (Boolean
// slot banks), writable but silent; ReadOnly: no setter (lists, AreaItemID);
// Computed: a getter without field; FieldOnly: a field without property.
enum class Setter { Report, Silent, Direct, ReadOnly, Computed, FieldOnly };

// One member. `name` is the property name (the field name for FieldOnly members).
// `type`: text, int, double, bool, datetime, guid, a trailing "?" for nullable forms,
// enum:<Enumeration>, ref:<Class> (lazy reference), list:<Class> (lazy list).
// `words`, separated by ";": detail, !detail, list, !list, group=<name>, size=<n>,
// required, nohash (property attributes); nosync, idonly (field attributes);
// field=<F-name> when it is not "F" + name; column=<name>, length=<n> (explicit column),
// join=<column>, cascade=<save,merge,remove>, mappedby=<child field>, foreign=<column>.
struct MemberRow {
    QString name;
    QString type;
    Setter setter;
    QString display;  // DisplayName, empty for none
    QString words;
};

// The members <prefix>first .. <prefix>last of a slot bank; "#" in name and words
// stands for the number.
std::vector<MemberRow> Bank(const QString& name, int first, int last, const QString& type, Setter setter,
                            const QString& words = QString()) {
    // Both bounds are inclusive, and a first number above the last gives no rows. The display name
    // stays empty, so a slot built here is expected to carry no DisplayName attribute.
    std::vector<MemberRow> rows;
    for (int n = first; n <= last; ++n) {
        const QString number = QString::number(n);
        // QString::replace changes the string it is called on, so each round works on fresh copies
        // of name and words and the "#" is still there for the next number. With name "S100_#" and
        // words "column=S100_#; length=100; size=100", n = 3 gives the member S100_3 with
        // "column=S100_3; length=100; size=100".
        rows.push_back({QString(name).replace(u'#', number), type, setter, QString(),
                        QString(words).replace(u'#', number)});
    }
    return rows;
}

// Joins the parts in the order given. That order is part of the expectation, because the fields
// and properties of a class are compared as ordered lists: a bank placed before the wrong single
// member makes the comparison fail even when every member exists.
std::vector<MemberRow> Rows(std::initializer_list<std::vector<MemberRow>> parts) {
    std::vector<MemberRow> rows;
    for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

constexpr Setter R = Setter::Report;
constexpr Setter S = Setter::Silent;
constexpr Setter D = Setter::Direct;
constexpr Setter RO = Setter::ReadOnly;
constexpr Setter C = Setter::Computed;
constexpr Setter FO = Setter::FieldOnly;

// One class with its expected class attributes and members. An empty display means that the
// attribute is absent, but an empty groupOrder does not: TIBF_Building expects a DisplayGroupOrder
// with empty text, TIBF_UserRequest expects none, and hasGroupOrder tells the two apart.
struct EntityClassRow {
    QString name;
    QString table;
    QString display;     // class DisplayName, empty for none
    bool hasGroupOrder;  // a DisplayGroupOrder attribute (possibly with empty text)
    QString groupOrder;
    // In declared order and without the identifier: the tests put the field ID in front themselves
    // and check it separately.
    std::vector<MemberRow> members;
};

// Built once, on the first call, and handed out by reference to each test that walks the tables. A
// member added to one of these entities needs a row here at the same position as its declaration,
// and, if it has a column, an entry in ExpectedSchema as well. The setter kind drives the setter
// test, the type the stored null and text expectations, and the words the attribute comparison.
const std::vector<EntityClassRow>& EntityTables() {
    static const std::vector<EntityClassRow> tables = {
        {"TIBF_File", "IBF_FILE", "File", true, "General",
         {
             {"FileType", "enum:TEnumFileType", R, "File Type", "list"},
             {"Areas", "list:TIBF_Area", RO, "Areas", "detail; list; mappedby=FFile; cascade=save,merge,remove"},
             {"Attachments", "text", R, "Attchments", ""},
             {"Utilities", "list:TIBF_Utility", RO, "Utilities", "detail; list; mappedby=FFile; cascade=save,merge,remove"},
             {"TransformationGroups", "text", R, "Transformation Groups", "group=General"},
             {"VisibleToUsers", "list:TIBF_UserLinkVisibleToUsers", RO, "Visible to users",
              "detail; list; nosync; mappedby=FFileBacklink; cascade=save,merge,remove"},
             {"Locked", "bool", R, "Locked", ""},
             {"Building", "ref:TIBF_Building", R, "Building", "nosync; join=IBF_File_Building_ID; cascade=save,merge"},
             {"Operating_Schedules", "list:TIBF_OperatingSchedule", RO, "Operating Schedules",
              "detail; mappedby=FFile; cascade=save,merge,remove"},
             {"FileMeasures", "text?", R, "Measures", ""},
             {"IsArchived", "bool", R, "Archived", ""},
             {"FileID", "text", R, "File ID", ""},
             {"FileProposals", "text?", R, "Proposals", "detail; list"},
             {"GoogleAddress", "text", R, "Google Address", "size=200"},
             {"AssignedToUsers", "list:TIBF_UserLinkAssignedToUsers", RO, "Assigned Users",
              "detail; list; nosync; mappedby=FFileBacklink; cascade=save,merge,remove"},
             {"Default_Operating_Schedule", "double?", R, "Default Operating Schedule", "detail"},
             {"ToDo", "list:TIBF_ToDo", RO, "To Do", "detail; mappedby=FBacklink; cascade=save,merge,remove"},
             {"LastModifiedDate", "datetime", S, "Last Modified Date", "nohash"},
             {"FileTypeIndex", "int?", R, "File Type Index", ""},
             {"_Program", "ref:TIBF_Program", R, "Program",
              "detail; list; idonly; field=FProgram; join=IBF_File_Program_ID; cascade=save,merge"},
             {"SelectedPrograms", "text?", R, "Selected Programs", "detail; list"},
             {"BuildingInfo", "ref:TIBF_BuildingInfo", R, "Building Info",
              "detail; list; join=IBF_File_BuildingInfo_ID; cascade=save,merge,remove"},
             {"FileState", "enum:TEnumFileState", R, "File State", "list"},
             {"ClientInfo", "ref:TIBF_ClientInfo", R, "Client Info",
              "detail; join=IBF_File_ClientInfo_ID; cascade=save,merge,remove"},
             {"ProjectInfo", "ref:TIBF_ProjectInfo", R, "", "join=IBF_File_ProjectInfo_ID; cascade=save,merge,remove"},
             {"ProposalResults", "text?", R, "ProposalResults", "!detail; !list"},
             {"AreaItemNotes", "text?", R, "AreaItemNotes", ""},
             {"FileNotes", "text?", R, "FileNotes", ""},
             {"AreaNotes", "text?", R, "AreaNotes", ""},
             {"FileDrawings", "text?", R, "FileDrawings", ""},
             {"Default_Operating_ScheduleInPeak", "double?", R, "Default Peak Operating Schedule", "detail"},
             {"SignableDocuments", "text?", R, "SignableDocuments", ""},
             {"SelectedFundingSources", "text?", R, "", ""},
             {"History", "text?", S, "", "nohash"},
             {"Configuration", "text?", S, "", "nohash"},
             {"GlobalScriptProperties", "text?", R, "", "nohash"},
             {"AuditScriptData", "text?", S, "", "nohash; field=FAuditScriptDatas"},
             {"FullFileID", "text", C, "File ID", ""},
         }},
        {"TIBF_Area", "IBF_AREA", "Area", true, "General",
         Rows({{
                   {"OverrideEnergyReduction", "text", R, "Override Energy Reduction", "nohash"},
                   {"AreaStatus", "text", R, "Area Status", "group=General; nohash; size=100"},
                   {"AreaCount", "int?", R, "Area Count", "detail; list; nohash"},
                   {"_File", "ref:TIBF_File", R, "File",
                    "detail; list; field=FFile; join=IBF_Area_File_ID; cascade=save,merge"},
                   {"Default_Operating_Schedule", "double?", R, "Default Operating Schedule", "detail; nohash"},
                   {"AreaItems", "list:TIBF_AreaItem", RO, "Area Items",
                    "detail; list; mappedby=FArea; cascade=save,merge,remove"},
                   {"Description", "text", R, "Description", "detail; list; size=200"},
                   {"LastModifiedDate", "datetime", S, "Last Modified Date", "nohash"},
                   {"Width", "double?", R, "Width", "detail; list"},
                   {"ProposedPowerDensity", "text", R, "Proposed Power Density", "nohash"},
                   {"FTags", "text", FO, "", ""},
                   {"Location", "text", R, "Location", "detail; list; size=100"},
                   {"Height", "double?", R, "Height", "detail; list"},
                   {"Name", "text", R, "Name", "detail; list; required; size=100"},
                   {"AreaType", "text", R, "Area Type", "detail; list; required; size=100"},
                   {"Depth", "double?", R, "Depth", "detail; list"},
                   {"CompareID", "guid?", R, "CompareID", "nohash"},
                   {"ExistingWatts", "double?", R, "ExistingWatts", "detail; list"},
                   {"AreaNotes", "text", R, "Area Notes", "nohash"},
                   {"History", "text?", S, "", "nohash"},
                   {"Configuration", "text?", S, "", "nohash"},
                   {"AllowedClassMappingModule", "text?", S, "", "nohash"},
                   {"SquareFeet", "double?", C, "Square Feet", "detail; list"},
               },
               Bank("S100_#", 1, 10, "text?", R, "size=100"),
               {{"S8000_1", "text?", R, "", "size=8000"}, {"SUnlimited_1", "text?", R, "", ""}},
               Bank("F#", 1, 10, "double?", R), Bank("I#", 1, 10, "int?", R), Bank("B#", 1, 10, "bool?", R)})},
        {"TIBF_Building", "IBF_BUILDING", "Building", true, "",
         {
             {"Longitude", "double?", R, "Longitude", "detail; list"},
             {"GoogleAddress", "text", R, "Address", "detail; list"},
             {"Files", "list:TIBF_File", RO, "Files", "detail; list; mappedby=FBuilding; cascade=save,merge"},
             {"Latitude", "double?", R, "Latitude", "detail; list"},
         }},
        {"TIBF_UserRequest", "IBF_USER_REQUEST", "", false, "",
         {
             {"IsDeclined", "bool", R, "", ""},
             {"Comment", "text", R, "", ""},
             {"SenderID", "text", R, "", ""},
             {"FileID", "text", R, "", ""},
             {"OriginalProgramTitle", "text", R, "", ""},
         }},
        {"TIBF_ControlAreaItem", "IBF_CONTROL_AREA_ITEM", "Control Area Item", true, "",
         {
             {"ControlledCount", "int?", R, "ControlledCount", "detail; list"},
             {"Control", "ref:TIBF_AreaItem", R, "Control",
              "detail; list; required; join=IBF_ControlAreaItem_Control_ID; cascade=save,merge"},
             {"AreaItemLinkID", "guid", S, "Area Item", "detail; list; required"},
         }},
        {"TIBF_AreaItem", "IBF_AREA_ITEM", "Item", true, "General~~##~~Deemed Savings~~##~~Financial",
         Rows({{
                   {"Area", "ref:TIBF_Area", R, "Area", "nohash; join=IBF_AreaItem_Area_ID; cascade=save,merge"},
                   {"ItemCount", "int?", R, "Item Count", "nohash"},
                   {"LastModifiedDate", "datetime", S, "Last Modified Date", "nohash"},
                   {"UtilityUnitIncentive", "double?", R, "Utility Unit Incentive", "detail; list; group=Financial; nohash"},
                   {"Operating_Schedule", "double?", R, "Operating Schedule", "detail; nohash"},
                   {"AreaItemID", "text", RO, "Area Item ID", "nohash"},
                   {"AreaItemHashID", "text", R, "Area Item Hash ID", "nohash"},
                   {"PowerDensityExempt", "bool?", R, "Power Density Exempt", "detail; list; group=General; nohash"},
                   {"Name", "text", R, "Name", "detail; list; size=128"},
                   {"MaterialCost", "double?", R, "Material Cost", "detail; list; group=Financial; nohash"},
                   {"LaborCost", "double?", R, "Labor Cost", "detail; list; group=Financial; nohash"},
                   {"FOtherCosts", "double?", FO, "", ""},
                   {"Organization", "ref:TIKF_Organization", R, "Organization",
                    "nohash; nosync; join=IBF_AreaItem_Organization_ID; cascade=save,merge"},
                   {"ControlledItems", "list:TIBF_ControlAreaItem", RO, "Controlled Items",
                    "!detail; !list; nohash; mappedby=FControl; cascade=save,merge,remove"},
                   {"AllocationName", "text?", R, "", "nohash; size=100"},
                   {"FUseDeemedSavings", "bool?", FO, "", ""},
                   {"DeemedSavingGas", "double?", R, "Deemed Saving Gas", "detail; group=Deemed Savings"},
                   {"DeemedSavingOil", "double?", R, "Deemed Saving Oil", "detail; group=Deemed Savings"},
                   {"DeemedSavingElectricity", "double?", R, "Deemed Saving Electricity", "detail; group=Deemed Savings"},
                   {"DeemedSavingWater", "double?", R, "Deemed Saving Water", "detail; group=Deemed Savings"},
                   {"ClassIdentifier", "text", R, "Class Identifier", "!detail; !list; size=64"},
                   {"MaintenanceCostPerYear", "double?", R, "Other Costs", "detail; list; group=Financial; nohash"},
                   {"EnergyConsumptionRateElectricity", "double?", R, "Energy Consumption Rate Electricity",
                    "detail; group=Energy Consumption Rate"},
                   {"EnergyConsumptionRateWater", "double?", R, "Energy Consumption Rate Water",
                    "detail; group=Energy Consumption Rate"},
                   {"EnergyConsumptionRateOil", "double?", R, "Energy Consumption Rate Oil",
                    "detail; group=Energy Consumption Rate"},
                   {"EnergyConsumptionRateGas", "double?", R, "Energy Consumption Rate Gas",
                    "detail; group=Energy Consumption Rate"},
                   {"ControlEnergyConsumptionRateSavingsPercentage", "double?", R, "Savings Electricity [%]",
                    "detail; group=Control Savings"},
                   {"SUnlimited_1", "text?", R, "", "column=SUNLIMITED_1; length=-1"},
                   {"S8000_1", "text?", R, "", "column=S8000_1; length=8000; size=8000"},
               },
               Bank("S100_#", 1, 50, "text?", R, "column=S100_#; length=100; size=100"),
               Bank("F#", 1, 70, "double?", R), Bank("I#", 1, 20, "int?", R), Bank("B#", 1, 50, "bool?", D),
               {
                   {"Operating_ScheduleInPeak", "double?", R, "Operating Schedule in peak demand", "detail; nohash"},
                   {"IsRecommendationItem", "bool?", R, "IsRecommendationItem",
                    "detail; group=Recommendation Item; nohash"},
                   {"MeasureID", "text?", R, "", "nohash; size=64"},
                   {"AdditionalNote", "text?", R, "", "nohash"},
                   {"InstallerID", "text?", R, "", "nohash"},
                   {"History", "text?", S, "", "nohash"},
                   {"Configuration", "text?", S, "", "nohash"},
                   {"FilterProperty", "text?", R, "", "nohash"},
               },
               Bank("SExpressions#", 1, 10, "text?", R, "nohash"),
               {
                   {"MeasureUnit", "text?", R, "", "nohash; size=100"},
                   {"DeemedSavingPropane", "double?", R, "", ""},
                   {"EnergyConsumptionRatePropane", "double?", R, "", ""},
                   {"DeemedSavingOther", "double?", R, "", ""},
                   {"EnergyConsumptionRateOther", "double?", R, "", ""},
                   {"DynamicVisibility", "text?", R, "", "nohash"},
                   {"IsExistingAndRecommended", "bool?", R, "", "nohash"},
                   {"IsAllFundingSources", "bool?", R, "", "nohash"},
                   {"MustBeChanged", "bool?", S, "", "nohash"},
                   {"UnitQty", "double?", R, "", ""},
                   {"UnitMaterialCost", "double?", R, "Material Cost", "detail; list; group=Financial; nohash"},
                   {"UnitLaborCost", "double?", R, "Labor Cost", "detail; list; group=Financial; nohash"},
               }})},
    };
    // The static vector lives until the program ends, so callers may keep references to its rows.
    return tables;
}

// ---- reading the registry in the tables' terms -----------------------------------------

QString TypeCode(const meta::TypeInfo* t) {
    using K = meta::TypeKind;
    // Turns a registered type into the notation of the tables, calling itself for the element of a
    // nullable. A nullable double becomes "double?", and a proxy around a list of TIBF_Area
    // becomes "list:TIBF_Area".
    switch (t->Kind()) {
    case K::Nullable: return TypeCode(t->ElementType()) + u'?';
    case K::String: return QStringLiteral("text");
    case K::Int32: return QStringLiteral("int");
    case K::Double: return QStringLiteral("double");
    case K::Boolean: return QStringLiteral("bool");
    case K::DateTime: return QStringLiteral("datetime");
    case K::Guid: return QStringLiteral("guid");
    case K::Enum: return QStringLiteral("enum:") + t->Name();
    // A proxy is unwrapped once to reach the referenced class, and twice for a list, whose element
    // type is the child class. The list test comes first, because otherwise the list class itself
    // would be named as the referenced class.
    case K::Proxy:
        if (t->ElementType()->IsList()) return QStringLiteral("list:") + t->ElementType()->ElementType()->Name();
        return QStringLiteral("ref:") + t->ElementType()->Name();
    // A list held without a proxy reads the same as a lazy one, so this code alone does not show
    // whether a list is lazy. A class held directly becomes "obj:", which no row of the tables
    // uses, so it fails against "ref:" and the message shows the difference.
    case K::Class:
        if (t->IsList()) return QStringLiteral("list:") + t->ElementType()->Name();
        return QStringLiteral("obj:") + t->Name();
    // A kind the tables have no word for still gives a readable text. It matches no row, so the
    // failure names the type that was found.
    default: return QStringLiteral("other:") + t->QualifiedName();
    }
}

using entitytest::CascadeText;

// The attributes of a property and its field as the words of the tables; attributes
// the tables do not know come out as "unexpected:" words.
QStringList ActualWords(const meta::PropertyInfo* p, const meta::FieldInfo* f, const QString& defaultField) {
    // Collects the words of the property first and those of the field after them. Either pointer
    // may be null: a FieldOnly member has no property and a Computed member has no field, and then
    // that half adds nothing.
    QStringList words;
    if (p) {
        for (const meta::TCustomAttribute* a : p->Attributes()) {
            if (dynamic_cast<const DisplayNameAttribute*>(a)) continue;  // compared on its own
            if (auto* v = dynamic_cast<const VisibleInDetailViewAttribute*>(a)) {
                words << (v->visible ? QStringLiteral("detail") : QStringLiteral("!detail"));
            } else if (auto* l = dynamic_cast<const VisibleInListViewAttribute*>(a)) {
                words << (l->visible ? QStringLiteral("list") : QStringLiteral("!list"));
            } else if (auto* g = dynamic_cast<const DisplayGroupAttribute*>(a)) {
                // An image set on the group is appended after a plus sign. No group in the tables
                // has one, so a group with an image fails the comparison instead of passing on its
                // name alone.
                words << QStringLiteral("group=") + g->name + (g->image.isEmpty() ? QString() : u'+' + g->image);
            } else if (auto* s = dynamic_cast<const StringSizeAttribute*>(a)) {
                words << QStringLiteral("size=") + QString::number(s->size);
            } else if (auto* r = dynamic_cast<const RuleRequiredFieldAttribute*>(a)) {
                // The plain word "required" stands only for a rule with no message template, the
                // error result and no analysis function. A rule with anything else set gets
                // another word, so it cannot pass for the plain one.
                const bool defaults = r->customMessageTemplate.isEmpty() && r->resultType == TRuleResultType::rrtError &&
                                      r->analysisFunctionName.isEmpty();
                words << (defaults ? QStringLiteral("required") : QStringLiteral("required-with-arguments"));
            } else if (dynamic_cast<const ExcludeFromHashAttribute*>(a)) {
                words << QStringLiteral("nohash");
            } else {
                // The name from typeid depends on the compiler and serves only the failure
                // message. No row contains such a word, so an attribute newly added to a property
                // makes the test fail until the tables and this function know it.
                words << QStringLiteral("unexpected:property:") + QString::fromLatin1(typeid(*a).name());
            }
        }
    }
    if (f) {
        // The field name is worth a word only where it breaks the rule of "F" plus the property
        // name. AuditScriptData is kept in FAuditScriptDatas, not FAuditScriptData, so it gives
        // "field=FAuditScriptDatas", while FileID in FFileID gives nothing.
        if (f->Name() != defaultField) words << QStringLiteral("field=") + f->Name();
        for (const meta::TCustomAttribute* a : f->Attributes()) {
            if (dynamic_cast<const MobileNoSyncAttribute*>(a)) {
                words << QStringLiteral("nosync");
            } else if (dynamic_cast<const SyncOIDOnlyAttribute*>(a)) {
                words << QStringLiteral("idonly");
            } else if (auto* c = dynamic_cast<const orm::ColumnAttribute*>(a)) {
                words << QStringLiteral("column=") + c->name;
                // A length of 0 is left out, as the tables do for columns without a declared
                // width. The unlimited width is -1 and so does appear, as in "length=-1" for
                // SUnlimited_1 of TIBF_AreaItem.
                if (c->length != 0) words << QStringLiteral("length=") + QString::number(c->length);
                // No row has a word for column properties, so a mapped member whose column sets
                // any of them fails here. The identifier, whose column is required, does not pass
                // through this function.
                if (c->props != 0) words << QStringLiteral("column-props=") + QString::number(c->props);
            } else if (auto* as = dynamic_cast<const orm::AssociationAttribute*>(a)) {
                words << QStringLiteral("cascade=") + CascadeText(as->cascade);
                // Lazy loading is taken for granted and gets no word. No row says "eager", so a
                // reference switched to another fetch mode shows up as an extra word.
                if (as->fetch != orm::FetchMode::Lazy) words << QStringLiteral("eager");
            } else if (auto* j = dynamic_cast<const orm::JoinColumnAttribute*>(a)) {
                words << QStringLiteral("join=") + j->name;
                if (j->props != 0) words << QStringLiteral("join-props=") + QString::number(j->props);
            } else if (auto* m = dynamic_cast<const orm::ManyValuedAssociationAttribute*>(a)) {
                words << QStringLiteral("cascade=") + CascadeText(m->cascade);
                if (!m->mappedBy.isEmpty()) words << QStringLiteral("mappedby=") + m->mappedBy;
                if (m->fetch != orm::FetchMode::Lazy) words << QStringLiteral("eager");
            } else if (auto* fj = dynamic_cast<const orm::ForeignJoinColumnAttribute*>(a)) {
                words << QStringLiteral("foreign=") + fj->name;
            } else {
                words << QStringLiteral("unexpected:field:") + QString::fromLatin1(typeid(*a).name());
            }
        }
    }
    // The order of attributes on a member does not matter, so both sides are sorted before they
    // are compared. Repeated words are kept, so an attribute given twice is still noticed.
    words.sort();
    return words;
}

QStringList ExpectedWords(const MemberRow& row) {
    // Splits only at semicolons, so "cascade=save,merge,remove" stays one word and "group=Deemed
    // Savings" keeps its space. Each piece is trimmed because the tables write a space after the
    // semicolon. The cascade text is compared whole, so its kinds must stand in the order in which
    // CascadeText writes them.
    QStringList words;
    for (const QString& w : row.words.split(u';', Qt::SkipEmptyParts)) {
        if (!w.trimmed().isEmpty()) words << w.trimmed();
    }
    words.sort();
    return words;
}

QString FieldNameOf(const MemberRow& row) {
    // FieldOnly rows already carry the field name, for example FTags, so no "F" is put in front.
    if (row.setter == Setter::FieldOnly) return row.name;
    for (const QString& w : row.words.split(u';')) {
        // A "field=" word wins over the rule, and mid(6) drops exactly those six characters. For
        // the property _File the word "field=FFile" gives FFile, where the rule would give F_File.
        // For a Computed row the result names no existing field, so the member test asks for a
        // field only after checking the setter kind.
        if (w.trimmed().startsWith(QStringLiteral("field="))) return w.trimmed().mid(6);
    }
    return u'F' + row.name;
}

// Finds a class of this unit by its simple name and returns null when the registry has no such
// type. The model types must be registered before the call, which SetUpTestSuite does for the
// registry tests.
const meta::ClassInfo* EntityClass(const QString& name) {
    const meta::TypeInfo* t = meta::Registry::Instance().FindType(kUnit + u'.' + name);
    return t ? t->AsClass() : nullptr;
}

// Looks only at the fields the class declares itself and compares names with case. A field that
// moved to a base class is therefore not found, which is what the transcription needs, since it
// lists the members of one class. Returns null when there is no match.
const meta::FieldInfo* OwnField(const meta::ClassInfo* cls, const QString& name) {
    for (const meta::FieldInfo* f : cls->OwnFields()) {
        if (f->Name() == name) return f;
    }
    return nullptr;
}

// The counterpart of OwnField for properties, with the same exact match and a null result for
// none. The null is itself an expectation in one place: the identifier must be a field without a
// property.
const meta::PropertyInfo* OwnProperty(const meta::ClassInfo* cls, const QString& name) {
    for (const meta::PropertyInfo* p : cls->OwnProperties()) {
        if (p->Name() == name) return p;
    }
    return nullptr;
}

class ProjectFileEntitiesTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The registry lookups in these tests,
    // EntityClass above all, find nothing until the model types are registered.
    static void SetUpTestSuite() { RegisterModelTypes(); }
};

// ---- classes ----------------------------------------------------------------------------

TEST_F(ProjectFileEntitiesTest, ClassesAreEntitiesOfTheUnitWithTheirTablesAndDisplayAttributes) {
    // The root class is looked up by its C++ type, and each entity's parent is then compared with
    // it by pointer. The entity must derive from it directly: a class put in between would fail
    // even though it still inherits from the root.
    const meta::ClassInfo* root = meta::Registry::Instance().FindClass(typeid(TBOBaseObject));
    ASSERT_NE(root, nullptr);
    for (const EntityClassRow& row : EntityTables()) {
        SCOPED_TRACE(row.name.toStdString());
        const meta::ClassInfo* cls = EntityClass(row.name);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->Name(), row.name);
        EXPECT_EQ(cls->UnitName(), kUnit);
        EXPECT_EQ(cls->ParentClass(), root);
        EXPECT_EQ(cls->GetClassKind(), meta::ClassKind::Entity);
        EXPECT_TRUE(cls->CanCreate());
        EXPECT_EQ(orm::TableName(*cls), row.table);

        // Exactly: Entity, Automapping, Id on ID with GUID generation, then the display attributes.
        QStringList attrs;
        for (const meta::TCustomAttribute* a : cls->Attributes()) {
            if (dynamic_cast<const orm::EntityAttribute*>(a)) {
                attrs << QStringLiteral("Entity");
            } else if (dynamic_cast<const orm::AutomappingAttribute*>(a)) {
                attrs << QStringLiteral("Automapping");
            } else if (auto* id = dynamic_cast<const orm::IdAttribute*>(a)) {
                // Any generator other than the GUID one ends in " ?", which cannot equal the
                // expected "Id ID Guid".
                attrs << QStringLiteral("Id ") + id->memberName +
                             (id->generator == orm::IdGenerator::Guid ? QStringLiteral(" Guid") : QStringLiteral(" ?"));
            } else if (auto* d = dynamic_cast<const DisplayNameAttribute*>(a)) {
                attrs << QStringLiteral("DisplayName ") + d->name;
            } else if (auto* g = dynamic_cast<const DisplayGroupOrderAttribute*>(a)) {
                attrs << QStringLiteral("DisplayGroupOrder ") + g->order;
            } else {
                attrs << QStringLiteral("unexpected ") + QString::fromLatin1(typeid(*a).name());
            }
        }
        // This list is compared without sorting, unlike the words of the members, so the order of
        // the class attributes is checked too. For TIBF_Building it ends with "DisplayName
        // Building" and "DisplayGroupOrder " with nothing after the space; for TIBF_UserRequest it
        // stops after the identifier.
        QStringList expected = {QStringLiteral("Entity"), QStringLiteral("Automapping"), QStringLiteral("Id ID Guid")};
        if (!row.display.isEmpty()) expected << QStringLiteral("DisplayName ") + row.display;
        if (row.hasGroupOrder) expected << QStringLiteral("DisplayGroupOrder ") + row.groupOrder;
        EXPECT_EQ(attrs, expected);

        // The identifier: field ID, a GUID, in the required column <class without T>_ID.
        const meta::FieldInfo* id = OwnField(cls, QStringLiteral("ID"));
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(TypeCode(id->FieldType()), QStringLiteral("guid"));
        const auto* column = id->GetAttribute<orm::ColumnAttribute>();
        ASSERT_NE(column, nullptr);
        // Dropping the first letter turns TIBF_AreaItem into the column IBF_AreaItem_ID.
        // TIBF_AreaItem also has a text member AreaItemID, whose column is AREA_ITEM_ID, so the
        // two must not be confused.
        EXPECT_EQ(column->name, row.name.mid(1) + QStringLiteral("_ID"));
        EXPECT_EQ(column->props, orm::Required);
        // ID is reached as a public field. If it also became a property, it would appear among the
        // declared properties, which the member test compares exactly.
        EXPECT_EQ(OwnProperty(cls, QStringLiteral("ID")), nullptr);
    }
}

TEST_F(ProjectFileEntitiesTest, EnumerationsAreStoredAsOrdinals) {
    struct Case {
        const char* name;
        QStringList values;
    };
    // The order of the names is what counts here, since a stored number is a position in this
    // list. A name inserted in the middle would shift all later ones and give existing rows
    // another meaning; MonitorInspection, the thirteenth name, must stay 12.
    const Case cases[] = {
        {"TEnumFileType",
         {"SiteAssessmentData", "ConsolidatedSiteAssessmentData", "ProposalData", "ConsolidatedProposalData",
          "AcceptedProposalData", "InstallationData", "ConsolidatedInstallationData", "VerificationData",
          "SiteAssessmentDataNoTransformations", "InstallationDataNoTransformations",
          "VerificationDataNoTransformations", "CallbackNoTransformations", "MonitorInspection"}},
        {"TEnumFileState", {"New", "InProgress", "Done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const meta::TypeInfo* t = meta::Registry::Instance().FindType(kUnit + u'.' + QLatin1String(c.name));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Kind(), meta::TypeKind::Enum);
        EXPECT_EQ(t->EnumNames(), c.values);
        const auto* mapping = t->GetAttribute<orm::EnumerationAttribute>();
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->mapping, orm::EnumMappingType::Integer);
    }
    EXPECT_EQ(int(TEnumFileType::MonitorInspection), 12);
    EXPECT_EQ(int(TEnumFileState::Done), 2);

    // Through the registry the stored value of an enumeration is its ordinal.
    TIBF_File file;
    file.SetFileType(TEnumFileType::MonitorInspection);
    file.SetFileState(TEnumFileState::Done);
    const meta::ClassInfo* cls = EntityClass(QStringLiteral("TIBF_File"));
    // Reads the field and not the property, because the field is the mapped member. Its value is
    // already the number, so no name of the enumeration has to be translated on the way.
    EXPECT_EQ(OwnField(cls, QStringLiteral("FFileType"))->GetValue(&file).AsOrdinal(), 12);
    EXPECT_EQ(OwnField(cls, QStringLiteral("FFileState"))->GetValue(&file).AsOrdinal(), 2);
}

// The 27 entity classes of the project files and the library, registered with their
// parents before any store opens; all but the two extension subclasses declare ID.
TEST_F(ProjectFileEntitiesTest, AllEntityClassesOfTheUnitAreRegistered) {
    const std::pair<const char*, const char*> classes[] = {
        {"TIBF_File", "TBOBaseObject"},
        {"TIBF_Area", "TBOBaseObject"},
        {"TIBF_Building", "TBOBaseObject"},
        {"TIBF_UserRequest", "TBOBaseObject"},
        {"TIBF_ControlAreaItem", "TBOBaseObject"},
        {"TIBF_AreaItem", "TBOBaseObject"},
        {"TIBF_ClientInfo", "TBOBaseObject"},
        {"TIBF_BuildingInfo", "TBOBaseObject"},
        {"TIBF_ProjectInfo", "TBOBaseObject"},
        {"TIBF_Utility", "TBOBaseObject"},
        {"TIBF_TieredCost", "TBOBaseObject"},
        {"TIBF_OperatingSchedule", "TBOBaseObject"},
        {"TIBF_ToDo", "TBOBaseObject"},
        {"TIBF_TimeRecord", "TBOBaseObject"},
        {"TIBF_Program", "TBOBaseObject"},
        {"TIBF_MappingProperty", "TBOBaseObject"},
        {"TIBF_AreaItemClassMapping", "TBOBaseObject"},
        {"TIBF_AreaItemClassMappingModule", "TBOBaseObject"},
        {"TIBF_ValueListMapping", "TBOBaseObject"},
        {"TIBF_ValueList", "TBOBaseObject"},
        {"TIBF_UserLinkAssignedToUsers", "TBOBaseObject"},
        {"TIBF_UserLinkVisibleToUsers", "TBOBaseObject"},
        {"TIBF_LibrarySyncClassState", "TBOBaseObject"},
        {"TIBF_LibrarySyncUserState", "TBOBaseObject"},
        {"TIBF_OrganizationStateStore", "TBOBaseObject"},
        {"TIBF_UserExtension", "TIKF_UserExtension"},
        {"TIBF_OrganizationExtensionForBuildings", "TIKF_OrganizationExtension"},
    };
    // Collects what is really registered, so that the check works in both directions. The equal
    // count together with the lookup of each listed name below means that a new entity class of
    // the unit fails this test until it gets a row above.
    QStringList registered;
    for (const meta::ClassInfo* cls : meta::Registry::Instance().Classes()) {
        if (cls->UnitName() == kUnit && cls->HasAttribute<orm::EntityAttribute>()) registered << cls->Name();
    }
    EXPECT_EQ(registered.size(), qsizetype(std::size(classes)));
    for (const auto& [name, parent] : classes) {
        SCOPED_TRACE(name);
        const meta::ClassInfo* cls = EntityClass(QLatin1String(name));
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(registered.contains(QLatin1String(name)));
        ASSERT_NE(cls->ParentClass(), nullptr);
        EXPECT_EQ(cls->ParentClass()->Name(), QLatin1String(parent));
        EXPECT_TRUE(cls->HasAttribute<orm::AutomappingAttribute>());
        const bool extension = QLatin1String(parent) != QLatin1String("TBOBaseObject");
        // A class whose parent is an extension class must neither declare an identifier attribute
        // nor own a field ID; a class directly under TBOBaseObject must have both. The parent name
        // in the row therefore decides which of the two cases is checked.
        EXPECT_EQ(cls->HasAttribute<orm::IdAttribute>(), !extension);
        EXPECT_EQ(OwnField(cls, QStringLiteral("ID")) != nullptr, !extension);
    }
}

// The entity classes that removing an object of a class removes with it, following
// the remove cascades of references and lists.
QStringList RemovedWith(const meta::ClassInfo* start) {
    QStringList removed;
    // A work list of classes still to look at. A class is pushed only when it is first entered in
    // the result, so each one is visited once and references that lead back do not loop. The
    // starting class is never entered, even when a cascade reaches it.
    std::vector<const meta::ClassInfo*> pending{start};
    while (!pending.empty()) {
        const meta::ClassInfo* cls = pending.back();
        pending.pop_back();
        for (const meta::FieldInfo* f : cls->Fields()) {
            orm::CascadeSet cascade;
            if (const auto* one = f->GetAttribute<orm::AssociationAttribute>()) cascade = one->cascade;
            else if (const auto* many = f->GetAttribute<orm::ManyValuedAssociationAttribute>()) cascade = many->cascade;
            if (!cascade.Has(orm::CascadeType::Remove)) continue;
            // Gets from the field type to the entity class behind it, first through the proxy and
            // then through the list. For Areas the way is proxy, list, TIBF_Area; the walk then
            // goes on from there to TIBF_AreaItem and TIBF_ControlAreaItem.
            const meta::TypeInfo* t = f->FieldType()->IsProxy() ? f->FieldType()->ElementType() : f->FieldType();
            const meta::ClassInfo* target = t->IsList() ? t->ElementType()->AsClass() : t->AsClass();
            // The target is entered by name, and the name doubles as the mark that the class has
            // been seen.
            if (target && target != start && !removed.contains(target->Name())) {
                removed << target->Name();
                pending.push_back(target);
            }
        }
    }
    // The order of discovery depends on the stack, so the names are sorted to be comparable with a
    // sorted expectation.
    removed.sort();
    return removed;
}

TEST_F(ProjectFileEntitiesTest, RemovingAFileRemovesItsPartsButNotItsBuildingOrProgram) {
    // Building and program are missing on purpose: their references cascade only save and merge,
    // so the walk stops there. TIBF_TieredCost is not a member of the file in the tables, so it
    // must be reached through one of the other parts.
    QStringList fileParts = {"TIBF_Area",        "TIBF_AreaItem",          "TIBF_ControlAreaItem",
                             "TIBF_Utility",     "TIBF_TieredCost",        "TIBF_OperatingSchedule",
                             "TIBF_ToDo",        "TIBF_UserLinkAssignedToUsers", "TIBF_UserLinkVisibleToUsers",
                             "TIBF_BuildingInfo", "TIBF_ClientInfo",       "TIBF_ProjectInfo"};
    fileParts.sort();
    EXPECT_EQ(RemovedWith(EntityClass(QStringLiteral("TIBF_File"))), fileParts);
    // Removing a building leaves its files; removing an item leaves its area.
    EXPECT_EQ(RemovedWith(EntityClass(QStringLiteral("TIBF_Building"))), QStringList());
    // The item's references to its area and organization do not cascade removal; only its list of
    // controlled items does. The reference Control in that list's entries points back to the item
    // with save and merge alone, so the walk ends after one class.
    EXPECT_EQ(RemovedWith(EntityClass(QStringLiteral("TIBF_AreaItem"))), QStringList{"TIBF_ControlAreaItem"});
    // No cascade anywhere removes orphans.
    for (const meta::ClassInfo* cls : meta::Registry::Instance().Classes()) {
        for (const meta::FieldInfo* f : cls->OwnFields()) {
            // This loop covers each registered class, not just those of the unit. Orphan removal
            // would delete a child as soon as it is taken out of its list, so code that moves a
            // child from one parent to another relies on it staying off.
            const auto* one = f->GetAttribute<orm::AssociationAttribute>();
            const auto* many = f->GetAttribute<orm::ManyValuedAssociationAttribute>();
            EXPECT_FALSE(one && one->cascade.Has(orm::CascadeType::RemoveOrphan)) << f->Name().toStdString();
            EXPECT_FALSE(many && many->cascade.Has(orm::CascadeType::RemoveOrphan)) << f->Name().toStdString();
        }
    }
}

// ---- members ----------------------------------------------------------------------------

TEST_F(ProjectFileEntitiesTest, MembersFollowTheEntityTables) {
    for (const EntityClassRow& table : EntityTables()) {
        SCOPED_TRACE(table.name.toStdString());
        const meta::ClassInfo* cls = EntityClass(table.name);
        ASSERT_NE(cls, nullptr);

        // Declared order: fields (ID first) and properties.
        QStringList expectedFields = {QStringLiteral("ID")}, expectedProps, actualFields, actualProps;
        for (const MemberRow& row : table.members) {
            // A Computed member is left out of the fields and a FieldOnly member out of the
            // properties; all others stand in both lists. For TIBF_Area this leaves SquareFeet out
            // of the fields and FTags out of the properties.
            if (row.setter != Setter::Computed) expectedFields << FieldNameOf(row);
            if (row.setter != Setter::FieldOnly) expectedProps << row.name;
        }
        for (const meta::FieldInfo* f : cls->OwnFields()) actualFields << f->Name();
        for (const meta::PropertyInfo* p : cls->OwnProperties()) actualProps << p->Name();
        EXPECT_EQ(actualFields, expectedFields);
        EXPECT_EQ(actualProps, expectedProps);

        for (const MemberRow& row : table.members) {
            SCOPED_TRACE(row.name.toStdString());
            // Null is the expected value for the half a member does not have. For the other
            // members the pointer is asserted below, before anything reads through it.
            const meta::PropertyInfo* p = row.setter == Setter::FieldOnly ? nullptr : OwnProperty(cls, row.name);
            const meta::FieldInfo* f = row.setter == Setter::Computed ? nullptr : OwnField(cls, FieldNameOf(row));
            if (row.setter != Setter::FieldOnly) {
                ASSERT_NE(p, nullptr);
            }
            if (row.setter != Setter::Computed) {
                ASSERT_NE(f, nullptr);
            }

            // Type, and the property reading its field.
            const QString type = f ? TypeCode(f->FieldType()) : TypeCode(p->PropertyType());
            EXPECT_EQ(type, row.type);
            if (p) {
                EXPECT_TRUE(p->IsReadable());
                // For a Computed member f is null, so this line also checks that the property
                // names no field. For the rest it ties the property to the very field whose type
                // and attributes are compared.
                EXPECT_EQ(p->Field(), f);
                // Direct counts as writable although it reports nothing. What remains as not
                // writable are the ReadOnly members, such as the lists and AreaItemID, and the
                // Computed ones.
                const bool writable = row.setter == Setter::Report || row.setter == Setter::Silent ||
                                      row.setter == Setter::Direct;
                EXPECT_EQ(p->IsWritable(), writable);
            }
            // Display name and the other attributes.
            const auto* display = p ? p->GetAttribute<DisplayNameAttribute>() : nullptr;
            EXPECT_EQ(display ? display->name : QString(), row.display);
            // The default name passed in decides whether a "field=" word appears. For _File the
            // default is F_File and the real field FFile, so the word is produced and the row must
            // contain it. FieldOnly members pass their own name, so they get no such word.
            EXPECT_EQ(ActualWords(p, f, row.setter == Setter::FieldOnly ? row.name : u'F' + row.name), ExpectedWords(row));
        }
    }
}

// Records every PropertyChanged that reaches the editor adapter (all of them, changed
// or not, since the base asks the adapter each time).
class RecordingAdapter : public TDetailViewBOEditorAdapterBase {
public:
    // Used as a probe: the name asked for is noted, and null is returned because there is no
    // editor item behind it.
    TDetailViewEditorItemBase* FindByPropertyName(const QString& propertyName) override {
        names << propertyName;
        return nullptr;
    }
    QStringList names;
};

// A value of the member's type that differs from a new object's value.
meta::TValue DifferentValue(const QString& type, std::vector<std::unique_ptr<rtl::TObject>>& keep) {
    // The question mark is dropped first, so a nullable member is given the plain value of its
    // base type, for example 2.5 for "double?". Each value must differ from the start value of a
    // new object, otherwise the first call of a reporting setter would rightly report no change.
    QString base = type;
    if (base.endsWith(u'?')) base.chop(1);
    if (base == QLatin1String("text")) return meta::TValue(QStringLiteral("changed text"));
    if (base == QLatin1String("int")) return meta::TValue(int32_t(7));
    if (base == QLatin1String("double")) return meta::TValue(2.5);
    if (base == QLatin1String("bool")) return meta::TValue(true);
    if (base == QLatin1String("datetime")) return meta::TValue::FromDateTime(45000.25);
    if (base == QLatin1String("guid"))
        return meta::TValue(rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")));
    // Ordinal 2 exists in both enumerations used by the tables, where TEnumFileState ends at 2,
    // and differs from the 0 of a new object.
    if (base.startsWith(QLatin1String("enum:"))) return meta::TValue(int32_t(2));
    if (base.startsWith(QLatin1String("ref:"))) {
        // Classes of this unit are found by their qualified name. TIKF_Organization, which
        // TIBF_AreaItem refers to, is not an entity of this unit, so the search by simple name has
        // to find it.
        const meta::ClassInfo* target = EntityClass(base.mid(4));
        if (!target) {
            const meta::TypeInfo* t = meta::Registry::Instance().FindTypeBySimpleName(base.mid(4));
            target = t ? t->AsClass() : nullptr;
        }
        if (!target) return meta::TValue();
        // The created object is owned by the caller's list, not by the returned value, which holds
        // only the pointer. The list must therefore outlive each use of the value and of the
        // object that refers to it.
        keep.emplace_back(target->CreateInstance());
        return meta::TValue(keep.back().get());
    }
    // An empty value means that no test value exists for the type. The caller asserts against it,
    // so a new type code in the tables fails openly instead of being skipped.
    return meta::TValue();
}

bool SameValue(const QString& type, const meta::TValue& a, const meta::TValue& b) {
    // When either side is null the answer is whether both are, so null never equals 0 or an empty
    // text. It has to come first, because the comparisons below read the actual values.
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
    // References are equal only when both point to the same object; their contents are not looked
    // at.
    if (type.startsWith(QLatin1String("ref:"))) return a.AsObject() == b.AsObject();
    if (type.startsWith(QLatin1String("enum:"))) return a.AsOrdinal() == b.AsOrdinal();
    if (type.startsWith(QLatin1String("guid"))) return a.AsGuid() == b.AsGuid();
    if (type.startsWith(QLatin1String("text"))) return a.AsString() == b.AsString();
    if (type.startsWith(QLatin1String("bool"))) return a.AsBoolean() == b.AsBoolean();
    // What is left are whole numbers, doubles and date-times, for which a comparison as double is
    // enough. The type code is matched by its beginning, so "bool?" and "text?" have already been
    // handled above.
    return a.AsDouble() == b.AsDouble();
}

// A changed value through a reporting setter reports the property's name with True
// (marking the current file modified); the same value again reports False; silent
// setters and the directly written Boolean slots report nothing. Every setter stores.
TEST_F(ProjectFileEntitiesTest, SettersReportOrStayAsTheTablesSay) {
    for (const EntityClassRow& table : EntityTables()) {
        const meta::ClassInfo* cls = EntityClass(table.name);
        ASSERT_NE(cls, nullptr);
        for (const MemberRow& row : table.members) {
            // Lists, AreaItemID, computed members and plain fields have no setter and are passed
            // over.
            if (row.setter != Setter::Report && row.setter != Setter::Silent && row.setter != Setter::Direct) continue;
            SCOPED_TRACE((table.name + u'.' + row.name).toStdString());
            // A new application, object and adapter for each member keep the counts separate:
            // markCalls starts at zero, so an expected 1 can only come from the member being
            // tested.
            FakeApplication app;
            ApplicationScope scope(&app);
            // Declared before the object so that it is destroyed after it: locals go in reverse
            // order, and the object may still point to a reference target held here.
            std::vector<std::unique_ptr<rtl::TObject>> keep;
            std::unique_ptr<rtl::TObject> obj(cls->CreateInstance());
            RecordingAdapter adapter;
            static_cast<TBOBaseObject*>(obj.get())->SetAdapter(&adapter);
            const meta::PropertyInfo* p = OwnProperty(cls, row.name);
            ASSERT_NE(p, nullptr);
            const meta::TValue value = DifferentValue(row.type, keep);
            ASSERT_FALSE(value.IsEmpty());

            p->SetValue(obj.get(), value);
            EXPECT_TRUE(SameValue(row.type, p->GetValue(obj.get()), value));
            // The second call with the same value is what separates being told about a change from
            // there being one. It must add a name to the adapter's list but not mark the file
            // modified again.
            p->SetValue(obj.get(), value);

            if (row.setter == Setter::Report) {
                EXPECT_EQ(adapter.names, QStringList({row.name, row.name}));
                EXPECT_EQ(app.markCalls, 1);  // only the first call reported a change
                EXPECT_TRUE(app.isModified);
            } else {
                // The Direct rows are B1 to B50 of TIBF_AreaItem. The slots B1 to B10 of TIBF_Area
                // look alike but are Report rows, so the two classes take different branches here.
                EXPECT_TRUE(adapter.names.isEmpty());
                EXPECT_EQ(app.markCalls, 0);
            }
        }
    }
}

TEST_F(ProjectFileEntitiesTest, NullablesCompareNullsEqualAndNullDifferentFromZero) {
    struct Case {
        const char* label;
        rtl::Nullable<double> before, after;
        bool changed;
    };
    const Case cases[] = {
        {"null to null", {}, {}, false},
        {"null to 0", {}, 0.0, true},
        {"0 to null", 0.0, {}, true},
        {"0 to 0", 0.0, 0.0, false},
        {"1 to 2", 1.0, 2.0, true},
    };
    for (const Case& c : cases) {
        FakeApplication app;
        ApplicationScope scope(&app);
        TIBF_AreaItem item;
        // The starting value is set before the adapter is attached, and the count is reset below,
        // so that only the second call is measured. Without that the row "1 to 2" would count two
        // changes.
        item.SetF7(c.before);
        RecordingAdapter adapter;
        item.SetAdapter(&adapter);
        app.markCalls = 0;
        item.SetF7(c.after);
        EXPECT_EQ(adapter.names, QStringList{QStringLiteral("F7")}) << c.label;
        // Null and 0 are different states, so going either way between them marks the file
        // modified, while null to null does not. The name reaches the adapter in all five cases,
        // with or without a change.
        EXPECT_EQ(app.markCalls, c.changed ? 1 : 0) << c.label;
        EXPECT_EQ(item.F7(), c.after) << c.label;
    }
    // Texts compare exactly, case included.
    FakeApplication app;
    ApplicationScope scope(&app);
    TIBF_Area area;
    area.SetName(QStringLiteral("Lobby"));
    app.markCalls = 0;
    area.SetName(QStringLiteral("lobby"));
    EXPECT_EQ(app.markCalls, 1);
}

TEST_F(ProjectFileEntitiesTest, ReferenceSettersCompareTheReferencedObject) {
    FakeApplication app;
    ApplicationScope scope(&app);
    // The files are declared before the area, so they still exist when the area that refers to
    // them is destroyed.
    TIBF_File first, second;
    TIBF_Area area;
    RecordingAdapter adapter;
    area.SetAdapter(&adapter);
    area.Set_File(&first);
    area.Set_File(&first);
    area.Set_File(&second);
    area.Set_File(nullptr);
    area.Set_File(nullptr);
    // The property name as declared, with its leading underscore.
    EXPECT_EQ(adapter.names, QStringList(5, QStringLiteral("_File")));
    // Of the five calls only three change the reference: nothing to first, first to second, and
    // second to nothing. Setting first again and clearing twice compare equal, yet all five calls
    // pass on the property name.
    EXPECT_EQ(app.markCalls, 3);
    EXPECT_EQ(area._File(), nullptr);
}

// New objects: empty lists, no references, null nullables, empty texts, false, zero.
TEST_F(ProjectFileEntitiesTest, NewObjectsStartEmpty) {
    for (const EntityClassRow& table : EntityTables()) {
        const meta::ClassInfo* cls = EntityClass(table.name);
        ASSERT_NE(cls, nullptr);
        std::unique_ptr<rtl::TObject> obj(cls->CreateInstance());
        for (const meta::PropertyInfo* p : cls->OwnProperties()) {
            SCOPED_TRACE((table.name + u'.' + p->Name()).toStdString());
            // FullFileID and SquareFeet are calculated from other members and have no start value
            // of their own; their results for unset members are covered by the tests of these
            // operations.
            if (!p->Field()) continue;  // computed
            const meta::TValue v = p->GetValue(obj.get());
            const meta::TypeInfo* t = p->PropertyType();
            // Lists are tested before other classes, because a list type is a class too and would
            // otherwise be expected to be null. A list must exist from the start and be empty,
            // while a reference must be null.
            if (t->IsList()) {
                ASSERT_NE(v.AsObject(), nullptr);
                // The element type is not known here at compile time, so the count is taken
                // through the operations that the registry holds for the list type.
                EXPECT_EQ(t->ListOperations()->count(v.AsObject()), 0);
            } else if (t->IsNullable()) {
                EXPECT_TRUE(v.IsNull());
            } else if (t->IsClass()) {
                EXPECT_EQ(v.AsObject(), nullptr);
            } else if (t->Kind() == meta::TypeKind::String) {
                EXPECT_TRUE(v.AsString().isEmpty());
            } else if (t->Kind() == meta::TypeKind::Guid) {
                EXPECT_TRUE(v.AsGuid().IsEmpty());
            } else {
                // Covers the plain numbers, date-times, Booleans and enumerations: read as a
                // double, false and the first name of an enumeration are 0 as well. A new file
                // thus starts as SiteAssessmentData in state New.
                EXPECT_EQ(v.AsDouble(), 0.0);
            }
        }
    }
    // The list containers are the object's own, one per list member.
    TIBF_File a, b;
    EXPECT_NE(a.Areas(), b.Areas());
    EXPECT_NE(static_cast<void*>(a.Areas()), static_cast<void*>(a.Utilities()));
}

// ---- mapping ----------------------------------------------------------------------------

// Every mapped-by list of every entity names a reference of its child class back to
// the owner's class.
TEST_F(ProjectFileEntitiesTest, MappedByListsNameTheChildsReferenceToTheOwner) {
    int checked = 0;
    for (const meta::ClassInfo* owner : meta::Registry::Instance().Classes()) {
        if (!owner->HasAttribute<orm::EntityAttribute>()) continue;
        for (const meta::FieldInfo* f : owner->OwnFields()) {
            const auto* many = f->GetAttribute<orm::ManyValuedAssociationAttribute>();
            // Lists without a mapped-by name keep their link in a column of their own in the
            // child's table, so there is no child reference to look for.
            if (!many || many->mappedBy.isEmpty()) continue;
            SCOPED_TRACE((owner->Name() + u'.' + f->Name()).toStdString());
            const meta::TypeInfo* list = f->FieldType()->IsProxy() ? f->FieldType()->ElementType() : f->FieldType();
            ASSERT_TRUE(list->IsList());
            const meta::ClassInfo* child = list->ElementType()->AsClass();
            ASSERT_NE(child, nullptr);
            const meta::FieldInfo* back = nullptr;
            for (const meta::FieldInfo* cf : child->Fields()) {
                // The name given in the mapping is a field name, not a property name: Areas of
                // TIBF_File says FFile, which is the field behind _File in TIBF_Area. A difference
                // in case alone leaves back null and fails.
                if (cf->Name() == many->mappedBy) back = cf;  // exact, case included
            }
            ASSERT_NE(back, nullptr) << many->mappedBy.toStdString();
            EXPECT_NE(back->GetAttribute<orm::AssociationAttribute>(), nullptr);
            const meta::TypeInfo* target = back->FieldType()->IsProxy() ? back->FieldType()->ElementType() : back->FieldType();
            ASSERT_NE(target->AsClass(), nullptr);
            // The reference may be declared with a base class of the owner, so inheritance is
            // enough and the same class is not required.
            EXPECT_TRUE(owner->InheritsFrom(target->AsClass()));
            ++checked;
        }
    }
    // Guards against a loop that checks nothing, for example when no entity is registered or no
    // list carries the attribute. All the checks above would then pass without having run.
    EXPECT_GT(checked, 0);
}

// The columns of the project-file tables, transcribed from the entity tables: the
// identifier column, columns named by rule, explicit columns with their declared
// width, join columns of references, and the columns that lists of other classes add
// (an explicit foreign join column, or one the store names itself: "derived").
enum class Origin { Id, Rule, Explicit, Join, Foreign, Derived };

// The constructor lets the tables leave out the length and the referenced table where they have no
// meaning. Name and origin are always given.
struct ExpectedColumn {
    ExpectedColumn(QString name, Origin origin, int length = 0, QString references = QString())
        : name(std::move(name)), origin(origin), length(length), references(std::move(references)) {}
    QString name;
    Origin origin;
    int length;          // explicit columns: the declared width (-1 unlimited)
    QString references;  // join and list columns: the table they point to
};

ExpectedColumn Join(const char* name, const char* table) { return {QLatin1String(name), Origin::Join, 0, QLatin1String(table)}; }

struct ExpectedTable {
    QString table;
    QString cls;
    std::vector<ExpectedColumn> columns;
};

// Shorthand for runs of columns whose names follow from the field names; length and reference stay
// unset.
std::vector<ExpectedColumn> RuleColumns(std::initializer_list<const char*> names) {
    std::vector<ExpectedColumn> columns;
    for (const char* n : names) columns.push_back({QLatin1String(n), Origin::Rule});
    return columns;
}

// The numbered counterpart of RuleColumns, with both bounds inclusive. "S100_", 1, 50 with length
// 100 gives S100_1 to S100_50, each expected to be declared 100 wide.
std::vector<ExpectedColumn> ColumnBank(const QString& prefix, int first, int last, Origin origin, int length = 0) {
    std::vector<ExpectedColumn> columns;
    for (int n = first; n <= last; ++n) columns.push_back({prefix + QString::number(n), origin, length});
    return columns;
}

// Joins the parts in order. As with Rows, the position of each part is checked, here against the
// columns of the mapping and of the built table.
std::vector<ExpectedColumn> Columns(std::initializer_list<std::vector<ExpectedColumn>> parts) {
    std::vector<ExpectedColumn> columns;
    for (const auto& part : parts) columns.insert(columns.end(), part.begin(), part.end());
    return columns;
}

// Names by rule drop the leading F of the field and put underscores between the words, in
// capitals: FTags becomes TAGS and FCompareID becomes COMPARE_ID. The field counts, not the
// property, so AuditScriptData is stored in AUDIT_SCRIPT_DATAS. The numbered slots follow their
// own spelling, F1 staying F1 while FSExpressions1 becomes SEXPRESSIONS_1. Lists of the class
// itself do not appear; columns that lists of other classes add stand last.
const std::vector<ExpectedTable>& ExpectedSchema() {
    static const std::vector<ExpectedTable> schema = {
        {"IBF_FILE", "TIBF_File",
         Columns({{{"IBF_File_ID", Origin::Id}},
                  RuleColumns({"FILE_TYPE", "ATTACHMENTS", "TRANSFORMATION_GROUPS", "LOCKED"}),
                  {Join("IBF_File_Building_ID", "IBF_BUILDING")},
                  RuleColumns({"FILE_MEASURES", "IS_ARCHIVED", "FILE_ID", "FILE_PROPOSALS", "GOOGLE_ADDRESS",
                               "DEFAULT_OPERATING_SCHEDULE", "LAST_MODIFIED_DATE", "FILE_TYPE_INDEX"}),
                  {Join("IBF_File_Program_ID", "IBF_PROGRAM")},
                  RuleColumns({"SELECTED_PROGRAMS"}),
                  {Join("IBF_File_BuildingInfo_ID", "IBF_BUILDING_INFO")},
                  RuleColumns({"FILE_STATE"}),
                  {Join("IBF_File_ClientInfo_ID", "IBF_CLIENT_INFO"), Join("IBF_File_ProjectInfo_ID", "IBF_PROJECT_INFO")},
                  RuleColumns({"PROPOSAL_RESULTS", "AREA_ITEM_NOTES", "FILE_NOTES", "AREA_NOTES", "FILE_DRAWINGS",
                               "DEFAULT_OPERATING_SCHEDULE_IN_PEAK", "SIGNABLE_DOCUMENTS", "SELECTED_FUNDING_SOURCES",
                               "HISTORY", "CONFIGURATION", "GLOBAL_SCRIPT_PROPERTIES", "AUDIT_SCRIPT_DATAS"}),
                  {{"LIST_IBF_UserExtension_TransferFiles_ID", Origin::Foreign, 0, "IBF_USER_EXTENSION"}}})},
        {"IBF_AREA", "TIBF_Area",
         Columns({{{"IBF_Area_ID", Origin::Id}},
                  RuleColumns({"OVERRIDE_ENERGY_REDUCTION", "AREA_STATUS", "AREA_COUNT"}),
                  {Join("IBF_Area_File_ID", "IBF_FILE")},
                  RuleColumns({"DEFAULT_OPERATING_SCHEDULE", "DESCRIPTION", "LAST_MODIFIED_DATE", "WIDTH",
                               "PROPOSED_POWER_DENSITY", "TAGS", "LOCATION", "HEIGHT", "NAME", "AREA_TYPE", "DEPTH",
                               "COMPARE_ID", "EXISTING_WATTS", "AREA_NOTES", "HISTORY", "CONFIGURATION",
                               "ALLOWED_CLASS_MAPPING_MODULE"}),
                  ColumnBank("S100_", 1, 10, Origin::Rule),
                  RuleColumns({"S8000_1", "SUNLIMITED_1"}),
                  ColumnBank("F", 1, 10, Origin::Rule), ColumnBank("I", 1, 10, Origin::Rule),
                  ColumnBank("B", 1, 10, Origin::Rule)})},
        {"IBF_BUILDING", "TIBF_Building",
         Columns({{{"IBF_Building_ID", Origin::Id}}, RuleColumns({"LONGITUDE", "GOOGLE_ADDRESS", "LATITUDE"})})},
        {"IBF_USER_REQUEST", "TIBF_UserRequest",
         Columns({{{"IBF_UserRequest_ID", Origin::Id}},
                  RuleColumns({"IS_DECLINED", "COMMENT", "SENDER_ID", "FILE_ID", "ORIGINAL_PROGRAM_TITLE"}),
                  {{"LIST_IBF_UserExtension_UserRequests_ID", Origin::Derived, 0, "IBF_USER_EXTENSION"}}})},
        {"IBF_CONTROL_AREA_ITEM", "TIBF_ControlAreaItem",
         Columns({{{"IBF_ControlAreaItem_ID", Origin::Id}},
                  RuleColumns({"CONTROLLED_COUNT"}),
                  {Join("IBF_ControlAreaItem_Control_ID", "IBF_AREA_ITEM")},
                  RuleColumns({"AREA_ITEM_LINK_ID"})})},
        {"IBF_AREA_ITEM", "TIBF_AreaItem",
         Columns({{{"IBF_AreaItem_ID", Origin::Id}, Join("IBF_AreaItem_Area_ID", "IBF_AREA")},
                  RuleColumns({"ITEM_COUNT", "LAST_MODIFIED_DATE", "UTILITY_UNIT_INCENTIVE", "OPERATING_SCHEDULE",
                               "AREA_ITEM_ID", "AREA_ITEM_HASH_ID", "POWER_DENSITY_EXEMPT", "NAME", "MATERIAL_COST",
                               "LABOR_COST", "OTHER_COSTS"}),
                  {Join("IBF_AreaItem_Organization_ID", "IKF_ORGANIZATION")},
                  RuleColumns({"ALLOCATION_NAME", "USE_DEEMED_SAVINGS", "DEEMED_SAVING_GAS", "DEEMED_SAVING_OIL",
                               "DEEMED_SAVING_ELECTRICITY", "DEEMED_SAVING_WATER", "CLASS_IDENTIFIER",
                               "MAINTENANCE_COST_PER_YEAR", "ENERGY_CONSUMPTION_RATE_ELECTRICITY",
                               "ENERGY_CONSUMPTION_RATE_WATER", "ENERGY_CONSUMPTION_RATE_OIL",
                               "ENERGY_CONSUMPTION_RATE_GAS", "CONTROL_ENERGY_CONSUMPTION_RATE_SAVINGS_PERCENTAGE"}),
                  {{"SUNLIMITED_1", Origin::Explicit, -1}, {"S8000_1", Origin::Explicit, 8000}},
                  ColumnBank("S100_", 1, 50, Origin::Explicit, 100),
                  ColumnBank("F", 1, 70, Origin::Rule), ColumnBank("I", 1, 20, Origin::Rule),
                  ColumnBank("B", 1, 50, Origin::Rule),
                  RuleColumns({"OPERATING_SCHEDULE_IN_PEAK", "IS_RECOMMENDATION_ITEM", "MEASURE_ID", "ADDITIONAL_NOTE",
                               "INSTALLER_ID", "HISTORY", "CONFIGURATION", "FILTER_PROPERTY"}),
                  ColumnBank("SEXPRESSIONS_", 1, 10, Origin::Rule),
                  RuleColumns({"MEASURE_UNIT", "DEEMED_SAVING_PROPANE", "ENERGY_CONSUMPTION_RATE_PROPANE",
                               "DEEMED_SAVING_OTHER", "ENERGY_CONSUMPTION_RATE_OTHER", "DYNAMIC_VISIBILITY",
                               "IS_EXISTING_AND_RECOMMENDED", "IS_ALL_FUNDING_SOURCES", "MUST_BE_CHANGED", "UNIT_QTY",
                               "UNIT_MATERIAL_COST", "UNIT_LABOR_COST"})})},
    };
    return schema;
}

QString ColumnText(const ExpectedColumn& c) {
    // Indexed by the number of the origin, so the texts must stand in the same order as the
    // enumerators. A new origin needs its text at the same place.
    static const char* const origins[] = {"id", "rule", "explicit", "join", "foreign", "derived"};
    QString text = c.name + u' ' + QLatin1String(origins[int(c.origin)]);
    // The width is written only for explicit columns, as in "S8000_1 explicit 8000". A reference
    // adds its table, as in "IBF_Area_File_ID join -> IBF_FILE". Both sides of the mapping test go
    // through this function, so they can differ only in content, not in wording.
    if (c.origin == Origin::Explicit) text += u' ' + QString::number(c.length);
    if (!c.references.isEmpty()) text += QStringLiteral(" -> ") + c.references;
    return text;
}

const meta::ClassInfo* TargetClass(const meta::FieldInfo* f) {
    // Takes a reference or a list, lazy or not, to the entity class behind it, by unwrapping the
    // proxy and then the list.
    const meta::TypeInfo* t = f->FieldType()->IsProxy() ? f->FieldType()->ElementType() : f->FieldType();
    return t->IsList() ? t->ElementType()->AsClass() : t->AsClass();
}

// The columns of a class's table as the registry's mapping gives them: its own fields in
// declared order, then the list columns that other entities put into it (a list
// without explicit column gets LIST_<owner class without T>_<member>_ID).
QStringList MappedColumns(const meta::ClassInfo* cls) {
    QStringList columns;
    for (const meta::FieldInfo* f : cls->OwnFields()) {
        if (f->HasAttribute<orm::TransientAttribute>()) continue;
        if (f->HasAttribute<orm::ManyValuedAssociationAttribute>()) continue;  // in the child's table
        if (f->HasAttribute<orm::AssociationAttribute>()) {
            // A reference without a join column gets a text that no expected column has, so the
            // failure names the field instead of ending on a null pointer.
            const auto* join = f->GetAttribute<orm::JoinColumnAttribute>();
            columns << ColumnText({join ? join->name : QStringLiteral("(no join column) ") + f->Name(), Origin::Join, 0,
                                   orm::TableName(*TargetClass(f))});
        } else if (f->Name() == QLatin1String("ID")) {
            // This branch has to come before the explicit one: the identifier carries a column
            // attribute as well and would otherwise be described as an explicit column with a
            // width.
            columns << ColumnText({orm::ColumnName(*f), Origin::Id});
        } else if (const auto* column = f->GetAttribute<orm::ColumnAttribute>()) {
            columns << ColumnText({column->name, Origin::Explicit, column->length});
        } else {
            columns << ColumnText({orm::ColumnName(*f), Origin::Rule});
        }
    }
    // A list without a mapped-by name is declared in one class but stored in the table of another.
    // To find such columns of this class, the fields of each registered entity have to be
    // searched, and what is found follows the class's own columns.
    for (const meta::ClassInfo* other : meta::Registry::Instance().Classes()) {
        if (!other->HasAttribute<orm::EntityAttribute>()) continue;
        for (const meta::FieldInfo* f : other->OwnFields()) {
            const auto* many = f->GetAttribute<orm::ManyValuedAssociationAttribute>();
            // Keeps only lists that hold exactly this class and have no reference on the child's
            // side; the others already have their join column among the child's own fields.
            if (!many || !many->mappedBy.isEmpty() || TargetClass(f) != cls) continue;
            if (const auto* foreign = f->GetAttribute<orm::ForeignJoinColumnAttribute>()) {
                columns << ColumnText({foreign->name, Origin::Foreign, 0, orm::TableName(*other)});
            } else {
                // The first letter is dropped from both names. The list field FUserRequests of
                // TIBF_UserExtension thus gives LIST_IBF_UserExtension_UserRequests_ID in the
                // table of TIBF_UserRequest.
                columns << ColumnText({QStringLiteral("LIST_") + other->Name().mid(1) + u'_' + f->Name().mid(1) +
                                           QStringLiteral("_ID"),
                                       Origin::Derived, 0, orm::TableName(*other)});
            }
        }
    }
    return columns;
}

TEST_F(ProjectFileEntitiesTest, MappingGivesTheTablesAndColumnsOfTheEntityTables) {
    for (const ExpectedTable& table : ExpectedSchema()) {
        SCOPED_TRACE(table.table.toStdString());
        const meta::ClassInfo* cls = EntityClass(table.cls);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(orm::TableName(*cls), table.table);
        QStringList expected;
        for (const ExpectedColumn& c : table.columns) expected << ColumnText(c);
        // Compared as ordered lists, so a missing, added, renamed or moved column each makes this
        // fail.
        EXPECT_EQ(MappedColumns(cls), expected);
    }
}

// ---- the built database -----------------------------------------------------------------

// A fresh database file built from the whole mapping, and a manager on it.
class ProjectFileDatabaseTest : public ModelStoreFixture {};

// The stored columns of a table, described like the expected ones: the name, then
// "id" for the primary key, the declared width of text columns, "null" for nullable
// columns and the table a foreign key points to.
QStringList DescribedStoredColumns(orm::TSQLiteConnection& connection, const QString& table) {
    // Foreign keys are read first, because table_info does not mention them; the map then adds the
    // target table to each column.
    QHash<QString, QString> references;
    orm::Statement keys(connection, QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(table));
    while (keys.Step()) references.insert(keys.ColumnText(3), keys.ColumnText(2));
    QStringList columns;
    orm::Statement info(connection, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    // In table_info, column 1 is the name, 2 the declared type, 3 the not-null mark and 5 the
    // position in the primary key, which is 0 for columns outside it.
    while (info.Step()) {
        const QString name = info.ColumnText(1);
        const QString type = info.ColumnText(2).toUpper();
        QString text = name;
        if (info.ColumnInt64(5) != 0) text += QStringLiteral(" id");
        // Only text types leave a word. Other types add nothing, so such a column is compared by
        // its name, its null mark and its reference.
        if (type == QLatin1String("TEXT")) text += QStringLiteral(" text unlimited");
        else if (type.startsWith(QLatin1String("VARCHAR("))) text += QStringLiteral(" text ") + type.mid(8).chopped(1);
        // SQLite allows null in a primary key that is not an integer one unless the column is
        // declared NOT NULL. The expected text for the identifier is only "id", so the built
        // column must carry that declaration.
        if (info.ColumnInt64(3) == 0) text += QStringLiteral(" null");
        if (references.contains(name)) text += QStringLiteral(" -> ") + references.value(name);
        columns << text;
    }
    return columns;
}

TEST_F(ProjectFileDatabaseTest, BuiltTablesHaveExactlyTheColumnsOfTheEntityTables) {
    // What each column must be, from the member tables: the identifier is the key; a
    // text is declared 100 wide unless its column says otherwise; nullable forms and
    // references may hold null, the other values may not.
    for (const ExpectedTable& table : ExpectedSchema()) {
        SCOPED_TRACE(table.table.toStdString());
        const meta::ClassInfo* cls = EntityClass(table.cls);
        ASSERT_NE(cls, nullptr);
        // Two maps lead from a column to the type code in the member tables: column to field, then
        // field to type. Columns added by lists of other classes are in neither and give an empty
        // type, which does no harm because their origin is handled before the type is looked at.
        QHash<QString, QString> typeOfField;
        for (const EntityClassRow& row : EntityTables()) {
            if (row.name != table.cls) continue;
            for (const MemberRow& m : row.members) typeOfField.insert(FieldNameOf(m), m.type);
        }
        QHash<QString, QString> fieldOfColumn;
        for (const meta::FieldInfo* f : cls->OwnFields()) {
            if (const auto* join = f->GetAttribute<orm::JoinColumnAttribute>()) fieldOfColumn.insert(join->name, f->Name());
            else if (!f->HasAttribute<orm::ManyValuedAssociationAttribute>()) fieldOfColumn.insert(orm::ColumnName(*f), f->Name());
        }
        QStringList expected;
        for (const ExpectedColumn& c : table.columns) {
            QString text = c.name;
            const QString type = typeOfField.value(fieldOfColumn.value(c.name));
            if (c.origin == Origin::Id) {
                text += QStringLiteral(" id");
            } else if (c.origin != Origin::Rule && c.origin != Origin::Explicit) {
                // Join, foreign and derived columns are all references: they may be null and must
                // have a foreign key to the table named in the schema.
                text += QStringLiteral(" null -> ") + c.references;
            } else {
                if (type.startsWith(QLatin1String("text"))) {
                    // The size given to a property has no influence on the width: GoogleAddress of
                    // the file has size 200 but its column is expected 100 wide. S8000_1 shows
                    // both cases, with 100 in IBF_AREA, where the column is named by rule, and
                    // 8000 in IBF_AREA_ITEM, where it is explicit.
                    const int width = c.origin == Origin::Explicit ? c.length : 100;
                    text += width < 0 ? QStringLiteral(" text unlimited") : QStringLiteral(" text ") + QString::number(width);
                }
                // The question mark of the type code decides about null. FILE_ID is expected as
                // "FILE_ID text 100" and FILE_MEASURES, a nullable text, as "FILE_MEASURES text
                // 100 null".
                if (type.endsWith(u'?')) text += QStringLiteral(" null");
            }
            expected << text;
        }
        EXPECT_EQ(DescribedStoredColumns(*connection, table.table), expected);
    }
}

TEST_F(ProjectFileDatabaseTest, TheDatabaseHasATableForEveryEntityOfTheUnit) {
    const char* const tables[] = {
        "IBF_FILE", "IBF_AREA", "IBF_BUILDING", "IBF_USER_REQUEST", "IBF_CONTROL_AREA_ITEM", "IBF_AREA_ITEM",
        "IBF_CLIENT_INFO", "IBF_BUILDING_INFO", "IBF_PROJECT_INFO", "IBF_UTILITY", "IBF_TIERED_COST",
        "IBF_OPERATING_SCHEDULE", "IBF_TO_DO", "IBF_TIME_RECORD", "IBF_PROGRAM", "IBF_MAPPING_PROPERTY",
        "IBF_AREA_ITEM_CLASS_MAPPING", "IBF_AREA_ITEM_CLASS_MAPPING_MODULE", "IBF_VALUE_LIST_MAPPING",
        "IBF_VALUE_LIST", "IBF_USER_LINK_ASSIGNED_TO_USERS", "IBF_USER_LINK_VISIBLE_TO_USERS",
        "IBF_LIBRARY_SYNC_CLASS_STATE", "IBF_LIBRARY_SYNC_USER_STATE", "IBF_ORGANIZATION_STATE_STORE",
        "IBF_USER_EXTENSION", "IBF_ORGANIZATION_EXTENSION_FOR_BUILDINGS",
    };
    QStringList stored;
    // In LIKE an underscore stands for any one character, so it is escaped to match the real
    // prefix "IBF_". The backslashes are doubled for the C++ literal.
    orm::Statement list(*connection,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'IBF\\_%' ESCAPE '\\'"));
    while (list.Step()) stored << list.ColumnText(0);
    QStringList expected;
    for (const char* t : tables) expected << QLatin1String(t);
    // The query asks for no order, so both lists are sorted and only the set of tables counts.
    stored.sort();
    expected.sort();
    EXPECT_EQ(stored, expected);
}

// A project file with every kind of part, each list holding `count` entries. Not saved.
TIBF_File* MakeFile(TIBF_Building* building, TIBF_Program* program, int count) {
    // For a given count the file gets that many areas and count times count items, each item with
    // one control link. With 2 this makes 2 areas, 4 items and 4 links. Building and program are
    // passed in so that several files can share them.
    auto* file = new TIBF_File();
    file->SetFileID(QStringLiteral("1024"));
    file->SetBuilding(building);  // the building's Files list is the inverse side: filled on loading
    file->Set_Program(program);
    file->SetBuildingInfo(new TIBF_BuildingInfo());
    file->SetClientInfo(new TIBF_ClientInfo());
    file->SetProjectInfo(new TIBF_ProjectInfo());
    for (int n = 0; n < count; ++n) {
        auto* area = new TIBF_Area();
        area->SetName(QStringLiteral("Area %1").arg(n));
        // Both sides of the link are set by hand. The area's reference fills the join column, and
        // the file's list is what the cascades follow when the file is saved or removed. The items
        // and control links below are joined in the same way.
        area->Set_File(file);
        file->Areas()->Add(area);
        for (int i = 0; i < count; ++i) {
            auto* item = new TIBF_AreaItem();
            item->SetName(QStringLiteral("Item %1.%2").arg(n).arg(i));
            item->SetArea(area);
            area->AreaItems()->Add(item);
            auto* control = new TIBF_ControlAreaItem();
            control->SetControl(item);
            item->ControlledItems()->Add(control);
        }
        // Inside the outer loop but outside the inner one, so the remaining parts are added once
        // for each area and not once for each item.
        AddFileParts(file);
    }
    return file;
}

TEST_F(ProjectFileDatabaseTest, RemovingAFileRemovesItsPartsAndLeavesItsBuildingAndProgram) {
    auto* building = new TIBF_Building();
    auto* program = new TIBF_Program();
    // The two files differ in size, and they share one building and one program. The removal can
    // then be seen to take the larger file's parts and nothing of the other's.
    TIBF_File* file = MakeFile(building, program, 2);
    TIBF_File* other = MakeFile(building, program, 1);
    manager->Save(file);
    manager->Save(other);
    struct Expect {
        const char* table;
        int64_t saved, removed;
    };
    // The saved numbers follow from MakeFile with 2 and 1: 2 + 1 = 3 areas, 4 + 1 = 5 items and as
    // many control links. After the removal only the smaller file is left, so each table holds one
    // row. Building and program count 1 throughout, being shared and not reached by the removal.
    const Expect counts[] = {
        {"IBF_FILE", 2, 1},
        {"IBF_AREA", 3, 1},
        {"IBF_AREA_ITEM", 5, 1},
        {"IBF_CONTROL_AREA_ITEM", 5, 1},
        {"IBF_UTILITY", 3, 1},
        {"IBF_TIERED_COST", 3, 1},
        {"IBF_OPERATING_SCHEDULE", 3, 1},
        {"IBF_TO_DO", 3, 1},
        {"IBF_USER_LINK_ASSIGNED_TO_USERS", 3, 1},
        {"IBF_USER_LINK_VISIBLE_TO_USERS", 3, 1},
        {"IBF_BUILDING_INFO", 2, 1},
        {"IBF_CLIENT_INFO", 2, 1},
        {"IBF_PROJECT_INFO", 2, 1},
        {"IBF_BUILDING", 1, 1},
        {"IBF_PROGRAM", 1, 1},
    };
    for (const Expect& c : counts) EXPECT_EQ(Count(c.table), c.saved) << c.table;
    // Copied as a value so that the file can be looked up after the store has been reopened,
    // without touching the old object.
    const rtl::TGUID otherId = other->ID;

    manager->Remove(file);
    for (const Expect& c : counts) EXPECT_EQ(Count(c.table), c.removed) << c.table;

    // Read back: the other file is whole, its building and program are there.
    Reopen();
    auto* loaded = manager->Find<TIBF_File>(otherId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Areas()->Count(), 1);
    EXPECT_EQ((*loaded->Areas())[0]->AreaItems()->Count(), 1);
    ASSERT_NE(loaded->Building(), nullptr);
    // The building's list was not filled when the files were made, so the entry found here comes
    // from the stored reference. It is one and not two, because the removed file's row is gone.
    EXPECT_EQ(loaded->Building()->Files()->Count(), 1);
    EXPECT_NE(loaded->_Program(), nullptr);
}

TEST_F(ProjectFileDatabaseTest, RemovingABuildingLeavesItsFiles) {
    auto* building = new TIBF_Building();
    auto* program = new TIBF_Program();
    TIBF_File* file = MakeFile(building, program, 1);
    manager->Save(file);
    const rtl::TGUID fileId = file->ID;

    // The building has a list of its files, but that list cascades only save and merge. Removing
    // the building must therefore take its own row and leave the file's row with all its parts.
    manager->Remove(building);
    EXPECT_EQ(Count("IBF_BUILDING"), 0);
    EXPECT_EQ(Count("IBF_FILE"), 1);
    EXPECT_EQ(Count("IBF_AREA"), 1);

    Reopen();
    auto* loaded = manager->Find<TIBF_File>(fileId);
    ASSERT_NE(loaded, nullptr);
    // Null after reopening means that the row no longer refers to the removed building. The join
    // column allows null, so the file can stay without one.
    EXPECT_EQ(loaded->Building(), nullptr);
    EXPECT_EQ(loaded->Areas()->Count(), 1);
}

TEST_F(ProjectFileDatabaseTest, StoredValuesComeBackExactly) {
    auto* file = new TIBF_File();
    file->SetFileType(TEnumFileType::MonitorInspection);
    file->SetFileState(TEnumFileState::Done);
    // A document of several megabytes in a column declared 100 wide.
    QString measures;
    // The text contains letters that take two and three bytes in UTF-8, so its length in bytes
    // differs from its length in characters. Code that confused the two would cut or damage it.
    // SQLite does not enforce the width in a VARCHAR declaration, so the whole text has to come
    // back.
    measures.reserve(3'000'000);
    while (measures.size() < 3'000'000) measures += QStringLiteral("{\"measure\":\"\u00e9\u20ac\",\"n\":12345},");
    file->SetFileMeasures(measures);
    auto* area = new TIBF_Area();
    area->Set_File(file);
    file->Areas()->Add(area);
    auto* item = new TIBF_AreaItem();
    item->SetArea(area);
    area->AreaItems()->Add(item);
    const QString long20000(20000, u'x');
    item->SetS8000_1(long20000);
    // 20,001 characters in a column declared 100 wide, one more than the text in S8000_1, so that
    // a mix-up of the two slots would show.
    item->SetS100_50(long20000 + u'y');
    item->SetSUnlimited_1(QString());  // empty text, not null
    // False is set explicitly, while B8 is left alone, so the two can be told apart after loading:
    // one must read false, the other null.
    item->SetB7(false);
    manager->Save(file);
    const rtl::TGUID fileId = file->ID;
    // Read with plain SQL, past the mapping, to show that the cell really holds the number. The
    // load further down alone would also succeed if the name of the enumeration were written and
    // read consistently.
    EXPECT_EQ(connection->QueryText(QStringLiteral("SELECT FILE_TYPE FROM IBF_FILE")), QStringLiteral("12"));
    EXPECT_EQ(connection->QueryText(QStringLiteral("SELECT FILE_STATE FROM IBF_FILE")), QStringLiteral("2"));

    Reopen();
    auto* loaded = manager->Find<TIBF_File>(fileId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FileType(), TEnumFileType::MonitorInspection);
    EXPECT_EQ(loaded->FileState(), TEnumFileState::Done);
    EXPECT_EQ(loaded->FileMeasures(), rtl::Nullable<QString>(measures));
    ASSERT_EQ(loaded->Areas()->Count(), 1);
    ASSERT_EQ((*loaded->Areas())[0]->AreaItems()->Count(), 1);
    TIBF_AreaItem* back = (*(*loaded->Areas())[0]->AreaItems())[0];
    EXPECT_EQ(back->S8000_1(), rtl::Nullable<QString>(long20000));
    EXPECT_EQ(back->S100_50(), rtl::Nullable<QString>(long20000 + u'y'));
    // The slot set to an empty text and the slot never set sit side by side here. The first must
    // come back as a value, the second as null.
    EXPECT_EQ(back->SUnlimited_1(), rtl::Nullable<QString>(QString()));
    EXPECT_EQ(back->S100_1(), rtl::Nullable<QString>());
    EXPECT_EQ(back->B7(), rtl::Nullable<bool>(false));
    EXPECT_EQ(back->B8(), rtl::Nullable<bool>());
    // The identifier column is filled from the row, never by a setter.
    EXPECT_EQ(back->AreaItemID(), QString());
}

// The slot banks are held only once set: a loaded item's slots change between null,
// empty text, zero, false and values, and the flush writes exactly those cells (a
// slot never written stays NULL in the row).
TEST_F(ProjectFileDatabaseTest, SlotChangesAfterALoadAreFlushedAndReadBack) {
    auto* file = new TIBF_File();
    auto* area = new TIBF_Area();
    area->Set_File(file);
    file->Areas()->Add(area);
    auto* item = new TIBF_AreaItem();
    item->SetArea(area);
    area->AreaItems()->Add(item);
    item->SetS100_3(QStringLiteral("three"));
    item->SetF5(1.5);
    item->SetB9(true);
    item->SetSExpressions10(QStringLiteral("{}"));
    manager->Save(file);
    const rtl::TGUID itemId = item->ID;
    // The SQLite function quote writes null as the word NULL and puts texts in single quotes, so
    // null and empty text look different. It is also needed for the joining, since || with a null
    // operand would turn the whole result into null.
    const QString row = QStringLiteral(
        "SELECT quote(S100_3) || ',' || quote(S100_4) || ',' || quote(F5) || ',' || quote(F6) || ',' || quote(I2) "
        "|| ',' || quote(B9) || ',' || quote(B10) || ',' || quote(SEXPRESSIONS_10) FROM IBF_AREA_ITEM");
    EXPECT_EQ(connection->QueryText(row), QStringLiteral("'three',NULL,1.5,NULL,NULL,1,NULL,'{}'"));

    Reopen();
    auto* loaded = manager->Find<TIBF_AreaItem>(itemId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->S100_3(), rtl::Nullable<QString>(QStringLiteral("three")));
    EXPECT_EQ(loaded->F5(), rtl::Nullable<double>(1.5));
    EXPECT_EQ(loaded->B9(), rtl::Nullable<bool>(true));
    EXPECT_TRUE(loaded->S100_4().IsNull());
    EXPECT_TRUE(loaded->F6().IsNull());
    // One slot for each kind of change: a text to null, null to an empty text, 1.5 to 0, null to
    // 0, and true to false. The three changes to 0 and false would be lost if a zero were taken
    // for "not set".
    loaded->SetS100_3(rtl::Nullable<QString>());
    loaded->SetS100_4(QString());
    loaded->SetF5(0.0);
    loaded->SetI2(0);
    loaded->SetB9(false);
    // Through reflection as the script and mapping accessors write: a null to a slot
    // never written, a value to another.
    const meta::ClassInfo* cls = meta::ClassOf(loaded);
    // Writing null to a slot that was never set must leave it null, and the cell stays NULL after
    // the flush.
    cls->FindProperty(u"F6")->SetValue(loaded, meta::TValue::Null());
    // Goes to the field itself and not through the property. The property must then show the
    // value, and the flush must notice the change although no setter was called.
    cls->FindField(u"FB10")->SetValue(loaded, meta::TValue(true));
    EXPECT_EQ(cls->FindProperty(u"B10")->GetValue(loaded).AsBoolean(), true);
    EXPECT_TRUE(cls->FindProperty(u"I3")->GetValue(loaded).IsNull());
    manager->Flush();
    // The cells in the order of the query: S100_3 cleared, S100_4 empty, F5 zero, F6 untouched, I2
    // zero, B9 false, B10 true, and SEXPRESSIONS_10, which was not changed, still as saved.
    EXPECT_EQ(connection->QueryText(row), QStringLiteral("NULL,'',0.0,NULL,0,0,1,'{}'"));

    Reopen();
    loaded = manager->Find<TIBF_AreaItem>(itemId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->S100_3().IsNull());
    EXPECT_EQ(loaded->S100_4(), rtl::Nullable<QString>(QString()));
    EXPECT_EQ(loaded->F5(), rtl::Nullable<double>(0.0));
    EXPECT_EQ(loaded->I2(), rtl::Nullable<int32_t>(0));
    EXPECT_EQ(loaded->B9(), rtl::Nullable<bool>(false));
    EXPECT_EQ(loaded->B10(), rtl::Nullable<bool>(true));
    EXPECT_EQ(loaded->GetSExpressions(), QStringList{QStringLiteral("{}")});

    // A refresh drops unsaved slot values: a slot set since the load reads null again
    // when its cell is NULL, a stored value comes back.
    loaded->SetF6(6.0);
    loaded->SetS100_4(QStringLiteral("unsaved"));
    loaded->SetS100_9(QString());
    manager->Refresh(loaded);
    EXPECT_TRUE(loaded->F6().IsNull());
    EXPECT_EQ(loaded->S100_4(), rtl::Nullable<QString>(QString()));
    EXPECT_TRUE(loaded->S100_9().IsNull());
    EXPECT_EQ(loaded->B10(), rtl::Nullable<bool>(true));
    EXPECT_TRUE(loaded->S100_3().IsNull());
}

// 2,000 areas of 10 items each: saved, then changed and flushed, then loaded back
// whole through the lazy lists of a manager that has loaded nothing.
TEST_F(ProjectFileDatabaseTest, ALargeFileSavesFlushesAndLoadsBackComplete) {
    constexpr int kAreas = 2000;
    constexpr int kItemsPerArea = 10;
    auto* file = new TIBF_File();
    file->SetFileID(QStringLiteral("large"));
    for (int a = 0; a < kAreas; ++a) {
        auto* area = new TIBF_Area();
        area->SetName(QStringLiteral("Area %1").arg(a));
        area->Set_File(file);
        file->Areas()->Add(area);
        for (int i = 0; i < kItemsPerArea; ++i) {
            auto* item = new TIBF_AreaItem();
            item->SetName(QStringLiteral("Item %1.%2").arg(a).arg(i));
            item->SetItemCount(i);
            // The value depends on both the area and the item, so an item loaded into the wrong
            // place is noticed. The check below repeats the same expression, and SQLite keeps
            // doubles in full, so an exact comparison works.
            item->SetF1(a + i / 10.0);
            item->SetArea(area);
            area->AreaItems()->Add(item);
        }
    }
    manager->Save(file);
    const rtl::TGUID fileId = file->ID;
    // Changes after the save: one new area with one item (reached through the save
    // cascades) and a changed value of a saved item.
    auto* late = new TIBF_Area();
    late->SetName(QStringLiteral("Area %1").arg(kAreas));
    late->Set_File(file);
    file->Areas()->Add(late);
    auto* lateItem = new TIBF_AreaItem();
    lateItem->SetName(QStringLiteral("Item %1.0").arg(kAreas));
    lateItem->SetArea(late);
    late->AreaItems()->Add(lateItem);
    (*(*file->Areas())[7]->AreaItems())[3]->SetName(QStringLiteral("renamed"));
    // Has to write both kinds of change at once: the new rows and the one changed name.
    manager->Flush();

    Reopen();
    auto* loaded = manager->Find<TIBF_File>(fileId);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Areas()->Count(), kAreas + 1);
    int items = 0;
    // Mismatches are counted and checked once at the end, since a separate expectation for each of
    // some 20,000 items could flood the output.
    int wrong = 0;
    for (int a = 0; a < loaded->Areas()->Count(); ++a) {
        TIBF_Area* area = (*loaded->Areas())[a];
        // The area at position a must be the one named with a, so the list has to come back in the
        // order in which it was filled, with the late area last. The second condition checks that
        // the reference leads to the same object that was loaded, not to a second copy of it.
        if (area->Name() != QStringLiteral("Area %1").arg(a) || area->_File() != loaded) ++wrong;
        for (int i = 0; i < area->AreaItems()->Count(); ++i) {
            TIBF_AreaItem* item = (*area->AreaItems())[i];
            ++items;
            const QString name = (a == 7 && i == 3) ? QStringLiteral("renamed") : QStringLiteral("Item %1.%2").arg(a).arg(i);
            if (item->Name() != name || item->Area() != area) ++wrong;
            // The late item, in the area with index kAreas, was given neither a count nor a value
            // for F1, so it is left out of this comparison.
            if (a < kAreas && (item->ItemCount() != rtl::Nullable<int32_t>(i) || item->F1() != rtl::Nullable<double>(a + i / 10.0)))
                ++wrong;
        }
    }
    EXPECT_EQ(items, kAreas * kItemsPerArea + 1);
    EXPECT_EQ(wrong, 0);
}

// ---- operations -------------------------------------------------------------------------

TEST_F(ProjectFileEntitiesTest, FullFileIDJoinsFileIDPrefixAndNumber) {
    struct Case {
        const char* fileID;
        TEnumFileType type;
        rtl::Nullable<int32_t> index;
        const char* expected;
    };
    // The pattern is file ID, slash, prefix, hyphen and the index plus one. An unset index counts
    // as 0, so it ends in 1, and -1 ends in 0. The types without transformations and
    // MonitorInspection have no prefix, but the hyphen stays, as in "7/-4" for index 3. The
    // largest 32-bit index gives 2147483648, so the addition must be done in a wider type.
    const Case cases[] = {
        {"1024", TEnumFileType::ProposalData, 2, "1024/PL-3"},
        {"1024", TEnumFileType::MonitorInspection, {}, "1024/-1"},
        {"", TEnumFileType::SiteAssessmentData, 0, "/SA-1"},
        {"7", TEnumFileType::ConsolidatedSiteAssessmentData, {}, "7/CSA-1"},
        {"7", TEnumFileType::ConsolidatedProposalData, 1, "7/CPL-2"},
        {"7", TEnumFileType::AcceptedProposalData, 9, "7/APL-10"},
        {"7", TEnumFileType::InstallationData, 0, "7/IN-1"},
        {"7", TEnumFileType::ConsolidatedInstallationData, 0, "7/CIN-1"},
        {"7", TEnumFileType::VerificationData, 0, "7/VE-1"},
        {"7", TEnumFileType::SiteAssessmentDataNoTransformations, 0, "7/-1"},
        {"7", TEnumFileType::InstallationDataNoTransformations, 0, "7/-1"},
        {"7", TEnumFileType::VerificationDataNoTransformations, 0, "7/-1"},
        {"7", TEnumFileType::CallbackNoTransformations, 3, "7/-4"},
        {"7", TEnumFileType::ProposalData, -1, "7/PL-0"},
        {"7", TEnumFileType::ProposalData, std::numeric_limits<int32_t>::max(), "7/PL-2147483648"},
    };
    const meta::PropertyInfo* property = OwnProperty(EntityClass(QStringLiteral("TIBF_File")), QStringLiteral("FullFileID"));
    ASSERT_NE(property, nullptr);
    for (const Case& c : cases) {
        TIBF_File file;
        file.SetFileID(QString::fromUtf8(c.fileID));
        file.SetFileType(c.type);
        file.SetFileTypeIndex(c.index);
        EXPECT_EQ(file.FullFileID(), QString::fromUtf8(c.expected)) << c.expected;
        // The property is computed and has no field, so its registered getter is checked beside
        // the direct call.
        EXPECT_EQ(property->GetValue(&file).AsString(), QString::fromUtf8(c.expected));
    }
    // A stored ordinal outside the enumeration gives no prefix either.
    TIBF_File file;
    file.SetFileID(QStringLiteral("9"));
    // Written through the field, since the setter takes the enumeration type and this number has
    // no name in it: the last ordinal is 12. The index is unset, so the result ends in 1.
    OwnField(EntityClass(QStringLiteral("TIBF_File")), QStringLiteral("FFileType"))->SetValue(&file, meta::TValue(int32_t(40)));
    EXPECT_EQ(file.FullFileID(), QStringLiteral("9/-1"));
}

TEST_F(ProjectFileEntitiesTest, GetRealPowerDensitiesIsAnEmptyArrayText) {
    TIBF_File file;
    EXPECT_EQ(file.GetRealPowerDensities(), QStringLiteral("[]"));
    // The operation must also be callable by name through the registry, without arguments, and
    // give the same text.
    const meta::MethodInfo* method = EntityClass(QStringLiteral("TIBF_File"))->FindMethod(u"GetRealPowerDensities");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->ParameterCount(), 0);
    EXPECT_EQ(method->Invoke(&file).AsString(), QStringLiteral("[]"));
}

TEST_F(ProjectFileEntitiesTest, SquareFeetIsWidthTimesDepthWhenBothAreSet) {
    struct Case {
        rtl::Nullable<double> width, depth, expected;
    };
    // An unset side gives an unset result even when the other side is 0, while 0 times 5 is a real
    // 0. Negative sides are not rejected: -2 times 3 gives -6.
    const Case cases[] = {
        {{}, {}, {}}, {{}, 0.0, {}}, {0.0, {}, {}}, {{}, 3.0, {}}, {0.0, 5.0, 0.0}, {2.5, 4.0, 10.0}, {-2.0, 3.0, -6.0},
    };
    const meta::PropertyInfo* property = OwnProperty(EntityClass(QStringLiteral("TIBF_Area")), QStringLiteral("SquareFeet"));
    ASSERT_NE(property, nullptr);
    for (const Case& c : cases) {
        TIBF_Area area;
        area.SetWidth(c.width);
        area.SetDepth(c.depth);
        EXPECT_EQ(area.SquareFeet(), c.expected);
        const meta::TValue v = property->GetValue(&area);
        EXPECT_EQ(v.IsNull(), c.expected.IsNull());
        // The number is read only when one is expected, since a null result has none to compare.
        if (c.expected.HasValue()) {
            EXPECT_EQ(v.AsDouble(), c.expected.Value());
        }
    }
}

TEST_F(ProjectFileEntitiesTest, ClassIdentifierAndExpressionsComeFromTheAreaItemOnly) {
    TIBF_AreaItem item;
    // The calls go through the base class to show that the area item overrides the operation. A
    // function of the same name that merely hid the base one would still return the empty text
    // here.
    TBOBaseObject& asBase = item;
    EXPECT_EQ(asBase.GetClassIdentifier(), QString());
    item.SetClassIdentifier(QStringLiteral("LightingFixture"));
    EXPECT_EQ(asBase.GetClassIdentifier(), QStringLiteral("LightingFixture"));
    // Through reflection too (the base's virtual operation).
    const meta::MethodInfo* method = EntityClass(QStringLiteral("TIBF_AreaItem"))->FindMethod(u"GetClassIdentifier");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->Invoke(&item).AsString(), QStringLiteral("LightingFixture"));

    // The other entities of the file keep the base behaviour.
    TIBF_File file;
    TIBF_Area area;
    // A filled ordinary text slot must not be taken for an expression: the area has no such slots,
    // so its list stays empty.
    area.SetS100_1(QStringLiteral("x"));
    // The list type is written out because the two addresses have different pointer types, from
    // which a common element type could not be deduced.
    for (TBOBaseObject* other : std::initializer_list<TBOBaseObject*>{&file, &area}) {
        EXPECT_EQ(other->GetClassIdentifier(), QString());
        EXPECT_TRUE(other->GetSExpressions().isEmpty());
        // Null here means that the class has no such document. The area item behaves differently
        // and returns an empty document when nothing is stored.
        EXPECT_EQ(other->GetDynamicVisibilities(), nullptr);
    }
}

TEST_F(ProjectFileEntitiesTest, GetSExpressionsListsTheNonEmptyDocumentsInSlotOrder) {
    struct Case {
        const char* label;
        std::vector<std::pair<int, rtl::Nullable<QString>>> slots;
        QStringList expected;
    };
    // The slots are filled out of order, 7 before 2, to show that the result follows the slot
    // numbers and not the order of setting. Unset and empty slots leave no gap in the list, while
    // a single space counts as content and is kept.
    const Case cases[] = {
        {"none", {}, {}},
        {"second and seventh",
         {{7, QStringLiteral("seven")}, {2, QStringLiteral("two")}, {3, QString()}, {5, rtl::Nullable<QString>()}},
         {"two", "seven"}},
        {"first and last", {{10, QStringLiteral("ten")}, {1, QStringLiteral("one")}}, {"one", "ten"}},
        {"only empty texts", {{1, QString()}, {4, QStringLiteral("")}}, {}},
        {"white space is a text", {{6, QStringLiteral(" ")}}, {" "}},
    };
    const meta::ClassInfo* cls = EntityClass(QStringLiteral("TIBF_AreaItem"));
    for (const Case& c : cases) {
        TIBF_AreaItem item;
        for (const auto& [n, text] : c.slots) {
            // The slot number is known only at run time, so the setter is found by its name. The
            // value may be null, which goes through the same call.
            OwnProperty(cls, QStringLiteral("SExpressions") + QString::number(n))->SetValue(&item, meta::TValue(text));
        }
        EXPECT_EQ(item.GetSExpressions(), c.expected) << c.label;
    }
}

TEST_F(ProjectFileEntitiesTest, DynamicVisibilitiesAreKeptAsDocumentText) {
    FakeApplication app;
    ApplicationScope scope(&app);
    TIBF_AreaItem item;
    struct Case {
        const char* label;
        rtl::Nullable<QString> stored;
        int entries;
    };
    const Case cases[] = {
        {"null", {}, 0},
        {"empty", QString(), 0},
        {"JSON null", QStringLiteral("null"), 0},
        {"a document", QStringLiteral("{\"items\":[{\"mappedPropertyName\":\"watts\",\"isVisible\":false}]}"), 1},
    };
    for (const Case& c : cases) {
        item.SetDynamicVisibility(c.stored);
        // Each call returns a document that the caller has to delete, hence the unique_ptr. Unset,
        // empty and JSON null texts all give a document without entries, not a null pointer.
        std::unique_ptr<JSONDynamicVisibilities> document(item.GetDynamicVisibilities());
        ASSERT_NE(document, nullptr) << c.label;
        EXPECT_EQ(document->items.Count(), c.entries) << c.label;
    }
    // Malformed text is an error, not an empty document.
    item.SetDynamicVisibility(QStringLiteral("{\"items\":"));
    // The call is expected to throw before there is anything to delete; the delete only frees the
    // document in case it does return one.
    EXPECT_THROW(delete item.GetDynamicVisibilities(), json::EJsonParseError);

    // Setting a document stores its text through the reporting setter; no document
    // stores an empty, not null, text.
    RecordingAdapter adapter;
    item.SetAdapter(&adapter);
    // The values stored so far have marked the application modified as well, so the count starts
    // again, just as the adapter sees only what follows.
    app.markCalls = 0;
    JSONDynamicVisibilities document;
    // The name goes in as "Watts" and is stored as "watts", so the expected text below has it in
    // lower case. The background colour was not given and is written as 0.
    document.AddOrModify(QStringLiteral("Watts"), false);
    item.SetDynamicVisibilities(&document);
    EXPECT_EQ(item.DynamicVisibility(),
              rtl::Nullable<QString>(QStringLiteral(
                  "{\"items\":[{\"mappedPropertyName\":\"watts\",\"isVisible\":false,\"backgroundColor\":0}]}")));
    // Put back to null first, so that the empty text stored by the next call is a change of its
    // own. Together with the document set before, that makes the three names and the three marks
    // expected below.
    item.SetDynamicVisibility(rtl::Nullable<QString>());
    item.SetDynamicVisibilities(nullptr);
    ASSERT_TRUE(item.DynamicVisibility().HasValue());
    EXPECT_EQ(item.DynamicVisibility().Value(), QString());
    EXPECT_EQ(adapter.names, QStringList(3, QStringLiteral("DynamicVisibility")));
    EXPECT_EQ(app.markCalls, 3);
}

// The save hook of the area item without a class mapping for it: the time stamp is
// renewed and the stored hash kept (the hashes of mapped items: ContentHashTest).
TEST_F(ProjectFileEntitiesTest, OnSavingStampsUtcAndKeepsTheHashWithoutAClassMapping) {
    struct Case {
        const char* label;
        QString stored;
    };
    const Case cases[] = {{"new item", QString()}, {"stored hash", QStringLiteral("OLD")}};
    // Local time five hours behind UTC.
    rtl::FakeClock clock(45000.5, -5.0);
    rtl::ClockScope clockScope(clock);
    for (const Case& c : cases) {
        FakeApplication app;
        ApplicationScope scope(&app);
        TIBF_AreaItem item;
        // No class mapping has this name, which is the condition for the hash to be kept, both as
        // an empty text and as "OLD".
        item.SetClassIdentifier(QStringLiteral("NoSuchMapping"));
        item.SetAreaItemHashID(c.stored);
        RecordingAdapter adapter;
        item.SetAdapter(&adapter);
        app.markCalls = 0;

        // Called through the base class, in the way a general save step would reach it without
        // knowing the entity.
        static_cast<TBOBaseObject&>(item).OnSaving();

        EXPECT_EQ(item.AreaItemHashID(), c.stored) << c.label;
        // Stamping the time must not look like an edit by the user: the save itself would
        // otherwise mark the file as modified again.
        EXPECT_TRUE(adapter.names.isEmpty()) << c.label;
        EXPECT_EQ(app.markCalls, 0) << c.label;
        // Compared with the small tolerance of EXPECT_DOUBLE_EQ, because 5/24 has no exact binary
        // form and the result depends on how the sum is formed.
        EXPECT_DOUBLE_EQ(item.LastModifiedDate(), 45000.5 + 5.0 / 24.0) << c.label;
    }
}

}  // namespace
