#pragma once
// What the data-access object's operations share: the text of a script value in
// log lines, arrays handed to scripts and taken from them, and the property write
// that reports a failure instead of raising.

#include "platform/rtl/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <memory>

namespace rtl {
class TObject;
}
class TAreaItemPropertyMappingAccessor;
class TIBF_AreaItem;
class TransformationV1;

// The value as text (VarToStr); a value without a text form (an array, an object)
// gives its type name in brackets.
QString ScriptValueText(const rtl::Variant& value);
// The message of a failure.
QString FailureText(const std::exception& e);
// A trace line of the data-access object: "TDataAccessor." + operation + text.
QString AccessorLine(const QString& operation, const char* text);
// "True" or "False", as the scripts' log lines write Booleans.
QString TruthText(bool value);

// New arrays from index 0 (empty ones included).
rtl::Variant TextArray(const QStringList& texts);
rtl::Variant ValueArray(const QVector<rtl::Variant>& values);
// A one-dimensional array (not null, not a scalar).
bool IsVector(const rtl::Variant& value);
// The elements of a one-dimensional array from its low to its high bound.
QVector<rtl::Variant> Elements(const rtl::Variant& vector);

// Converts and writes through the mapped property; false with the error text
// instead of raising.
bool TryWrite(const TAreaItemPropertyMappingAccessor& accessor, rtl::TObject* item, const rtl::Variant& value,
              QString& errorText);

// Whether an evaluation of recommended items' scripts runs on this thread (their
// measures document is then not written by anything else).
bool RecommendedEvaluationRunning();

// A new copy of the item a transformation would install, read from its transport
// text; null when there is none or it does not read.
std::unique_ptr<TIBF_AreaItem> ReadRecommendedItem(const TransformationV1* transformation);
