#pragma once
// TKelvaneStringList: the list of texts that scripts can create themselves
// (TKelvaneStringList.CreateList, or Create) and free with Free. Its members are
// registered for scripts from description/ScriptHelperClasses.model; GetItem and
// SetItem give scripts list[i].
//
// As a string list of the original: indexes from 0 (an index outside the list
// raises "List index out of bounds (%d)"), IndexOf ignores ASCII case, Text joins
// the entries with a line feed (the tablet's line break) and, when set, splits at
// CR LF, LF or CR; CommaText follows the comma-text rules of platform/rtl.

#include "platform/rtl/Object.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TKelvaneStringList : public rtl::TObject {
public:
    TKelvaneStringList() = default;
    ~TKelvaneStringList() override = default;
    TKelvaneStringList(const TKelvaneStringList&) = delete;
    TKelvaneStringList& operator=(const TKelvaneStringList&) = delete;

    // The extra constructor scripts call; the new list belongs to the caller.
    static TKelvaneStringList* CreateList();

    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    QString Text() const;
    void SetText(const QString& value);
    QString CommaText() const;
    void SetCommaText(const QString& value);

    // Index of the new entry.
    int32_t Add(const QString& value);
    // Index from 0 to Count (appends).
    void Insert(int32_t index, const QString& value);
    void Delete(int32_t index);
    void Clear() { m_items.clear(); }
    // First entry equal without regard to ASCII case, or -1.
    int32_t IndexOf(const QString& value) const;
    QString GetItem(int32_t index) const;
    void SetItem(int32_t index, const QString& value);

    const QStringList& Items() const { return m_items; }

private:
    void CheckIndex(int32_t index) const;
    QStringList m_items;
};
