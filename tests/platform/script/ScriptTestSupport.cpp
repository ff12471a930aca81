/*
 * Provides the host side of the script tests: a recorder for errors and messages, bindings written
 * by hand for small test objects, and a host that connects them to an interpreter. Each binding
 * declares its members in its constructor and keeps the number it gets for each. Invoke,
 * GetProperty and SetProperty receive such a number, compare it with the kept ones and work on the
 * object passed in. Bindings do not change after construction, so one instance per class is
 * shared, and all changing state lives in the test objects. Bad indexes and failed calls are
 * signalled by rtl exceptions.
 */
#include "ScriptTestSupport.h"

#include "platform/rtl/SysUtils.h"

namespace scripttest {

using rtl::Variant;
using script::Args;

int TestStringList::Live = 0;

// Both handlers keep a pointer to this recorder, so it must stay at the same address for as long
// as the interpreter may report something.
void Recorder::Attach(script::Interpreter& in) {
    in.SetErrorHandler([this](const script::ScriptError& e) { Errors.push_back(e); });
    in.SetMessageHandler([this](const QString& text) { Messages << text; });
}

// Writes one line per error as `message (line:column)` for use in failure output. Messages shown
// by scripts are not included, and without errors the text is empty.
QString Recorder::Describe() const {
    QStringList lines;
    for (const auto& e : Errors) lines << QStringLiteral("%1 (%2:%3)").arg(e.Message).arg(e.Line).arg(e.Column);
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Describes a value for a failed check. Empty, Null, arrays and objects are handled first because
// the last line converts to text. The type name in front keeps the number 1 and the text '1'
// apart.
QString Show(const Variant& v) {
    if (v.IsEmpty()) return QStringLiteral("Unassigned");
    if (v.IsNull()) return QStringLiteral("Null");
    if (v.IsArray()) {
        QStringList parts;
        const auto b = v.Bounds(1);
        // Elements are read with a single index, so only one-dimensional arrays are listed; others
        // show as empty brackets. The bounds come from the array because it need not start at 0.
        for (int i = b.Low; i <= b.High && v.DimCount() == 1; ++i) parts << Show(v[i]);
        return QStringLiteral("[%1]").arg(parts.join(QStringLiteral(", ")));
    }
    if (v.IsObject()) return QStringLiteral("object");
    return QStringLiteral("%1 %2").arg(rtl::VarTypeName(v.VarType()), rtl::VarToStr(v));
}

// Lets scripts make checks of their own. Failures are collected in the CheckObject instead of
// thrown, so the script goes on and one run can report several.
class CheckBinding final : public script::HostClassBase {
public:
    CheckBinding() {
        // The numbers are the least and the greatest argument count: the value, the expected value
        // and a label.
        m_equal = AddMethod(QStringLiteral("Equal"), 3, 3);
        m_isTrue = AddMethod(QStringLiteral("IsTrue"), 2, 2);
    }
    QString ClassName() const override { return QStringLiteral("TCheck"); }
    std::type_index Type() const override { return typeid(CheckObject); }
    bool IsInstance(const rtl::TObject& o) const override { return dynamic_cast<const CheckObject*>(&o); }
    Variant Invoke(int member, rtl::TObject* self, Args args) const override {
        auto& check = static_cast<CheckObject&>(*self);
        if (member == m_equal) {
            if (args[0] == args[1])
                ++check.Passed;
            else
                check.Failures << QStringLiteral("%1: got %2, expected %3")
                                      .arg(rtl::VarToStr(args[2]), Show(args[0]), Show(args[1]));
        } else if (member == m_isTrue) {
            // IfBoolean gives a pointer that may be null, so a value that is not a Boolean counts
            // as a failure rather than being converted.
            if (const bool* b = args[0].IfBoolean(); b && *b)
                ++check.Passed;
            else
                check.Failures << QStringLiteral("%1: not true (%2)").arg(rtl::VarToStr(args[1]), Show(args[0]));
        }
        return Variant();
    }
    // No properties are declared, so these two overrides have nothing to do.
    Variant GetProperty(int, rtl::TObject&, Args) const override { return Variant(); }
    void SetProperty(int, rtl::TObject&, Args, const Variant&) const override {}

private:
    int m_equal, m_isTrue;
};

// A string list that scripts create, fill, index and read as one text.
class StringListBinding final : public script::HostClassBase {
public:
    StringListBinding() {
        m_create = AddClassMethod(QStringLiteral("CreateList"), 0, 0, true);
        m_add = AddMethod(QStringLiteral("Add"), 1, 1);
        // The flag says whether scripts may write the property; a third argument gives the number
        // of indexes.
        m_count = AddProperty(QStringLiteral("Count"), false);
        m_strings = AddProperty(QStringLiteral("Strings"), true, 1);
        m_text = AddProperty(QStringLiteral("Text"), true);
        m_clear = AddMethod(QStringLiteral("Clear"), 0, 0);
        m_indexOf = AddMethod(QStringLiteral("IndexOf"), 1, 1);
    }
    QString ClassName() const override { return QStringLiteral("TKelvaneStringList"); }
    std::type_index Type() const override { return typeid(TestStringList); }
    bool IsInstance(const rtl::TObject& o) const override { return dynamic_cast<const TestStringList*>(&o); }
    // Makes `list[i]` mean `list.Strings[i]`.
    int DefaultProperty() const override { return m_strings; }
    Variant Invoke(int member, rtl::TObject* self, Args args) const override {
        // Handled before `self` is dereferenced, because a class method is called without an
        // object.
        if (member == m_create) return Variant(static_cast<rtl::TObject*>(new TestStringList));
        auto& list = static_cast<TestStringList&>(*self);
        if (member == m_add) {
            list.Items << args[0].AsString();
            // The index of the new item, so the first Add returns 0.
            return Variant(static_cast<int>(list.Items.size()) - 1);
        }
        if (member == m_clear) {
            list.Items.clear();
            return Variant();
        }
        // Gives -1 when the text is not in the list.
        if (member == m_indexOf) return Variant(static_cast<int>(list.Items.indexOf(args[0].AsString())));
        throw rtl::EArgumentException(QStringLiteral("not a method"));
    }
    Variant GetProperty(int member, rtl::TObject& self, Args indices) const override {
        auto& list = static_cast<TestStringList&>(self);
        // Count and Text take no index, so they must be answered before indices[0] is read.
        if (member == m_count) return Variant(static_cast<int>(list.Items.size()));
        if (member == m_text) return Variant(list.Items.join(QStringLiteral("\r\n")));
        const int i = indices[0].AsInteger();
        if (i < 0 || i >= list.Items.size())
            throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return Variant(list.Items[i]);
    }
    void SetProperty(int member, rtl::TObject& self, Args indices, const Variant& value) const override {
        auto& list = static_cast<TestStringList&>(self);
        if (member == m_text) {
            // The reverse of the join in GetProperty: a text of two lines parted by a CR LF pair
            // becomes two items, and the previous items are dropped.
            list.Items = value.AsString().split(QStringLiteral("\r\n"));
            return;
        }
        // Count is declared read-only and Text has returned, which leaves Strings. Writing
        // replaces an existing item and cannot append one.
        const int i = indices[0].AsInteger();
        if (i < 0 || i >= list.Items.size())
            throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        list.Items[i] = value.AsString();
    }

private:
    int m_create, m_add, m_count, m_strings, m_text, m_clear, m_indexOf;
};

// Exposes two writable properties and no methods, so a member that is not Name is taken as Cost.
class ItemBinding final : public script::HostClassBase {
public:
    ItemBinding() {
        m_name = AddProperty(QStringLiteral("Name"), true);
        m_cost = AddProperty(QStringLiteral("Cost"), true);
    }
    QString ClassName() const override { return QStringLiteral("TTestItem"); }
    std::type_index Type() const override { return typeid(TestItem); }
    bool IsInstance(const rtl::TObject& o) const override { return dynamic_cast<const TestItem*>(&o); }
    Variant Invoke(int, rtl::TObject*, Args) const override { return Variant(); }
    Variant GetProperty(int member, rtl::TObject& self, Args) const override {
        auto& item = static_cast<TestItem&>(self);
        return member == m_name ? Variant(item.Name) : Variant(item.Cost);
    }
    void SetProperty(int member, rtl::TObject& self, Args, const Variant& value) const override {
        auto& item = static_cast<TestItem&>(self);
        if (member == m_name)
            item.Name = value.AsString();
        else
            item.Cost = value.AsDouble();
    }

private:
    int m_name, m_cost;
};

// Read-only view of the items. With neither property writable, SetProperty can stay empty.
class ItemListBinding final : public script::HostClassBase {
public:
    ItemListBinding() {
        m_count = AddProperty(QStringLiteral("Count"), false);
        m_items = AddProperty(QStringLiteral("Items"), false, 1);
    }
    QString ClassName() const override { return QStringLiteral("TTestItemList"); }
    std::type_index Type() const override { return typeid(TestItemList); }
    bool IsInstance(const rtl::TObject& o) const override { return dynamic_cast<const TestItemList*>(&o); }
    int DefaultProperty() const override { return m_items; }
    Variant Invoke(int, rtl::TObject*, Args) const override { return Variant(); }
    Variant GetProperty(int member, rtl::TObject& self, Args indices) const override {
        auto& list = static_cast<TestItemList&>(self);
        if (member == m_count) return Variant(static_cast<int>(list.Items.size()));
        const int i = indices[0].AsInteger();
        if (i < 0 || i >= static_cast<int>(list.Items.size()))
            throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        // The script gets a plain pointer while the list's smart pointer keeps the ownership. The
        // cast to TObject makes the Variant hold an object reference.
        return Variant(static_cast<rtl::TObject*>(list.Items[static_cast<size_t>(i)].get()));
    }
    void SetProperty(int, rtl::TObject&, Args, const Variant&) const override {}

private:
    int m_count, m_items;
};

// Covers the forms of access a script can use: methods with fixed and variable argument counts, a
// failing call, a call back into the test, and properties holding an object, a text and indexed
// texts.
class AccessorBinding final : public script::HostClassBase {
public:
    AccessorBinding() {
        // These two are script methods that happen to share their names with the C++ overrides
        // below; they go through Invoke.
        m_get = AddMethod(QStringLiteral("GetProperty"), 1, 1);
        m_set = AddMethod(QStringLiteral("SetProperty"), 2, 2);
        // Accepts two or three arguments; Invoke adds up however many it gets.
        m_sum = AddMethod(QStringLiteral("Sum"), 2, 3);
        m_fail = AddMethod(QStringLiteral("Fail"), 1, 1);
        m_version = AddMethod(QStringLiteral("Version"), 0, 0);
        m_nested = AddMethod(QStringLiteral("Nested"), 1, 1);
        m_items = AddProperty(QStringLiteral("items"), false);
        m_title = AddProperty(QStringLiteral("Title"), true);
        m_tags = AddProperty(QStringLiteral("Tags"), true, 1);
    }
    QString ClassName() const override { return QStringLiteral("TTestAccessor"); }
    std::type_index Type() const override { return typeid(TestAccessor); }
    bool IsInstance(const rtl::TObject& o) const override { return dynamic_cast<const TestAccessor*>(&o); }
    Variant Invoke(int member, rtl::TObject* self, Args args) const override {
        auto& a = static_cast<TestAccessor&>(*self);
        // Counts method calls, including those that throw below. Reading or writing a property
        // does not change it.
        ++a.Calls;
        // An unknown name gives Null, not an empty Variant.
        if (member == m_get) return a.Values.value(args[0].AsString(), Variant::Null());
        if (member == m_set) {
            a.Values.insert(args[0].AsString(), args[1]);
            return Variant();
        }
        if (member == m_sum) {
            double total = 0;
            for (const Variant& v : args) total += v.AsDouble();
            return Variant(total);
        }
        if (member == m_fail) throw rtl::EConvertError(args[0].AsString());
        if (member == m_version) return Variant(42);
        // Runs the test's callback in the middle of a script call, if one is set, and passes its
        // result back to the script.
        if (member == m_nested) return a.OnNested ? a.OnNested(args[0].AsInteger()) : Variant();
        return Variant();
    }
    Variant GetProperty(int member, rtl::TObject& self, Args indices) const override {
        auto& a = static_cast<TestAccessor&>(self);
        // The list is a member of the accessor, so the reference is valid only as long as the
        // accessor lives.
        if (member == m_items) return Variant(static_cast<rtl::TObject*>(&a.Utilities));
        if (member == m_title) return Variant(a.Title);
        const int i = indices[0].AsInteger();
        if (i < 0 || i >= a.Tags.size()) throw rtl::EListError(QStringLiteral("Tag index out of bounds"));
        return Variant(a.Tags[i]);
    }
    void SetProperty(int member, rtl::TObject& self, Args indices, const Variant& value) const override {
        auto& a = static_cast<TestAccessor&>(self);
        if (member == m_title) {
            a.Title = value.AsString();
            return;
        }
        // `items` is declared read-only and Title has returned, so only an indexed write to Tags
        // gets here.
        const int i = indices[0].AsInteger();
        if (i < 0 || i >= a.Tags.size()) throw rtl::EListError(QStringLiteral("Tag index out of bounds"));
        a.Tags[i] = value.AsString();
    }

private:
    int m_get, m_set, m_sum, m_fail, m_version, m_nested, m_items, m_title, m_tags;
};

}  // namespace

// Built on the first call and then shared by every interpreter in the process, as are the bindings
// returned below.
std::shared_ptr<const script::IHostClass> CheckClass() {
    static const auto c = std::make_shared<CheckBinding>();
    return c;
}
std::shared_ptr<const script::IHostClass> StringListClass() {
    static const auto c = std::make_shared<StringListBinding>();
    return c;
}
std::shared_ptr<const script::IHostClass> ItemClass() {
    static const auto c = std::make_shared<ItemBinding>();
    return c;
}
std::shared_ptr<const script::IHostClass> ItemListClass() {
    static const auto c = std::make_shared<ItemListBinding>();
    return c;
}
std::shared_ptr<const script::IHostClass> AccessorClass() {
    static const auto c = std::make_shared<AccessorBinding>();
    return c;
}

// Fills the list with fixed data that tests can rely on: Electric costs 100, Gas 150 and Water
// 200.
TestAccessor::TestAccessor() {
    const char* names[] = {"Electric", "Gas", "Water"};
    double cost = 100;
    for (const char* n : names) {
        auto item = std::make_unique<TestItem>();
        item->Name = QString::fromLatin1(n);
        item->Cost = cost;
        cost += 50;
        Utilities.Items.push_back(std::move(item));
    }
}

// The recorder is attached first, so anything reported during the definitions is caught. The
// accessor hands out an item list and the list hands out items, so both classes are defined along
// with the string list. Accessor and Check bring their bindings with them, and the interpreter
// receives plain pointers to these members.
TestHost::TestHost() {
    Record.Attach(In);
    In.DefineClass(StringListClass());
    In.DefineClass(ItemClass());
    In.DefineClass(ItemListClass());
    In.AddObject(QStringLiteral("TAVO"), &Accessor, AccessorClass());
    In.AddObject(QStringLiteral("Check"), &Check, CheckClass());
}

}  // namespace scripttest
