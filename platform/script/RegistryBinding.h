#pragma once
// Classes of the reflection registry (platform/meta) made visible to scripts: a
// registered class is exposed by name with its public members, without code of
// its own for scripts.
//
// What scripts see of a registered class:
//  - its properties, read and written through their getters and setters (a
//    read-only property cannot be assigned, a write-only one cannot be read);
//  - its fields that no property reads (public fields of plain records); a field
//    behind a property is reached through the property;
//  - its instance methods, and its static methods as class methods. A static
//    method whose name starts with "Create" and that returns an object is a
//    constructor: the object it returns belongs to the script run (Free deletes
//    it). A class with a factory also has the constructor `Create` without
//    arguments, unless it registers a method of that name itself. Methods of one
//    name (overloads) are told apart by their argument count;
//  - the default indexed property `Items` when the class has an instance method
//    GetItem(Index), written through SetItem(Index, Value) when it has one, so
//    `list[i]`, `list.Items[i]` and `list.Count` work on every list class.
// Scripts never make a host object keep a reference to an object: members that
// hold an object are read-only, a value holding an object (also inside an array)
// cannot be stored in a member, and lists of objects offer only Count, GetItem,
// IndexOf and Items (no Add, Delete or Clear). Otherwise a host object could keep
// an object that the script run frees, or a second owner could free an object
// twice, or a script could free objects it still holds. Method arguments may be
// objects: the host uses them during the call.
// Members are looked up in the order properties, fields, methods; names compare
// without regard to ASCII case, and a class's own members come before inherited
// ones.
//
// Values: arguments and assigned values convert from script values to the
// declared type by the variant rules (text, Boolean, numbers, Variant as it is,
// nullable types take Null as no value, a character takes a text of at most one
// character); an unsigned 32-bit parameter also takes the negative 32-bit
// integers as their two's-complement value (the colour constants are signed), and
// an enumeration only its own ordinals. Object parameters take an object of the
// declared class (or derived) or nil. Results and read values become script
// values: nullable values without value become Null, objects stay owned by the
// host. A value that cannot be converted raises an error that ends the script run
// at the calling position.
//
// Bindings are built once per class and shared by every interpreter; build them
// after the registration of the class is complete (Register...Types()).

#include "platform/script/HostBinding.h"
#include "platform/script/Interpreter.h"

#include "platform/meta/Types.h"

#include <QString>
#include <functional>
#include <memory>

namespace script {

// Whether scripts may create objects of a class. A class they may not create has
// neither `Create` nor its static Create... methods; its objects reach scripts only
// from the host.
using CreationPolicy = std::function<bool(const meta::ClassInfo* cls)>;

// The binding of a registered class; null for null. Without `creatable`, scripts
// cannot create its objects.
std::shared_ptr<const IHostClass> RegisteredClass(const meta::ClassInfo* cls, bool creatable = true);

// Defines a registered class in the interpreter, together with the classes its
// members reach (the types of properties, fields, method results and parameters,
// list classes and their elements), so that objects met through it can be used.
// Without a policy every class reached is creatable; with one, those it accepts.
void DefineRegisteredClass(Interpreter& in, const meta::ClassInfo* cls, const CreationPolicy& mayCreate = nullptr);
// The same for the registered class of that exact name (without unit); false when
// no class of that name is registered.
bool DefineRegisteredClass(Interpreter& in, const QString& className, const CreationPolicy& mayCreate = nullptr);

// Adds a named object (owned by the host) and defines the registered class of its
// dynamic type; false, adding nothing, when the object is null or its class is not
// registered.
bool AddRegisteredObject(Interpreter& in, const QString& name, rtl::TObject* object,
                         const CreationPolicy& mayCreate = nullptr);

}  // namespace script
