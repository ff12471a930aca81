#pragma once
// Hand-written parts of the object-relational tests' entities: a base class that
// counts the change reports of reporting setters (loading must not report).

#include "platform/rtl/Object.h"

#include <QString>
#include <atomic>

class TOrmReporting : public rtl::TObject {
public:
    void PropertyChanged(const QString& name, bool changed) {
        (void)name;
        (void)changed;
        ++reports;
    }
    std::atomic<int> reports{0};
};
