#pragma once
// The item texts of drop-down lists: texts with an optional object each (not owned),
// in order or kept sorted (letter case ignored), with nested updates that report one
// change at their end.

#include "platform/rtl/Object.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ui {

class StringList {
public:
    int Count() const { return int(m_items.size()); }
    const QString& Strings(int index) const { return m_items.at(size_t(index)).text; }
    rtl::TObject* Objects(int index) const { return m_items.at(size_t(index)).object; }
    void SetObject(int index, rtl::TObject* object) { m_items.at(size_t(index)).object = object; }
    QStringList ToStringList() const;

    // Appends (or inserts in order when sorted); returns the index.
    int Add(const QString& text) { return AddObject(text, nullptr); }
    int AddObject(const QString& text, rtl::TObject* object);
    void Insert(int index, const QString& text, rtl::TObject* object = nullptr);
    void Delete(int index);
    void Clear();
    // Replaces the texts (objects none).
    void Assign(const QStringList& texts);
    // The first index of the text (letter case ignored), or -1.
    int IndexOf(const QString& text) const;
    int IndexOfObject(const rtl::TObject* object) const;
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);
    void Sort();

    void BeginUpdate() { ++m_updating; }
    void EndUpdate();
    // After every change, once at the end of an update.
    std::function<void()> OnChange;

private:
    struct Item {
        QString text;
        rtl::TObject* object = nullptr;
    };
    void Changed();
    std::vector<Item> m_items;
    bool m_sorted = false;
    int m_updating = 0;
    bool m_changed = false;
};

}  // namespace ui
