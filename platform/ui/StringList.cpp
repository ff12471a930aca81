/*
 * Keeps texts with their objects in one vector, in the order given or sorted. Adding, removing and
 * sorting end in Changed, which calls OnChange at once or, inside an update, only notes the change
 * for the outermost EndUpdate to report.
 */
#include "platform/ui/StringList.h"

#include <algorithm>

namespace ui {
namespace {

bool Less(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

}  // namespace

QStringList StringList::ToStringList() const {
    QStringList out;
    for (const Item& i : m_items) out << i.text;
    return out;
}

int StringList::AddObject(const QString& text, rtl::TObject* object) {
    int index = Count();
    if (m_sorted) {
        // Finds the place after equal texts, so duplicates keep the order in which they were
        // added: "b" added to a, B, c gets index 2.
        auto at = std::upper_bound(m_items.begin(), m_items.end(), text, [](const QString& t, const Item& i) { return Less(t, i.text); });
        index = int(at - m_items.begin());
    }
    m_items.insert(m_items.begin() + index, Item{text, object});
    Changed();
    return index;
}

void StringList::Insert(int index, const QString& text, rtl::TObject* object) {
    // A negative index inserts at the front, one past the end appends.
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, Item{text, object});
    Changed();
}

void StringList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    m_items.erase(m_items.begin() + index);
    Changed();
}

void StringList::Clear() {
    if (m_items.empty()) return;
    m_items.clear();
    Changed();
}

void StringList::Assign(const QStringList& texts) {
    // Folds the clearing and the single additions into one report; replacing an empty list by an
    // empty one reports nothing.
    BeginUpdate();
    Clear();
    for (const QString& t : texts) Add(t);
    EndUpdate();
}

int StringList::IndexOf(const QString& text) const {
    for (int i = 0; i < Count(); ++i)
        if (QString::compare(m_items[size_t(i)].text, text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int StringList::IndexOfObject(const rtl::TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].object == object) return i;
    return -1;
}

void StringList::SetSorted(bool on) {
    if (on == m_sorted) return;
    m_sorted = on;
    if (on) Sort();
}

void StringList::Sort() {
    std::stable_sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) { return Less(a.text, b.text); });
    Changed();
}

void StringList::EndUpdate() {
    if (m_updating == 0) return;
    if (--m_updating > 0 || !m_changed) return;
    // Reset before the call, so that a handler that starts its own update begins with a clean
    // flag.
    m_changed = false;
    if (OnChange) OnChange();
}

void StringList::Changed() {
    if (m_updating > 0) {
        m_changed = true;
        return;
    }
    if (OnChange) OnChange();
}

}  // namespace ui
