// The helper classes scripts use, reached through the reflection registry as the
// script host defines them: string lists that scripts create, the utilities, the
// user profile and the rows of a bulk query.

#include "engine/expression/ExpressionRegistration.h"
#include "engine/expression/ScriptHelperClasses.h"
#include "engine/expression/ScriptStringList.h"

#include "model/FileInfo.h"
#include "model/Settings.h"

#include "platform/meta/Registry.h"
#include "platform/script/Interpreter.h"
#include "platform/script/RegistryBinding.h"

#include <gtest/gtest.h>

namespace {

using rtl::Variant;
using script::ScriptError;

// Turns the collected script errors into text of the form "message (line:column)", one per line.
// The tests stream it into their assertions, so a script that fails unexpectedly shows its own
// errors in the test output; no errors give empty text.
QString Describe(const std::vector<ScriptError>& errors) {
    QStringList lines;
    for (const auto& e : errors) lines << QStringLiteral("%1 (%2:%3)").arg(e.Message).arg(e.Line).arg(e.Column);
    return lines.join(QLatin1Char('\n'));
}

// An interpreter prepared as the script host prepares it: the helper classes
// defined, "Utilities" and "User" added.
class ScriptHelpers : public ::testing::Test {
protected:
    // The types have to be registered first, because DefineRegisteredClass finds a class by its
    // name. The error handler is set before anything is defined, so it is in place for whatever
    // follows. A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a
    // half-prepared interpreter.
    void SetUp() override {
        RegisterExpressionTypes();
        In.SetErrorHandler([this](const ScriptError& e) { Errors.push_back(e); });
        ASSERT_TRUE(script::DefineRegisteredClass(In, QStringLiteral("TDataAccessorBulkResult")));
        ASSERT_TRUE(script::DefineRegisteredClass(In, QStringLiteral("TKelvaneStringList")));
        // The tests depend on this order and these values: index 0 is the electricity meter
        // costing 1200.5, index 1 the gas utility costing 300.
        AddUtility(QStringLiteral("Main meter"), QStringLiteral("Electricity"), 1200.5, 5300);
        AddUtility(QStringLiteral("Gas"), QStringLiteral("Natural Gas"), 300, 800);
        // The interpreter gets the address of a fixture member, so the script works on the same
        // object that the test inspects after the run.
        ASSERT_TRUE(script::AddRegisteredObject(In, QStringLiteral("Utilities"), &Utilities));
        User.SetfullName(QStringLiteral("Pat Doe"));
        ASSERT_TRUE(script::AddRegisteredObject(In, QStringLiteral("User"), &User));
    }

    // Sets only four properties. Peak cost, account number and the rest keep the values of a new
    // object, which the script in UtilitiesAndUserAsNamedObjects relies on when it adds CostPeak
    // to Cost. The new object is handed to the list and not deleted here.
    void AddUtility(const QString& name, const QString& fuelType, double cost, double usage) {
        auto* u = new TDataAccessorUtility();
        u->SetName(name);
        u->SetFuelType(fuelType);
        u->SetCost(cost);
        u->SetUsage(usage);
        Utilities.items()->Add(u);
    }

    // Each call replaces the interpreter's source and then calls the script function named Run, so
    // every source passed in must define one. The args become its parameters. Errors is not
    // cleared here: a test that counts errors over several runs must clear it in between.
    Variant Run(const QString& source, const QVector<Variant>& args = {}, bool* ok = nullptr) {
        In.SetSource(source);
        return In.Call(QStringLiteral("Run"), args, ok);
    }

