#pragma once
// Polymorphic root of every object that can be reached by reference at run time
// (business objects, JSON models, script-visible helpers). The reflection registry
// finds an object's class from its dynamic type, so the root needs no hooks.

namespace rtl {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
};

}  // namespace rtl
