#pragma once
// Which editor a mapped property gets on a generated detail screen: chosen by the
// property's name (the operating-schedule names), its data type (letter case ignored)
// and whether it has a value list. A data type without an editor raises
// EDetailViewError "Unkown property type: <name>", a value list on a kind without a
// value-list editor "Unsupported value list property type: <name>".

#include "platform/rtl/Exception.h"

#include <QString>

class EDetailViewError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDetailViewError"); }
};

enum class TEditorKind {
    String,
    Integer,
    Double,
    Boolean,
    Date,
    List,
    ValueListString,
    ValueListInteger,
    ValueListDouble,
    OperatingSchedule,
    NullableInteger,
    NullableDouble,
    ValueListNullableInteger,
    ValueListNullableDouble,
    NullableBoolean,
    NullableString,
    ValueListNullableString,
};

// The editor a new line gets. The names "Operating_Schedule" and
// "Default_Operating_Schedule" (exact case) choose the operating-schedule editor
// whatever the data type.
TEditorKind EditorKindForCreate(const QString& name, const QString& dataType, bool hasValueList);
// The refresh of an existing editor: by data type only ("operatingschedule" has no
// refresh and raises, as any unknown type does).
TEditorKind EditorKindForUpdate(const QString& name, const QString& dataType, bool hasValueList);