    // Host objects outlive the interpreter.
    TDataAccessorUtilities Utilities;
    TDataAccessorUser User;
    // Members are destroyed in reverse order of declaration, so the interpreter has to stay below
    // Utilities and User, whose addresses it was given.
    script::Interpreter In;
    // Filled by the handler set in SetUp, and keeps growing over successive runs until a test
    // clears it.
    std::vector<ScriptError> Errors;
};

// ---- TKelvaneStringList --------------------------------------------------------------

TEST_F(ScriptHelpers, StringListCreatedFilledIndexedCountedAndFreed) {
    bool ok = false;
    // The adds give gas, Electric; inserting at 0 makes it water, gas, Electric; the assignment to
    // l[1] turns gas into gas!. The default index therefore both reads and writes.
    // IndexOf('ELECTRIC') finds index 2 although the case differs, and the absent 'coal' gives -1.
    const Variant result = Run(QStringLiteral(
        "function Run;\nvar l, i, s;\nbegin\n"
        "  l := TKelvaneStringList.CreateList;\n"
        "  l.Add('gas');\n"
        "  l.Add('Electric');\n"
        "  l.Insert(0, 'water');\n"
        "  l[1] := l[1] + '!';\n"
        "  s := '';\n"
        "  for i := 0 to l.Count - 1 do\n"
        "    s := s + l[i] + ';';\n"
        "  Result := s + IntToStr(l.IndexOf('ELECTRIC')) + ' ' + IntToStr(l.IndexOf('coal')) + ' ' + l.CommaText;\n"
        "  l.Free;\n"
        "end;"), {}, &ok);
    EXPECT_TRUE(ok) << Describe(Errors).toStdString();
    EXPECT_EQ(result, Variant(QStringLiteral("water;gas!;Electric;2 -1 water,gas!,Electric")));

    // A freed list is gone for the script; one still alive goes with Clear.
    Run(QStringLiteral("function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.Create;\n  l.Free;\n"
                       "  Result := l.Count;\nend;"), {}, &ok);
    // Using the freed list must end in a reported error rather than reach the destroyed object.
    // The position is that of the later use, l.Count on the sixth line of the source, not that of
    // the Free.
    EXPECT_FALSE(ok);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Message, QStringLiteral("Object has already been freed"));
    EXPECT_EQ(Errors[0].Line, 6);
    // Drops the expected error, so that the check for no errors at the end covers only the run
    // below and the Clear.
    Errors.clear();
    // The text mixes a CR LF pair with a lone LF. The pair counts as one break, so the items are
    // a, b and c, and Count is 3. The list is held by a script-level variable and not freed by the
    // script, which leaves it alive when the run ends.
    EXPECT_EQ(Run(QStringLiteral("var kept;\nfunction Run;\nbegin\n  kept := TKelvaneStringList.CreateList;\n"
                                 "  kept.Text := 'a'#13#10'b'#10'c';\n  Result := kept.Count;\nend;")),
              Variant(3));
    In.Clear();
    EXPECT_TRUE(Errors.empty()) << Describe(Errors).toStdString();
}

// A host method that raises ends the run; the error reaches the callback with the
// position of the call, and the interpreter stays usable.
TEST_F(ScriptHelpers, StringListErrorsEndTheRunWithThePosition) {
    // One statement that must fail, with the exact message and the column, counted from 1, where
    // the error is reported.
    struct Case {
        const char* Statement;
        const char* Message;
        int Column;
    };
    // The list holds the single item 'a' when the statement runs, so index 1 is already out of
    // bounds for Items. For a member the column is that of its name: in "  l.Delete(5);" the D is
    // character 5. For the default index it is the bracket: in "  Result := l[3];" that is
    // character 14.
    const Case cases[] = {
        {"  Result := l[3];", "List index out of bounds (3)", 14},
        {"  l.Delete(5);", "List index out of bounds (5)", 5},
        {"  l.Insert(-1, 'x');", "List index out of bounds (-1)", 5},
        {"  l.Items[1] := 'y';", "List index out of bounds (1)", 5},
        {"  l.Add;", "Not enough actual parameters for 'Add'", 5},
        {"  l.Add('a', 'b');", "Too many actual parameters for 'Add'", 5},
        {"  l.Count := 2;", "Property 'Count' is read-only", 5},
    };
    for (const Case& c : cases) {
        Errors.clear();
        // Starts as true so that the false expected below can only come from the call itself.
        bool ok = true;
        // The tested statement replaces %1 on the sixth line, after the header, var, begin, the
        // creation and the Add. Lines put in or taken out above it shift the line number expected
        // below.
        Run(QStringLiteral("function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Add('a');\n%1\n"
                           "  Result := 'not reached';\nend;")
                .arg(QString::fromUtf8(c.Statement)),
            {}, &ok);
        EXPECT_FALSE(ok) << c.Statement;
        // Has to be an ASSERT, since the checks that follow read Errors[0]. Exactly one error also
        // shows that the run did not go on to report a second one.
        ASSERT_EQ(Errors.size(), 1u) << c.Statement;
        // Wrong argument counts and the write to a read-only property are also expected as run
        // errors, not only the bad indexes: the script variable l has no declared type.
        EXPECT_EQ(Errors[0].Kind, ScriptError::Phase::Run) << c.Statement;
        EXPECT_EQ(Errors[0].Message, QString::fromUtf8(c.Message)) << c.Statement;
        EXPECT_EQ(Errors[0].Line, 6) << c.Statement;
        EXPECT_EQ(Errors[0].Column, c.Column) << c.Statement;
    }
    Errors.clear();
    // Uses the same interpreter after the seven failures. Add returns the index of the new item, 0
    // in an empty list, and it is called directly on the created list without a variable to hold
    // it.
    EXPECT_EQ(Run(QStringLiteral("function Run;\nbegin\n  Result := TKelvaneStringList.CreateList.Add('z');\nend;")),
              Variant(0));
    EXPECT_TRUE(Errors.empty()) << Describe(Errors).toStdString();
}

