// Reading and writing generated classes through the registry: setters keep their
// reporting behaviour, values convert to the declared types, methods are invoked.

#include "platform/meta/Collections.h"
#include "platform/meta/Registry.h"
#include "tests_meta/MetaTest.h"
#include "tests_meta/MetaTestRegistration.h"

#include <gtest/gtest.h>

namespace {

using meta::TValue;

// Registers the types before each test and looks members up by the object's runtime class, so a
// plain TObject reference is enough to reach what a derived class declares.
class PropertyAccessTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaTestTypes(); }

    static const meta::PropertyInfo* Prop(const rtl::TObject& obj, const char16_t* name) {
        const meta::PropertyInfo* p = meta::ClassOf(&obj)->FindProperty(name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. A missing property is therefore recorded as a failure and
        // null is still returned to the caller.
        EXPECT_NE(p, nullptr) << QString::fromUtf16(name).toStdString();
        return p;
    }
    static const meta::MethodInfo* Method(const rtl::TObject& obj, const char16_t* name) {
        return meta::ClassOf(&obj)->FindMethod(name);
    }
};

TEST_F(PropertyAccessTest, SettersReportAsDeclared) {
    struct Case {
        const char16_t* property;
        TValue first;
        TValue again;
        QStringList reports;  // after setting `first`, then `again`
    };
    // Whether a setter reports "same" depends on the value held before, so the rows rely on the
    // starting values. Count starts at 0, so 0 is "same" and 5 is "changed". OptDouble starts at
    // null, and null followed by 0.0 is a change. Strings compare by case: "a" then "A" is a
    // change. Quiet and Direct report nothing.
    const Case cases[] = {
        {u"Caption", TValue(QStringLiteral("a")), TValue(QStringLiteral("a")), {"Caption=changed", "Caption=same"}},
        {u"Caption", TValue(QStringLiteral("a")), TValue(QStringLiteral("A")), {"Caption=changed", "Caption=changed"}},
        {u"Count", TValue(0), TValue(5), {"Count=same", "Count=changed"}},
        {u"OptInt", TValue::Null(), TValue::Null(), {"OptInt=changed", "OptInt=same"}},  // starts at 7
        {u"OptDouble", TValue::Null(), TValue(0.0), {"OptDouble=same", "OptDouble=changed"}},
        {u"Color", TValue(int32_t(1)), TValue(int32_t(2)), {"Color=same", "Color=changed"}},
        {u"Quiet", TValue(QStringLiteral("x")), TValue(QStringLiteral("y")), {}},
        {u"Direct", TValue(true), TValue(false), {}},
    };
    for (const Case& c : cases) {
        // A fresh object for each row, so that no row sees values or reports left by another.
        TMetaBase obj;
        const meta::PropertyInfo* p = Prop(obj, c.property);
        p->SetValue(&obj, c.first);
        p->SetValue(&obj, c.again);
        EXPECT_EQ(obj.reports, c.reports) << QString::fromUtf16(c.property).toStdString();
        EXPECT_EQ(p->GetValue(&obj), c.again) << QString::fromUtf16(c.property).toStdString();
    }
}

TEST_F(PropertyAccessTest, ReadOnlyAndComputedPropertiesRefuseWrites) {
    TMetaBase obj;
    obj.SetFixedForTest(QStringLiteral("fixed"));
    obj.SetOptDouble(2.5);
    const meta::PropertyInfo* fixed = Prop(obj, u"Fixed");
    const meta::PropertyInfo* area = Prop(obj, u"Area");
    EXPECT_TRUE(fixed->IsReadable());
    EXPECT_FALSE(fixed->IsWritable());
    EXPECT_FALSE(area->IsWritable());
    EXPECT_EQ(fixed->GetValue(&obj).AsString(), QStringLiteral("fixed"));
    EXPECT_EQ(area->GetValue(&obj).AsDouble(), 5.0);
    // IsWritable tells beforehand what SetValue enforces by throwing, and the refused write leaves
    // the old value in place.
    EXPECT_THROW(fixed->SetValue(&obj, TValue(QStringLiteral("x"))), meta::EPropertyError);
    EXPECT_EQ(obj.Fixed(), QStringLiteral("fixed"));
    // Writing a field goes past the setter: no report.
    obj.reports.clear();
    fixed->Field()->SetValue(&obj, TValue(QStringLiteral("raw")));
    EXPECT_EQ(obj.Fixed(), QStringLiteral("raw"));
    EXPECT_TRUE(obj.reports.isEmpty());
}

