#pragma once
// How host objects and classes become visible to scripts.
//
// A class binding (IHostClass) lists the members scripts may use: methods and
// properties of its objects, class methods and constructors called on the class
// name (TSomeList.CreateList). The interpreter looks a member up by name once per
// call site (at compile time when the class is known then, else on first use) and
// afterwards calls it by index. Bindings hold no per-run state, so one binding
// serves every interpreter instance.
//
// Classes of the reflection registry get their bindings from RegistryBinding.h;
// HostClassBase serves bindings written by hand.
//
// Ownership: objects handed to scripts (named objects, results of methods and
// properties) stay owned by the host. Objects returned by a constructor belong to
// the interpreter run that created them: `Free` deletes them, and the interpreter
// deletes those still alive when it is cleared or destroyed.

#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <span>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace script {

enum class MemberKind : uint8_t {
    Method,       // called on an object
    Property,     // read and/or written on an object; indexed when it takes indices
    ClassMethod,  // called on the class name, without an object
    Constructor,  // class method returning a new object that the script run owns
};

struct HostMember {
    QString Name;
    MemberKind Kind = MemberKind::Method;
    // Methods: accepted argument counts. Properties: number of indices (0 for a
    // plain property, 1 for items[i]).
    int MinArgs = 0;
    int MaxArgs = 0;
    bool Readable = true;   // properties
    bool Writable = false;  // properties
};

using Args = std::span<const rtl::Variant>;

class IHostClass {
public:
    virtual ~IHostClass() = default;

    // The name scripts use for the class (class methods, error texts).
    virtual QString ClassName() const = 0;
    // Objects whose dynamic type is exactly Type() get this binding; otherwise the
    // first defined class whose IsInstance accepts the object (a base class binding).
    virtual std::type_index Type() const = 0;
    virtual bool IsInstance(const rtl::TObject& object) const = 0;

    virtual int MemberCount() const = 0;
    virtual const HostMember& Member(int index) const = 0;
    // Index of the member with this name, compared without regard to ASCII case; -1 when none.
    virtual int FindMember(const QString& name) const = 0;
    // The indexed property that `object[i]` reaches; -1 when the class has none.
    virtual int DefaultProperty() const { return -1; }

    // Methods (self set) and class methods or constructors (self null). The argument
    // count has been checked against the member. Errors are raised as rtl::Exception:
    // they end the script run as a run-time error at the calling position.
    virtual rtl::Variant Invoke(int member, rtl::TObject* self, Args args) const = 0;
    virtual rtl::Variant GetProperty(int member, rtl::TObject& self, Args indices) const = 0;
    virtual void SetProperty(int member, rtl::TObject& self, Args indices, const rtl::Variant& value) const = 0;
};

// Member table with name lookup, for bindings written by hand or generated.
class HostClassBase : public IHostClass {
public:
    int MemberCount() const override { return static_cast<int>(m_members.size()); }
    const HostMember& Member(int index) const override { return m_members[static_cast<size_t>(index)]; }
    int FindMember(const QString& name) const override;

protected:
    // Returns the new member's index.
    int AddMember(HostMember member);
    int AddMethod(const QString& name, int minArgs, int maxArgs);
    int AddProperty(const QString& name, bool writable, int indexCount = 0);
    int AddClassMethod(const QString& name, int minArgs, int maxArgs, bool constructor);

private:
    std::vector<HostMember> m_members;
    QHash<QString, int> m_byName;  // ASCII lower-case name -> index
};

// ASCII lower case, the folding of identifiers.
QString FoldIdentifier(const QString& name);

}  // namespace script
