#pragma once
// A class-mapping library in a local database of its own: modules, class mappings
// and mapping properties saved through the object manager, value-list mappings, and
// the process-wide tables rebuilt from them. The log's lines are collected.

#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

// One mapping property of the library.
struct MappingRow {
    QString name;
    QString column;
    QString dataType;
    QString valueList = QString();
    bool allowManual = false;
    rtl::Nullable<bool> readOnly = {};
    rtl::Nullable<bool> excludeFromHash = {};
    QString displayGroup = QString();
};

class ClassMappingLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelTypes();
        db = std::make_unique<TLocalDatabase>();
        Rebuild();
        log.Clear();
    }
    void TearDown() override {
        // Leave empty tables behind for the next test.
        db->ClearLibrary();
        Rebuild();
        db.reset();
    }

    orm::TObjectManager& Manager() { return *db->ObjectManager(); }

    // Rebuilds both tables from the stored library, value lists first.
    void Rebuild() {
        ValueListClassMappings().Initialize(Manager());
        AreaItemClassMappings().Initialize(Manager());
    }

    // A new module saved with its class mappings (each with its properties).
    struct MappingSpec {
        QString classIdentifier;
        rtl::Nullable<QString> target;
        std::vector<MappingRow> rows;
        bool isControl = false;
        QString displayGroups = QString();
    };
    TIBF_AreaItemClassMappingModule* SaveModule(const QString& name, const std::vector<MappingSpec>& mappings) {
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(name);
        for (const MappingSpec& spec : mappings) {
            auto* mapping = new TIBF_AreaItemClassMapping();
            mapping->SetClassIdentifier(spec.classIdentifier);
            mapping->SetTargetType(spec.target);
            mapping->SetIsControl(spec.isControl);
            mapping->SetDisplayGroups(spec.displayGroups);
            for (const MappingRow& row : spec.rows) {
                auto* property = new TIBF_MappingProperty();
                property->SetName(row.name);
                property->SetColumnName(row.column);
                property->SetDataType(row.dataType);
                property->SetValueListClassType(row.valueList);
                property->SetAllowManualVLEntries(row.allowManual);
                property->SetIsReadOnly(row.readOnly);
                property->SetIsExcludeFromHash(row.excludeFromHash);
                property->SetDisplayGroup(row.displayGroup);
                mapping->Properties()->Add(property);
            }
            module->ClassMappings()->Add(mapping);
        }
        Manager().Save(module);
        return module;
    }
    void SaveValueListMapping(const QString& name, const QString& column, const QString& dataType) {
        auto* row = new TIBF_ValueListMapping();
        row->SetClassIdentifier(name);
        row->SetColumnName(column);
        row->SetDataType(dataType);
        Manager().Save(row);
    }

    // The collected log lines holding `text`.
    QStringList LogLinesWith(const QString& text) const { return log.LinesWith(text); }

    testsupport::LogCapture log;
    testsupport::TempDocuments docs;
    std::unique_ptr<TLocalDatabase> db;
};
