#pragma once
// A set of the expression engine's variables: name -> value, names matched exactly.
//
// A file prepares one set per area and per item, most of them holding a handful of
// variables, so a set is a short array searched in turn (one allocation, no table);
// a set that grows large is indexed by name as well.

#include "engine/expression/ExpressionResult.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TVariableSet {
public:
    using Entry = std::pair<QString, TResult>;

    // Dereferences to the value, as a hash table's iterator does.
    class const_iterator {
    public:
        explicit const_iterator(const Entry* entry) : entry(entry) {}
        const QString& key() const { return entry->first; }
        const TResult& value() const { return entry->second; }
        const TResult* operator->() const { return &entry->second; }
        const TResult& operator*() const { return entry->second; }
        const_iterator& operator++() {
            ++entry;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const Entry* entry;
    };

    bool isEmpty() const { return entries.empty(); }
    qsizetype size() const { return qsizetype(entries.size()); }
    bool contains(const QString& name) const { return Find(name) >= 0; }
    const_iterator constFind(const QString& name) const {
        const qsizetype at = Find(name);
        return at < 0 ? constEnd() : const_iterator(entries.data() + at);
    }
    const_iterator constEnd() const { return const_iterator(entries.data() + entries.size()); }
    // The values in turn, as the names were first inserted.
    const_iterator begin() const { return const_iterator(entries.data()); }
    const_iterator end() const { return constEnd(); }
    // The value of the name; a value-initialised result when there is none.
    TResult value(const QString& name) const {
        const qsizetype at = Find(name);
        return at < 0 ? TResult() : entries[size_t(at)].second;
    }
    TResult operator[](const QString& name) const { return value(name); }
    // The value of the name to change, added value-initialised when there is none.
    TResult& operator[](const QString& name) {
        qsizetype at = Find(name);
        if (at < 0) {
            insert(name, TResult());
            at = qsizetype(entries.size()) - 1;
        }
        return entries[size_t(at)].second;
    }
    // The names, in the order they were first inserted.
    QStringList keys() const {
        QStringList names;
        names.reserve(size());
        for (const Entry& e : entries) names << e.first;
        return names;
    }

    // Sets the value of the name, adding the name when it is new.
    void insert(const QString& name, const TResult& value) {
        const qsizetype at = Find(name);
        if (at >= 0) {
            entries[size_t(at)].second = value;
            return;
        }
        entries.emplace_back(name, value);
        if (!index.isEmpty()) {
            index.insert(name, qsizetype(entries.size()) - 1);
        } else if (entries.size() == kIndexedFrom) {
            for (size_t i = 0; i < entries.size(); ++i) index.insert(entries[i].first, qsizetype(i));
        }
    }
    void remove(const QString& name) {
        const qsizetype at = Find(name);
        if (at < 0) return;
        entries.erase(entries.begin() + at);
        index.clear();
        if (entries.size() >= kIndexedFrom)
            for (size_t i = 0; i < entries.size(); ++i) index.insert(entries[i].first, qsizetype(i));
    }
    void clear() {
        entries.clear();
        index.clear();
    }

private:
    // Sets up to this size are searched in turn.
    static constexpr size_t kIndexedFrom = 32;

    qsizetype Find(const QString& name) const {
        if (!index.isEmpty()) return index.value(name, -1);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == name) return qsizetype(i);
        return -1;
    }

    std::vector<Entry> entries;
    QHash<QString, qsizetype> index;  // name -> position, from kIndexedFrom entries on
};
