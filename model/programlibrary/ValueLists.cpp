// Value lists: their entries and the names of a program's value lists.

#include "model/programlibrary/ValueLists.h"

#include "model/ApplicationFolders.h"
#include "model/ProgramLibrary.h"
#include "model/ProgramValueLists.h"
#include "model/programlibrary/CatalogueFiles.h"
#include "platform/json/JsonObjectText.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The document held in a program text, or null for an empty text or JSON null.
// Text that is not JSON of its kind raises.
template <class T>
std::unique_ptr<T> ReadDocument(const QString& text) {
    // An empty text is not valid JSON, so it must be caught before Parse; the text "null" does
    // parse and is caught by the check after it.
    if (text.isEmpty()) return nullptr;
    const std::unique_ptr<json::Node> value = json::Parse(text);
    if (value->IsNull()) return nullptr;
    // Text such as [] or 5 parses but is no object, so it raises here and JsonToObject receives
    // objects only.
    if (!value->IsObject()) json::ThrowNotAnObject(json::RegisteredClass(typeid(T)), *value);
    return json::JsonToObject<T>(*value);
}

// An rtl::Exception from the path, the read or the split is logged and gives an empty list, so the
// caller cannot tell a failed read from a missing file.
QStringList ValuesFromCatalogueFile(const QString& valueListName) {
    QStringList values;
    try {
        const QString path = GetCSVFilePath(valueListName);
        if (!QFile::exists(path)) return values;
        // The two-character break stands first in the pattern so that \r\n counts as one break;
        // with \r first it would split twice and leave an empty piece between the lines.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        const QString text = ReadCatalogueFile(path, kValueListFileSizeLimit);
        for (const QString& line : text.split(lineBreak)) {
            const QStringList fields = rtl::SplitDelimited(line, QLatin1Char(','), QLatin1Char('"'));
            // Index 1 is the second field: the line a,b,c adds b, while a line without a comma is
            // skipped.
            if (fields.size() >= 2) values.append(fields[1]);
        }
    } catch (const rtl::Exception& e) {
        LogFormat(ltExcept, QStringLiteral("Value list %s could not be read from the catalogue: %s"),
                  {valueListName, e.Message()});
        // A failure part-way through the lines must not leave a shortened list that looks
        // complete.
        values.clear();
    }
    return values;
}

}  // namespace

QStringList GetValueListValues(const TIBF_Program* program, const QString& valueListName, bool& allowManualEntry) {
    // The test is whether an override exists, not whether it has entries, so an override with no
    // items still hides the program's list and the catalogue.
    if (std::optional<QStringList> overridden = TemporaryValueListOverrides().GetOverride(valueListName))
        return *overridden;
    if (!program) return ValuesFromCatalogueFile(valueListName);

    // The flag is written only on a match, so the caller must initialise it. This document is read
    // first, so the flag may already have changed when the one below raises.
    if (const auto manualEntries =
            ReadDocument<TKVEModel_ValueListOverrideManualEntries>(program->ValueListOverrideManualEntries())) {
        for (const TKVEModel_ValueListOverrideManualEntry* entry : manualEntries->items) {
            if (entry && entry->ValueListTypeName == valueListName) {
                allowManualEntry = entry->value;
                break;
            }
        }
    }
    QStringList values;
    if (const auto lists = ReadDocument<TKVEModel_ValueListValues>(program->ValueListValues())) {
        for (const TKVEModel_ValueListValue* list : lists->items) {
            if (list && list->ValueListTypeName == valueListName) {
                for (const QString& value : list->Values) values.append(value);
                // The first list of the name wins, even when it is empty; a later one of the same
                // name is ignored.
                break;
            }
        }
    }
    return values;
}

QStringList GetProgramValueListNames(const TIBF_Program* program) {
    QStringList names;
    if (!program) return names;
    if (const auto lists = ReadDocument<TKVEModel_ValueListValues>(program->ValueListValues())) {
        for (const TKVEModel_ValueListValue* list : lists->items) {
            // Names are not made unique: two lists of one name give it twice, though
            // GetValueListValues reads just the first.
            if (list) names.append(list->ValueListTypeName);
        }
    }
    return names;
}

// ---- TTemporaryValueListOverrides -------------------------------------------------------

void TTemporaryValueListOverrides::AddOverride(const QString& valueListName, QStringList items) {
    std::lock_guard lock(mutex);
    overrides.insert(valueListName, std::move(items));
}

std::optional<QStringList> TTemporaryValueListOverrides::GetOverride(const QString& valueListName) const {
    std::lock_guard lock(mutex);
    const auto it = overrides.constFind(valueListName);
    if (it == overrides.cend()) return std::nullopt;
    // The copy is made while the lock is still held, so a later AddOverride or Clear cannot change
    // what the caller got.
    return *it;
}

QStringList TTemporaryValueListOverrides::GetValueListNames() const {
    std::lock_guard lock(mutex);
    return overrides.keys();
}

void TTemporaryValueListOverrides::Clear() {
    std::lock_guard lock(mutex);
    overrides.clear();
}

TTemporaryValueListOverrides& TemporaryValueListOverrides() {
    static TTemporaryValueListOverrides instance;
    return instance;
}
