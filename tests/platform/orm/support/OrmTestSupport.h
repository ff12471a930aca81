#pragma once
// Hand-written parts of the object-relational tests' entities: a base class that
// counts the change reports of reporting setters (loading must not report) and,
// like the business objects, notes its changes for the store.

#include "platform/meta/ChangeReport.h"

#include <QString>
#include <atomic>

class TOrmReporting : public meta::TChangeTracked {
public:
    void PropertyChanged(const QString& name, bool changed) {
        (void)name;
        (void)changed;
        MarkChanged();
        ++reports;
    }
    std::atomic<int> reports{0};
};