TEST_F(PropertyAccessTest, EveryValueKindRoundTripsWithItsDeclaredType) {
    const rtl::TGUID guid = rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    struct Case {
        const char16_t* property;
        TValue value;
        const char* typeName;
        TValue::Tag tag;
    };
    // The tag names the storage, not the declared type. An enum travels as Int32, and a Cardinal
    // as Int64, since 4000000000 is beyond the Int32 maximum of 2147483647. Dates, times and
    // timestamps share DateTime, and a nullable has the tag of its inner type. OptInt 0 and
    // OptBool false make sure that such values do not turn into null. Blob gives its length
    // because it begins with a zero byte, where a length taken from the C string would stop.
    const Case cases[] = {
        {u"Caption", TValue(QStringLiteral("Zoë")), "string", TValue::Tag::String},
        {u"Count", TValue(-12), "Integer", TValue::Tag::Int32},
        {u"Ratio", TValue(1.5), "Double", TValue::Tag::Double},
        {u"Price", TValue(rtl::Currency::FromScaled(12345)), "Currency", TValue::Tag::Currency},
        {u"Flag", TValue(true), "Boolean", TValue::Tag::Boolean},
        {u"Stamp", TValue::FromDateTime(45000.25), "TDateTime", TValue::Tag::DateTime},
        {u"Day", TValue::FromDateTime(45000.0), "TDate", TValue::Tag::DateTime},
        {u"Key", TValue(guid), "TGUID", TValue::Tag::Guid},
        {u"Letter", TValue(QChar(u'Q')), "Char", TValue::Tag::Char},
        {u"Big", TValue(int64_t(1) << 40), "Int64", TValue::Tag::Int64},
        {u"Color", TValue(int32_t(2)), "TMetaColor", TValue::Tag::Int32},
        {u"Blob", TValue(QByteArray("\x00\x01\xff", 3)), "TBytes", TValue::Tag::Bytes},
        {u"OptText", TValue(QStringLiteral("")), "Nullable<System.string>", TValue::Tag::String},
        {u"OptInt", TValue(0), "Nullable<System.Integer>", TValue::Tag::Int32},
        {u"OptDouble", TValue(-0.5), "Nullable<System.Double>", TValue::Tag::Double},
        {u"OptBool", TValue(false), "Nullable<System.Boolean>", TValue::Tag::Boolean},
        {u"OptGuid", TValue(guid), "Nullable<System.TGUID>", TValue::Tag::Guid},
        {u"OptCurrency", TValue(rtl::Currency::FromScaled(-1)), "Nullable<System.Currency>", TValue::Tag::Currency},
        {u"Units", TValue(uint32_t(4000000000u)), "Cardinal", TValue::Tag::Int64},
        {u"Clock", TValue::FromDateTime(0.75), "TTime", TValue::Tag::DateTime},
        {u"OptStamp", TValue::FromDateTime(45000.5), "Nullable<System.TDateTime>", TValue::Tag::DateTime},
        {u"OptBig", TValue(int64_t(-1) << 40), "Nullable<System.Int64>", TValue::Tag::Int64},
    };
    for (const Case& c : cases) {
        const std::string label = QString::fromUtf16(c.property).toStdString();
        TMetaBase obj;
        const meta::PropertyInfo* p = Prop(obj, c.property);
        p->SetValue(&obj, c.value);
        const TValue read = p->GetValue(&obj);
        EXPECT_EQ(read, c.value) << label;
        EXPECT_EQ(read.GetTag(), c.tag) << label;
        // Equality of values ignores the declared type: a plain Int32 2 equals the value read from
        // Color, whose type is TMetaColor. The type therefore needs a check of its own.
        EXPECT_EQ(read.Type(), p->PropertyType()) << label;
        EXPECT_EQ(p->PropertyType()->Name(), QString::fromLatin1(c.typeName)) << label;
        // The field behind the property holds the same value.
        EXPECT_EQ(p->Field()->GetValue(&obj), c.value) << label;
    }
    TMetaBase obj;
    EXPECT_EQ(obj.Color(), TMetaColor::mcGreen);  // the description's default
    Prop(obj, u"Color")->SetValue(&obj, TValue(int32_t(2)));
    EXPECT_EQ(obj.Color(), TMetaColor::mcBlue);
    EXPECT_EQ(Prop(obj, u"Color")->PropertyType()->EnumNameOf(2), QStringLiteral("mcBlue"));
    Prop(obj, u"Any")->SetValue(&obj, TValue(QStringLiteral("v")));
    EXPECT_EQ(obj.Any(), rtl::Variant(QStringLiteral("v")));
}

