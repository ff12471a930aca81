/*
 * Keeps a script's texts in one QStringList and offers them as entries, as lines or as comma text.
 * Text and CommaText are built from the entries on each read, and setting either replaces the
 * whole list. Delete, GetItem and SetItem pass through CheckIndex, which throws before the list is
 * touched; Insert has its own check.
 */
#include "engine/expression/ScriptStringList.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

TKelvaneStringList* TKelvaneStringList::CreateList() { return new TKelvaneStringList(); }

// The last entry gets a line feed too: "a", "b" gives "a\nb\n", which SetText reads back as two
// entries. An entry that itself holds a line break comes back as several.
QString TKelvaneStringList::Text() const {
    QString text;
    for (const QString& item : m_items) {
        text += item;
        text += QLatin1Char('\n');
    }
    return text;
}

void TKelvaneStringList::SetText(const QString& value) {
    m_items.clear();
    qsizetype start = 0;
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        m_items << value.mid(start, i - start);
        // Takes CR LF as one break: "a\r\n\nb" gives "a", "", "b".
        if (c == QLatin1Char('\r') && i + 1 < n && value[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // A last line without line break still counts; a final line break adds no entry.
    if (start < n) m_items << value.mid(start);
}

QString TKelvaneStringList::CommaText() const { return rtl::JoinCommaText(m_items); }

void TKelvaneStringList::SetCommaText(const QString& value) { m_items = rtl::SplitCommaText(value); }

int32_t TKelvaneStringList::Add(const QString& value) {
    m_items << value;
    return Count() - 1;
}

void TKelvaneStringList::Insert(int32_t index, const QString& value) {
    // Unlike CheckIndex this lets index equal Count, the place after the last entry.
    if (index < 0 || index > Count()) throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_items.insert(index, value);
}

void TKelvaneStringList::Delete(int32_t index) {
    CheckIndex(index);
    m_items.removeAt(index);
}

int32_t TKelvaneStringList::IndexOf(const QString& value) const {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (rtl::SameText(m_items[i], value)) return static_cast<int32_t>(i);
    return -1;
}

QString TKelvaneStringList::GetItem(int32_t index) const {
    CheckIndex(index);
    return m_items[index];
}

void TKelvaneStringList::SetItem(int32_t index, const QString& value) {
    CheckIndex(index);
    m_items[index] = value;
}

void TKelvaneStringList::CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count()) throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
