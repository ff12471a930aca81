#pragma once
// The one-time set-up of the reflection facility at start: every package's classes
// are registered (the model, the JSON documents and the script helpers, which the
// application is built on, then the packages of the libraries beside and above it
// that the program carries: the server connection's models, the report server's), and
// each registered class's fields, properties and methods are read once, so the
// serializer, the ORM and the generated screens find them built. Logs "RTTI warm-up:
// %d classes in %d ms".

#include <initializer_list>

// The registration of one generated package (Register<Package>Types of its
// <Package>Registration.h).
using PackageRegistration = void (*)();

// Registers the application's own packages, then `otherPackages` (the composition
// root passes every package the program links beyond those). Returns the number of
// classes.
int WarmUpRtti(std::initializer_list<PackageRegistration> otherPackages = {});