// Value members are held in the C++ type of their kind: a caller that knows the kind
// reads the storage in place, and gets what the getter returns.
TEST_F(PropertyAccessTest, StoredMembersAreReadInPlaceAsTheirKindsType) {
    TMetaBase obj;
    obj.SetCaption(QStringLiteral("Hall"));
    obj.SetCount(-3);
    obj.SetOptDouble(2.5);
    obj.SetColor(TMetaColor::mcBlue);
    obj.SetOptStamp(45000.5);
    // The address points into obj, so it is good only while obj lives.
    const auto at = [&](const char16_t* name) { return Prop(obj, name)->StoredAddress(&obj); };
    ASSERT_NE(at(u"Caption"), nullptr);
    EXPECT_EQ(*static_cast<const QString*>(at(u"Caption")), QStringLiteral("Hall"));
    EXPECT_EQ(*static_cast<const int32_t*>(at(u"Count")), -3);
    // The cast from an untyped pointer is unchecked, so it must name the exact storage type. A
    // nullable is held as rtl::Nullable<double>, and reading it as a bare double would be
    // undefined.
    EXPECT_EQ(static_cast<const rtl::Nullable<double>*>(at(u"OptDouble"))->Value(), 2.5);
    EXPECT_TRUE(static_cast<const rtl::Nullable<QString>*>(at(u"OptText"))->IsNull());
    // An enum goes through StoredOrdinal, which spares the caller from knowing the C++ enum type
    // behind the address.
    EXPECT_EQ(meta::StoredOrdinal(at(u"Color")), 2);
    EXPECT_EQ(static_cast<const rtl::Nullable<rtl::TDateTime>*>(at(u"OptStamp"))->Value(), 45000.5);
    // Fields alone, read-only properties and silent setters read in place as well.
    EXPECT_NE(at(u"Fixed"), nullptr);
    EXPECT_NE(at(u"Quiet"), nullptr);
    EXPECT_NE(meta::ClassOf(&obj)->FindField(u"FHidden")->StoredAddress(&obj), nullptr);
    // A computed getter has no storage to read; references and lists are not stored values.
    EXPECT_EQ(at(u"Area"), nullptr);
    TMetaDerived derived;
    EXPECT_EQ(Prop(derived, u"Partner")->StoredAddress(&derived), nullptr);
    EXPECT_EQ(Prop(derived, u"Tags")->StoredAddress(&derived), nullptr);
    // The field gives the same answer as its property: a reference is not a stored value at either
    // level.
    EXPECT_EQ(meta::ClassOf(&derived)->FindField(u"FPartner")->StoredAddress(&derived), nullptr);
}