// Works on the C++ class directly, without interpreter or registry, so a failure here points to
// the list itself and not to the script binding.
TEST(KelvaneStringList, TextAndCommaText) {
    TKelvaneStringList l;
    struct TextCase {
        QString Set;
        QStringList Items;
    };
    // CR LF, LF and CR each end a line. A break at the end adds no further item, so "a\n" is one
    // item, while a break alone is one empty item and empty text is none. The list is shared by
    // the cases, so each SetText must also replace what the previous case left.
    const TextCase cases[] = {
        {QStringLiteral("a\r\nb\nc\rd"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("a\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\r\n"), {QString()}},
        {QString(), {}},
    };
    for (const TextCase& c : cases) {
        l.SetText(c.Set);
        EXPECT_EQ(l.Items(), c.Items) << c.Set.toStdString();
    }
    l.SetText(QStringLiteral("x\r\ny"));
    // Reading the text back does not restore the original breaks: each item is followed by a
    // single LF, the last one included.
    EXPECT_EQ(l.Text(), QStringLiteral("x\ny\n"));

    // Outside quotes a blank separates items just as a comma does; inside quotes both belong to
    // the item. This gives one, then "two, three" as a single item, then four.
    l.SetCommaText(QStringLiteral("one,\"two, three\" four"));
    EXPECT_EQ(l.Items(), QStringList({QStringLiteral("one"), QStringLiteral("two, three"), QStringLiteral("four")}));
    l.SetItem(2, QStringLiteral("say \"hi\""));
    // An item holding a comma, blank or quote is written in quotes, with its inner quotes doubled,
    // while the plain item one stays bare.
    EXPECT_EQ(l.CommaText(), QStringLiteral("one,\"two, three\",\"say \"\"hi\"\"\""));
    // An index equal to Count is allowed for Insert and appends. With three items in the list, the
    // new one lands at index 3.
    l.Insert(l.Count(), QStringLiteral("last"));
    EXPECT_EQ(l.GetItem(3), QStringLiteral("last"));
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    // The C++ caller gets the exception itself; in a script the same kind of failure arrives as a
    // run error through the handler.
    EXPECT_THROW(l.GetItem(0), rtl::EListError);
}

// ---- utilities, user, bulk results ------------------------------------------------

TEST_F(ScriptHelpers, UtilitiesAndUserAsNamedObjects) {
    bool ok = false;
    // The text starts with the count 2, then each fuel type with Cost + CostPeak, where CostPeak
    // is still 0: 1200.5 and 300. The script goes on reading User after User.Free, which must work
    // for a host object, unlike a list the script created. The user name was not set, hence the
    // empty brackets.
    const Variant result = Run(QStringLiteral(
        "function Run;\nvar i, s;\nbegin\n"
        "  s := IntToStr(Utilities.items.Count);\n"
        "  for i := 0 to Utilities.items.Count - 1 do\n"
        "    s := s + ' ' + Utilities.items[i].FuelType + '=' + FloatToStr(Utilities.items[i].Cost + Utilities.items[i].CostPeak);\n"
        "  Utilities.items[1].AccountNumber := 'A-7';\n"
        "  User.organizationID := 'org-1';\n"
        "  Utilities.items[0].Free;\n"
        "  Utilities.Free;\n"
        "  User.Free;\n"
        "  Result := s + ' ' + User.fullName + ' [' + User.userName + ']';\n"
        "end;"), {}, &ok);
    EXPECT_TRUE(ok) << Describe(Errors).toStdString();
    EXPECT_EQ(result, Variant(QStringLiteral("2 Electricity=1200.5 Natural Gas=300 Pat Doe []")));
    // Objects of the host stay with the host, whatever the script frees.
    ASSERT_EQ(Utilities.items()->Count(), 2);
    // The script wrote this through the named object; finding it here shows that it changed the
    // host's own utility and not a copy.
    EXPECT_EQ(Utilities.items()->GetItem(1)->AccountNumber(), QStringLiteral("A-7"));
    EXPECT_EQ(User.organizationID(), QStringLiteral("org-1"));
    EXPECT_EQ(User.fullName(), QStringLiteral("Pat Doe"));
}

TEST_F(ScriptHelpers, BulkResultRowsRead) {
    // Lives on the stack, so a Free in the script that really deleted it would corrupt the test.
    TDataAccessorBulkResult result;
    auto* exchange = new TDataAccessorBulkResultRow();
    exchange->SetareaID(QStringLiteral("{A1}"));
    exchange->SethasRecommendation(true);
    exchange->SethasExisting(true);
    exchange->SetexistingCount(2);
    exchange->SetrecommendedCount(3);
    exchange->SetunitItemPrice(12.5);
    exchange->SetrecommendedValues(Variant::ArrayOf({Variant(QStringLiteral("LED")), Variant(40)}));
    // The second value is Null, not an unset Variant. The script tells the two apart, using
    // VarIsNull for this element and VarIsEmpty for the arrays the second row never received.
    exchange->SetexistingValues(Variant::ArrayOf({Variant(QStringLiteral("CFL")), Variant::Null()}));
    result.items()->Add(exchange);
    result.items()->Add(new TDataAccessorBulkResultRow());  // as a new row starts
    bool ok = false;
    // Traced through: the count 2, the area {A1}, 2 * 3 = 6, the price 12.5, the first elements
    // LED/CFL, then "exchange" because both flags are set and the second existing value is Null.
    // The second row adds "new" only if its flags, area, count, tax and both value arrays are all
    // still at their defaults.
    const Variant read = Run(QStringLiteral(
        "function Run(r);\nvar row, s, i;\nbegin\n"
        "  s := IntToStr(r.items.Count);\n"
        "  row := r.items[0];\n"
        "  s := s + ' ' + row.areaID + ' ' + IntToStr(row.existingCount * row.recommendedCount) + ' ' +\n"
        "       FloatToStr(row.unitItemPrice) + ' ' + row.recommendedValues[0] + '/' + row.existingValues[0];\n"
        "  if row.hasExisting and row.hasRecommendation and VarIsNull(row.existingValues[1]) then s := s + ' exchange';\n"
        "  row := r.items[1];\n"
        "  if not row.hasExisting and not row.hasRecommendation and not row.usedInProposal and\n"
        "     (row.areaID = '') and (row.existingCount = 0) and (row.unitMaterialTax = 0) and\n"
        "     VarIsEmpty(row.recommendedValues) and VarIsEmpty(row.existingValues) then\n"
        "    s := s + ' new';\n"
        "  r.Free;\n"
        "  Result := s;\n"
        "end;"), {Variant(static_cast<rtl::TObject*>(&result))}, &ok);
    EXPECT_TRUE(ok) << Describe(Errors).toStdString();
    EXPECT_EQ(read, Variant(QStringLiteral("2 {A1} 6 12.5 LED/CFL exchange new")));
    EXPECT_EQ(result.items()->Count(), 2);  // the host's result survives the script's Free
}

// The members scripts see, as the tables of the helper classes list them.
TEST(ScriptHelperClasses, MembersInDeclarationOrder) {
    // This test does not use the fixture, so it has to register the types itself before looking
    // them up.
    RegisterExpressionTypes();
    struct ClassCase {
        const char* Class;
        std::vector<std::pair<const char*, const char*>> Members;  // name, type name
    };
    const char* text = "string";
    // Names and types are compared position by position, so adding, renaming or moving a
    // registered property needs the same change here. The type names are those the registry
    // reports, such as "Double" or "string", not C++ types.
    const ClassCase cases[] = {
        {"TDataAccessorUtility",
         {{"Name", text}, {"FuelType", text}, {"Cost", "Double"}, {"Usage", "Double"}, {"CostPeak", "Double"},
          {"UsagePeak", "Double"}, {"AccountNumber", text}, {"UnitCost", "Double"}, {"UnitCostPeak", "Double"},
          {"FuelUnit", text}}},
        {"TDataAccessorUtilities", {{"items", "TObjectList<UExpressionEngine.TDataAccessorUtility>"}}},
        {"TDataAccessorUser",
         {{"userName", text}, {"fullName", text}, {"address", text}, {"zip", text}, {"email", text},
          {"phone1", text}, {"phone2", text}, {"fax", text}, {"organization", text}, {"city", text},
          {"state", text}, {"organizationID", text}, {"role", text}, {"appContainer", text},
          {"ExternalSystemUserID", text}}},
        {"TDataAccessorBulkResult", {{"items", "TObjectList<UExpressionEngine.TDataAccessorBulkResultRow>"}}},
        {"TDataAccessorBulkResultRow",
         {{"areaID", text}, {"hasExisting", "Boolean"}, {"hasRecommendation", "Boolean"}, {"existingOID", text},
          {"existingCount", "Integer"}, {"recommendedCount", "Integer"}, {"recommendedIsDeleted", "Boolean"},
          {"recommendedValues", "Variant"}, {"existingValues", "Variant"}, {"existingInstallationState", "Integer"},
          {"recommendedInstallationState", "Integer"}, {"recommendedInspectionState", text},
          {"recommendedMonitorInspectionState", text}, {"recommendedInstallationDateTime", text},
          {"recommendedInspectionDateTime", text}, {"recommendedMonitorInspectionDate", text},
          {"unitInstallationCost", "Double"}, {"unitItemCost", "Double"}, {"unitInstallationPrice", "Double"},
          {"unitItemPrice", "Double"}, {"unitMaterialTax", "Double"}, {"unitInstallationTax", "Double"},
          {"usedInProposal", "Boolean"}}},
        {"TKelvaneStringList", {{"Count", "Integer"}, {"Text", text}, {"CommaText", text}}},
    };
    for (const ClassCase& c : cases) {
        const meta::TypeInfo* type = meta::FindTypeBySimpleName(QString::fromLatin1(c.Class));
        // Checks the lookup before the pointer is used: an unregistered name or a type that is not
        // a class stops the test with the name shown.
        ASSERT_TRUE(type && type->AsClass()) << c.Class;
        const meta::ClassInfo* cls = type->AsClass();
        EXPECT_EQ(cls->UnitName(), QStringLiteral("UExpressionEngine")) << c.Class;
        // Only the properties the class declares itself; those inherited from a parent, such as
        // TBOBaseObject for the user, are not in the lists above.
        const auto& props = cls->OwnProperties();
        // Equal sizes are required before the loop, which uses one index for both lists.
        ASSERT_EQ(props.size(), c.Members.size()) << c.Class;
        for (size_t i = 0; i < props.size(); ++i) {
            EXPECT_EQ(props[i]->Name(), QString::fromLatin1(c.Members[i].first)) << c.Class;
            EXPECT_EQ(props[i]->PropertyType()->Name(), QString::fromLatin1(c.Members[i].second))
                << c.Class << "." << c.Members[i].first;
        }
    }
    // The user profile is a business object; the lists of results and utilities
    // cannot be replaced, only read.
    const meta::ClassInfo* user = meta::FindTypeBySimpleName(u"TDataAccessorUser")->AsClass();
    EXPECT_EQ(user->ParentClass()->Name(), QStringLiteral("TBOBaseObject"));
    EXPECT_FALSE(meta::FindTypeBySimpleName(u"TDataAccessorBulkResult")->AsClass()->FindProperty(u"items")->IsWritable());
}

TEST(ScriptHelperClasses, UserFilledFromTheUserDataRow) {
    TDataAccessorUser user;
    // Even the user name given as the first argument is not stored when the row is null.
    user.Fill(QStringLiteral("pdoe"), nullptr);  // without a user data row nothing is filled
    EXPECT_TRUE(user.userName().isEmpty());

    TKOUserData data;
    data.SetFullName(QStringLiteral("Pat Doe"));
    data.Setaddress(QStringLiteral("1 Main St"));
    data.Setzip(QStringLiteral("02101"));
    data.Setemail(QStringLiteral("pat@example.org"));
    data.Setphone1(QStringLiteral("555-1"));
    data.Setphone2(QStringLiteral("555-2"));
    data.Setfax(QStringLiteral("555-3"));
    data.Setorganization(QStringLiteral("Acme"));
    data.Setcity(QStringLiteral("Springfield"));
    data.Setstate(QStringLiteral("MA"));
    data.Setrole(QStringLiteral("Auditor"));
    data.SetappContainer(QStringLiteral("main"));
    // Set on purpose although Fill does not copy it: the organizationID check below would prove
    // nothing if the source were empty.
    data.SetorganizationID(QStringLiteral("org-9"));
    user.Fill(QStringLiteral("pdoe"), &data);
    // Leaves out ExternalSystemUserID and organizationID, which are checked separately because
    // they are expected to stay empty.
    const QStringList filled{user.userName(), user.fullName(), user.address(), user.zip(), user.email(),
                             user.phone1(), user.phone2(), user.fax(), user.organization(), user.city(),
                             user.state(), user.role(), user.appContainer()};
    EXPECT_EQ(filled, QStringList({QStringLiteral("pdoe"), QStringLiteral("Pat Doe"), QStringLiteral("1 Main St"),
                                   QStringLiteral("02101"), QStringLiteral("pat@example.org"), QStringLiteral("555-1"),
                                   QStringLiteral("555-2"), QStringLiteral("555-3"), QStringLiteral("Acme"),
                                   QStringLiteral("Springfield"), QStringLiteral("MA"), QStringLiteral("Auditor"),
                                   QStringLiteral("main")}));
    EXPECT_TRUE(user.ExternalSystemUserID().isEmpty());  // a null external id gives empty text
    EXPECT_TRUE(user.organizationID().isEmpty());        // left to the script host

    data.SetexternalSystemUserID(QStringLiteral("ext-4"));
    // Fills the same object a second time; only the external id has changed in the row, and it now
    // has to come through.
    user.Fill(QStringLiteral("pdoe"), &data);
    EXPECT_EQ(user.ExternalSystemUserID(), QStringLiteral("ext-4"));
}

TEST(ScriptHelperClasses, UtilityCopiedFromTheFilesUtility) {
    // Only five values are set at first, so the first Assign also meets values that were never
    // given.
    TIBF_Utility source;
    source.SetName(QStringLiteral("Main meter"));
    source.SetFuelType(QStringLiteral("Electricity"));
    source.SetCost(1200.5);
    source.SetUsagePeak(40.0);
    source.SetFuelUnit(QStringLiteral("kWh"));
    TDataAccessorUtility u;
    // Old contents that Assign must overwrite: if it skipped unset source values, "stale" and 9
    // would still be there afterwards.
    u.SetAccountNumber(QStringLiteral("stale"));
    u.SetUsage(9);
    u.Assign(&source);
    // Values that are not set become 0 and empty text.
    EXPECT_EQ(QStringList({u.Name(), u.FuelType(), u.AccountNumber(), u.FuelUnit()}),
              QStringList({QStringLiteral("Main meter"), QStringLiteral("Electricity"), QString(), QStringLiteral("kWh")}));
    // Comparing doubles exactly works here because the values are copied, not calculated. The
    // order is cost, usage, peak cost, peak usage, unit cost, peak unit cost, so the 40 stands in
    // fourth place.
    EXPECT_EQ((std::vector<double>{u.Cost(), u.Usage(), u.CostPeak(), u.UsagePeak(), u.UnitCost(), u.UnitCostPeak()}),
              (std::vector<double>{1200.5, 0, 0, 40, 0, 0}));

    // Supplies the five values missing so far. Cost and UsagePeak keep their earlier values in the
    // source, so the second Assign must deliver all six numbers, each in its own property; the
    // differing values would expose a mix-up.
    source.SetAccountNumber(QStringLiteral("A-1"));
    source.SetUnitCost(0.12);
    source.SetUnitCostPeak(0.2);
    source.SetCostPeak(7);
    source.SetUsage(5300);
    u.Assign(&source);
    EXPECT_EQ(u.AccountNumber(), QStringLiteral("A-1"));
    EXPECT_EQ((std::vector<double>{u.Cost(), u.Usage(), u.CostPeak(), u.UsagePeak(), u.UnitCost(), u.UnitCostPeak()}),
              (std::vector<double>{1200.5, 5300, 7, 40, 0.12, 0.2}));
}

}  // namespace
