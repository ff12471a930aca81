#pragma once
// Captions of business objects and display texts of typed values, as lists and
// detail screens show them.

#include <QString>

namespace rtl {
class TObject;
}
namespace meta {
class TValue;
}

// A short caption of a business object: "<NULL>" for none; else the first readable
// property carrying ObjectCaptionAttribute whose value can be shown; else the first
// readable property named "NAME" (any case); else the first whose upper-case name
// contains "NAME"; else the class's own display name; else the class name.
QString GetObjectCaption(const rtl::TObject* obj);

// Writes the display text of a typed value and returns False; returns True, with an
// empty text, for a type it cannot show.
bool ValueToDisplayText(const meta::TValue& value, QString& text);