TEST_F(PropertyAccessTest, OnlyValueTypesCanBeRegisteredAsStored) {
    meta::Registry& reg = meta::Registry::Instance();
    const meta::TypeInfo* reference = reg.FindClass(typeid(TMetaBase));
    EXPECT_FALSE(meta::IsStoredValueType(reference));
    // Null is accepted and counts as not stored, so a caller need not check the type first.
    EXPECT_FALSE(meta::IsStoredValueType(nullptr));
    EXPECT_TRUE(meta::IsStoredValueType(reg.NullableOf(reg.Builtin(meta::TypeKind::Time))));
    // Being nullable is not enough; the inner kind decides. A nullable Time qualifies and a
    // nullable Char does not.
    EXPECT_FALSE(meta::IsStoredValueType(reg.NullableOf(reg.Builtin(meta::TypeKind::Char))));
}

TEST_F(PropertyAccessTest, WritesConvertToTheDeclaredTypeByTheVariantRules) {
    TMetaBase obj;
    const meta::PropertyInfo* count = Prop(obj, u"Count");
    const meta::PropertyInfo* optInt = Prop(obj, u"OptInt");
    const meta::PropertyInfo* caption = Prop(obj, u"Caption");
    const meta::PropertyInfo* key = Prop(obj, u"Key");

    count->SetValue(&obj, TValue(QStringLiteral("42")));
    EXPECT_EQ(obj.Count(), 42);
    count->SetValue(&obj, TValue());  // Empty gives the type's empty value
    EXPECT_EQ(obj.Count(), 0);
    EXPECT_THROW(count->SetValue(&obj, TValue(QStringLiteral("forty"))), rtl::EVariantTypeCastError);
    // Empty and Null differ on a plain Integer: Empty resets it to 0, while Null is refused.
    EXPECT_THROW(count->SetValue(&obj, TValue::Null()), rtl::EVariantTypeCastError);
    // Neither failed write touched the member: it still holds the 0 from the Empty write.
    EXPECT_EQ(obj.Count(), 0);

    optInt->SetValue(&obj, TValue());  // Empty and Null give null on a nullable
    EXPECT_TRUE(obj.OptInt().IsNull());
    optInt->SetValue(&obj, TValue(2.5));  // doubles round half to even
    // 2.5 lies halfway between 2 and 3 and goes to the even neighbour, 2; rounding half up would
    // give 3.
    EXPECT_EQ(obj.OptInt().Value(), 2);

    caption->SetValue(&obj, TValue(true));
    EXPECT_EQ(obj.Caption(), QStringLiteral("True"));
    // A string takes Null as its empty value, unlike the Integer above, which throws.
    caption->SetValue(&obj, TValue::Null());
    EXPECT_EQ(obj.Caption(), QString());

    // GUID text is accepted without braces and in lower case, and comes back in the braced
    // upper-case form.
    key->SetValue(&obj, TValue(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")));
    EXPECT_EQ(obj.Key().ToString(), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    // Malformed GUID text raises EConvertError, not the variant cast error that Count raises, so
    // code handling failed writes has to expect both.
    EXPECT_THROW(key->SetValue(&obj, TValue(QStringLiteral("{not a guid}"))), rtl::EConvertError);
}

TEST_F(PropertyAccessTest, ReferencesAcceptOnlyTheirClass) {
    TMetaDerived obj;
    TMetaBase partner;
    TMetaOrder wrong;
    const meta::PropertyInfo* p = Prop(obj, u"Partner");
    EXPECT_EQ(p->PropertyType()->Name(), QStringLiteral("TMetaBase"));
    // The value is built from a TObject pointer, so the static class is lost; the check against
    // the declared class has to work on the object itself.
    p->SetValue(&obj, TValue(static_cast<rtl::TObject*>(&partner)));
    EXPECT_EQ(obj.Partner(), &partner);
    EXPECT_EQ(p->GetValue(&obj).AsObject(), &partner);
    EXPECT_THROW(p->SetValue(&obj, TValue(static_cast<rtl::TObject*>(&wrong))), meta::EInvalidCast);
    p->SetValue(&obj, TValue());
    EXPECT_EQ(obj.Partner(), nullptr);
    // An unset reference reads as Empty, the same value that clears it, so a value read can be
    // written back.
    EXPECT_TRUE(p->GetValue(&obj).IsEmpty());
}

TEST_F(PropertyAccessTest, OwnedMembersFreeWhatTheyReplace) {
    TMetaDerived obj;
    const meta::PropertyInfo* kept = Prop(obj, u"Kept");
    // Kept owns its object, so it must be given one from the heap that nobody else frees.
    kept->SetValue(&obj, TValue(static_cast<rtl::TObject*>(new TMetaBase())));
    auto* second = new TMetaBase();
    kept->SetValue(&obj, TValue(static_cast<rtl::TObject*>(second)));  // the first is freed (leak check)
    // Assigning the object already held must not free it, or Kept would be left pointing at
    // deleted memory.
    kept->SetValue(&obj, TValue(static_cast<rtl::TObject*>(second)));  // the same object stays
    EXPECT_EQ(obj.Kept(), second);

    TMetaDoc doc;
    const meta::ClassInfo* docClass = meta::ClassOf(&doc);
    docClass->FindField(u"head")->SetValue(&doc, TValue(static_cast<rtl::TObject*>(new TMetaDocItem())));
    TMetaDocItem shared;
    // The link gets an object on the stack, which would be an invalid delete if the document took
    // ownership; head above gets one from the heap.
    docClass->FindField(u"link")->SetValue(&doc, TValue(static_cast<rtl::TObject*>(&shared)));
    EXPECT_EQ(doc.link, &shared);  // not owned: the document does not free it
    EXPECT_TRUE(doc.enabled);      // the description's default
}

TEST_F(PropertyAccessTest, ListsAreCountedReadAndFilledThroughTheirOperations) {
    TMetaDerived obj;
    const meta::PropertyInfo* tags = Prop(obj, u"Tags");
    // Only the list object itself cannot be replaced. Its content can still change, because the
    // getter hands out the live list.
    EXPECT_FALSE(tags->IsWritable());
    const meta::TypeInfo* listType = tags->PropertyType();
    EXPECT_EQ(listType->Name(), QStringLiteral("TList<System.string>"));
    ASSERT_TRUE(listType->IsList());
    EXPECT_EQ(listType->ElementType(), meta::Registry::Instance().Builtin(meta::TypeKind::String));

    rtl::TObject* list = tags->GetValue(&obj).AsObject();
    ASSERT_EQ(list, obj.Tags());
    // The operations belong to the list type and take the list as an argument, with elements
    // passed as values, so a caller can fill a list without knowing its C++ element type.
    const meta::ListOps* ops = listType->ListOperations();
    ops->add(list, TValue(QStringLiteral("a")));
    ops->add(list, TValue(QStringLiteral("b")));
    EXPECT_EQ(ops->count(list), 2);
    EXPECT_EQ(ops->get(list, 1).AsString(), QStringLiteral("b"));
    // Valid indexes run from 0 to count - 1, so with two elements index 2 is already out of range
    // and throws.
    EXPECT_THROW(ops->get(list, 2), rtl::EListError);

    // The list class answers Count and GetItem by name, as the object loader reads them.
    const meta::ClassInfo* listClass = meta::ClassOf(list);
    // The class found from the object and the one from the declared property type are the same
    // entry, so either route leads to the same members.
    EXPECT_EQ(listClass, listType->AsClass());
    EXPECT_EQ(listClass->FindProperty(u"Count")->GetValue(list).AsInteger(), 2);
    EXPECT_EQ(listClass->FindMethod(u"GetItem")->Invoke(list, {TValue(0)}).AsString(), QStringLiteral("a"));
    ops->clear(list);
    EXPECT_EQ(obj.Tags()->Count(), 0);

    // An owning list frees its objects; a list of references takes only its class.
    const meta::TypeInfo* itemsType = Prop(obj, u"Items")->PropertyType();
    EXPECT_EQ(itemsType->Name(), QStringLiteral("TObjectList<MetaTest.Units.TMetaDerived>"));
    // Items owns what it is given, whether added through the operations or directly, so both
    // objects come from the heap. Delete(0) frees the first, and the second remains for the list
    // to free.
    itemsType->ListOperations()->add(obj.Items(), TValue(static_cast<rtl::TObject*>(new TMetaDerived())));
    obj.Items()->Add(new TMetaDerived());
    obj.Items()->Delete(0);
    EXPECT_EQ(obj.Items()->Count(), 1);
    const meta::ListOps* refs = Prop(obj, u"Refs")->PropertyType()->ListOperations();
    TMetaOrder order;
    // The element class is checked on add: an order is not a TMetaBase, so it is refused.
    EXPECT_THROW(refs->add(obj.Refs(), TValue(static_cast<rtl::TObject*>(&order))), meta::EInvalidCast);
    TMetaBase base;
    // Refs does not own its elements, which is why an object on the stack may go in.
    refs->add(obj.Refs(), TValue(static_cast<rtl::TObject*>(&base)));
    EXPECT_EQ(obj.Refs()->First(), &base);
}

TEST_F(PropertyAccessTest, MethodsAreInvokedWithConvertedArguments) {
    TMetaBase obj;
    obj.SetCaption(QStringLiteral("box"));
    obj.SetCount(3);
    EXPECT_EQ(Method(obj, u"Describe")->Invoke(&obj).AsString(), QStringLiteral("box/3"));
    EXPECT_EQ(Method(obj, u"Describe")->ParameterCount(), 0);

    const meta::MethodInfo* add = Method(obj, u"Add");
    ASSERT_EQ(add->ParameterCount(), 2);
    EXPECT_EQ(add->Parameters()[0].name, QStringLiteral("a"));
    EXPECT_EQ(add->Parameters()[0].type->Name(), QStringLiteral("Integer"));
    EXPECT_EQ(add->ReturnType()->Name(), QStringLiteral("Integer"));
    // Arguments convert like property writes: the text "2" becomes the Integer 2, and 2 + 40 gives
    // 42. The result carries the declared return type.
    const TValue sum = add->Invoke(&obj, {TValue(QStringLiteral("2")), TValue(40)});
    EXPECT_EQ(sum.AsInteger(), 42);
    EXPECT_EQ(sum.Type(), add->ReturnType());
    // The number of arguments must match exactly; a missing one is not filled with a default.
    EXPECT_THROW(add->Invoke(&obj, {TValue(1)}), meta::EInvocationError);
    // An instance method refuses a null object with an exception before its body can run on it.
    EXPECT_THROW(add->Invoke(nullptr, {TValue(1), TValue(2)}), meta::EInvocationError);

    obj.SetRatio(2.0);
    // A method that returns nothing has a null ReturnType, so check it before asking for its name.
    // Invoke then gives Empty.
    EXPECT_EQ(Method(obj, u"Scale")->ReturnType(), nullptr);
    EXPECT_TRUE(Method(obj, u"Scale")->Invoke(&obj, {TValue(1.5)}).IsEmpty());
    EXPECT_EQ(obj.Ratio(), 3.0);

    const meta::MethodInfo* make = Method(obj, u"MakeDefault");
    EXPECT_TRUE(make->IsStatic());
    // A static method needs no instance, so null is accepted here. The caller owns the object that
    // was made, and the unique_ptr frees it.
    std::unique_ptr<rtl::TObject> made(make->Invoke(nullptr).AsObject());
    EXPECT_EQ(static_cast<TMetaBase*>(made.get())->Caption(), QStringLiteral("default"));

    TMetaDoc doc;
    doc.items.Add(new TMetaDocItem());
    doc.items.Add(new TMetaDocItem());
    doc.items[0]->count = 4;
    doc.items[1]->count = 5;
    // Total adds up the counts of the items, 4 + 5 = 9, so the invoked method works on the live
    // members of doc.
    EXPECT_EQ(Method(doc, u"Total")->Invoke(&doc).AsInteger(), 9);
}

}  // namespace
