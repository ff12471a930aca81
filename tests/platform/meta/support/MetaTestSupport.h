#pragma once
// Hand-written parts of the registry tests' classes: test attributes and a base
// class that records the change reports of reporting setters.

#include "platform/meta/Attributes.h"
#include "platform/rtl/Object.h"

#include <QString>
#include <QStringList>

class TestMarkerAttribute : public meta::TCustomAttribute {};

class TestLabelAttribute : public meta::TCustomAttribute {
public:
    explicit TestLabelAttribute(QString text) : text(std::move(text)) {}
    const QString text;
};

class TestDerivedLabelAttribute : public TestLabelAttribute {
public:
    TestDerivedLabelAttribute(QString text, int weight) : TestLabelAttribute(std::move(text)), weight(weight) {}
    const int weight;
};

class TMetaReporting : public rtl::TObject {
public:
    void PropertyChanged(const QString& name, bool changed) {
        reports << name + (changed ? QStringLiteral("=changed") : QStringLiteral("=same"));
    }
    QStringList reports;
};
