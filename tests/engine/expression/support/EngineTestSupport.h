#pragma once
// What the expression engine tests share: a local database holding a class-mapping
// library (an area-item class "Lamp", a second one "Fan" and the three information
// classes), an application double with a current file, settings row, lookup tables
// and permissions of the test's choice, a script host double, expression trees built
// in a line, and project files built in memory with every entity freed afterwards.

#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ExpressionRegistration.h"
#include "engine/expression/ScriptHost.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "tests/model/support/ClassMappingFixture.h"
#include "tests/support/FakeApplication.h"

#include <QStringList>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

// Result types by name in test messages.
inline std::ostream& operator<<(std::ostream& os, TResultDatatype type) {
    static const char* names[] = {"rdtDouble", "rdtBoolean", "rdtString", "rdtError"};
    return os << names[int(type)];
}

// ---- expression trees ------------------------------------------------------------------------

inline std::unique_ptr<Operand> Lit(const QString& literal) {
    auto op = std::make_unique<Operand>();
    op->_type = QStringLiteral("literal");
    op->_literal = literal;
    return op;
}

inline std::unique_ptr<Operand> Var(const QString& name) {
    auto op = std::make_unique<Operand>();
    op->_type = QStringLiteral("variable");
    op->_variable = name;
    return op;
}

inline std::unique_ptr<Operand> Sub(std::unique_ptr<Expression> tree) {
    auto op = std::make_unique<Operand>();
    op->_type = QStringLiteral("expression");
    op->_expression = std::move(tree);
    return op;
}

inline std::unique_ptr<Operand> OfType(const QString& type) {
    auto op = std::make_unique<Operand>();
    op->_type = type;
    return op;
}

inline std::unique_ptr<Expression> Op(const QString& name, std::unique_ptr<Operand> a = nullptr,
                                      std::unique_ptr<Operand> b = nullptr, std::unique_ptr<Operand> c = nullptr) {
    auto ex = std::make_unique<Expression>();
    ex->_operator = name;
    ex->_operand1 = std::move(a);
    ex->_operand2 = std::move(b);
    ex->_operand3 = std::move(c);
    return ex;
}

// A rule: the tree with the property name its result is stored under.
inline std::unique_ptr<Expression> Rule(const QString& name, std::unique_ptr<Expression> tree) {
    tree->resultStoragePropertyName = name;
    return tree;
}

// A document read from JSON text by the documents' convention.
template <class T>
std::unique_ptr<T> Read(const QString& json) {
    return json::JsonToObject<T>(QStringView(json));
}

// ---- application and script host doubles ---------------------------------------------------

class TestLookupTables : public IProgramLookupTablesCache {
public:
    const TProgramLookupTables* FindProgramLookupTables(const rtl::TGUID& programID) const override {
        const auto it = tables.find(programID);
        return it == tables.end() ? nullptr : &it.value();
    }
    QHash<rtl::TGUID, TProgramLookupTables> tables;
};

class EngineTestApplication : public FakeApplication {
public:
    TIBF_File* CurrentFile() const override { return currentFile; }
    TKOSettings* SettingsObject() const override { return settings; }
    void SaveAnchor() override { ++saveAnchorCalls; }
    TIBF_File* currentFile = nullptr;
    TKOSettings* settings = nullptr;
    int saveAnchorCalls = 0;
};

// A script host whose scripts are tiny commands: "value:<text>" makes Calculate
// return the text, "changed" returns the changed property's name (or "null"),
// "throw:<text>" fails with the text, "complete:true" / "complete:false" answer
// the completeness query, anything else provides no IsComplete and returns nothing.
class FakeScriptHost : public IScriptHost {
public:
    struct Record {
        int prepared = 0;
        QStringList calls;        // "calculate <script> <changed>", "complete <script>"
        QStringList currentItems;  // class identifiers given as current item, "-" for none
        QString globalValue;       // written into the global properties by every run
        bool makeConfiguration = true;
    };
    explicit FakeScriptHost(std::shared_ptr<Record> record) : m_record(std::move(record)) {}

    void Prepare(TIBF_File* file) override {
        (void)file;
        if (m_prepared) return;
        m_prepared = true;
        ++m_record->prepared;
        m_globals = std::make_unique<GlobalProperties>();
        if (m_record->makeConfiguration) {
            m_configuration = JSONDynamicUIConfiguration::FromJSONString(QString());
            m_configuration->skipGetPhotos = true;
        }
    }
    void SetCurrentItem(TBOBaseObject* item, TModifiedProperties* modified) override {
        (void)modified;
        m_record->currentItems << (item ? item->GetClassIdentifier() : QStringLiteral("-"));
    }
    rtl::Variant RunScriptRule(const ScriptExpression& rule, const QString& changedProperty) override {
        m_record->calls << QStringLiteral("calculate %1 %2").arg(rule.script, changedProperty);
        if (!m_record->globalValue.isEmpty()) {
            auto* property = new GlobalProperty();
            property->name = QStringLiteral("seen");
            property->value = m_record->globalValue;
            m_globals->items.Add(property);
        }
        if (rule.script.startsWith(QLatin1String("value:"))) return rtl::Variant(rule.script.mid(6));
        if (rule.script == QLatin1String("changed"))
            return rtl::Variant(changedProperty.isEmpty() ? QStringLiteral("null") : changedProperty);
        if (rule.script.startsWith(QLatin1String("throw:"))) throw rtl::Exception(rule.script.mid(6));
        return rtl::Variant();
    }
    bool RunIsComplete(const ScriptExpression& rule, bool& isComplete) override {
        m_record->calls << QStringLiteral("complete %1").arg(rule.script);
        if (rule.script.startsWith(QLatin1String("throw:"))) throw rtl::Exception(rule.script.mid(6));
        if (rule.script == QLatin1String("complete:true")) isComplete = true;
        else if (rule.script == QLatin1String("complete:false")) isComplete = false;
        else return false;
        return true;
    }
    GlobalProperties* GlobalScriptProperties() override { return m_globals.get(); }
    JSONDynamicUIConfiguration* DynamicUIConfiguration() override { return m_configuration.get(); }

private:
    std::shared_ptr<Record> m_record;
    bool m_prepared = false;
    std::unique_ptr<GlobalProperties> m_globals;
    std::unique_ptr<JSONDynamicUIConfiguration> m_configuration;
};

// ---- project files in memory ------------------------------------------------------------------

// Owns what it makes; frees it in reverse order.
class EntityPool {
public:
    ~EntityPool() {
        while (!m_objects.empty()) m_objects.pop_back();
    }
    // Takes over an object made elsewhere (an entity the code under test created).
    template <class T>
    T* Adopt(T* object) {
        m_objects.emplace_back(object);
        return object;
    }
    template <class T>
    T* Make(bool withIdentifier = true) {
        auto object = std::make_unique<T>();
        T* raw = object.get();
        if (withIdentifier) raw->ID = rtl::TGUID::NewGuid();
        m_objects.push_back(std::move(object));
        return raw;
    }

private:
    std::vector<std::unique_ptr<rtl::TObject>> m_objects;
};

// The mapping library of the engine tests.
class EngineTest : public ClassMappingLibraryTest {
protected:
    static void SetUpTestSuite() {
        RegisterDocumentsTypes();
        RegisterExpressionTypes();
    }
    void SetUp() override {
        ClassMappingLibraryTest::SetUp();
        SaveModule(QStringLiteral("Lighting"),
                   {{QStringLiteral("Lamp"),
                     QStringLiteral("IBF_AreaItem"),
                     {{QStringLiteral("Watts"), QStringLiteral("F1"), QStringLiteral("double")},
                      {QStringLiteral("Count"), QStringLiteral("I1"), QStringLiteral("int32")},
                      {QStringLiteral("Label"), QStringLiteral("S100_1"), QStringLiteral("string")},
                      {QStringLiteral("IsOn"), QStringLiteral("B1"), QStringLiteral("boolean")},
                      {QStringLiteral("Title"), QStringLiteral("Name"), QStringLiteral("string")},
                      {QStringLiteral("Result"), QStringLiteral("S100_2"), QStringLiteral("string")},
                      {QStringLiteral("Summary"), QStringLiteral("SUnlimited_1"), QStringLiteral("string")},
                      {QStringLiteral("Level"), QStringLiteral("I2"), QStringLiteral("int32")},
                      {QStringLiteral("Ratio"), QStringLiteral("F2"), QStringLiteral("double")},
                      {QStringLiteral("Flag"), QStringLiteral("B2"), QStringLiteral("boolean")}}},
                    {QStringLiteral("Fan"),
                     QStringLiteral("IBF_AreaItem"),
                     {{QStringLiteral("Speed"), QStringLiteral("F1"), QStringLiteral("double")},
                      {QStringLiteral("File.SelectedFundingSources"), QStringLiteral("S100_1"),
                       QStringLiteral("string")}}}});
        SaveModule(QStringLiteral("Info"),
                   {{QStringLiteral("ClientMap"),
                     QStringLiteral("IBF_ClientInfo"),
                     {{QStringLiteral("Zip"), QStringLiteral("Zip"), QStringLiteral("string")},
                      {QStringLiteral("Mailing"), QStringLiteral("MailingSameAsProperty"), QStringLiteral("boolean")},
                      {QStringLiteral("Rebate"), QStringLiteral("F1"), QStringLiteral("double")}}},
                    {QStringLiteral("BuildingMap"),
                     QStringLiteral("IBF_BuildingInfo"),
                     {{QStringLiteral("Size"), QStringLiteral("F1"), QStringLiteral("double")}}},
                    {QStringLiteral("ProjectMap"),
                     QStringLiteral("IBF_ProjectInfo"),
                     {{QStringLiteral("Budget"), QStringLiteral("F1"), QStringLiteral("double")}}}});
        Rebuild();
        log.Clear();
        app.objectManager = db->ObjectManager();
    }
    void TearDown() override {
        app.objectManager = nullptr;
        ClassMappingLibraryTest::TearDown();
    }

    // A file of the type with a program; its parts as the test adds them.
    TIBF_File* NewFile(TEnumFileType type = TEnumFileType::SiteAssessmentData) {
        TIBF_File* file = pool.Make<TIBF_File>();
        file->SetFileType(type);
        file->Set_Program(pool.Make<TIBF_Program>());
        return file;
    }
    TIBF_Area* AddArea(TIBF_File* file) {
        auto* area = pool.Make<TIBF_Area>();
        area->Set_File(file);
        file->Areas()->Add(area);
        return area;
    }
    TIBF_AreaItem* AddItem(TIBF_Area* area, const QString& classIdentifier = QStringLiteral("Lamp")) {
        auto* item = pool.Make<TIBF_AreaItem>();
        item->SetClassIdentifier(classIdentifier);
        item->SetArea(area);
        area->AreaItems()->Add(item);
        return item;
    }

    // The log lines holding the text, without time stamp and kind.
    QStringList Logged(const QString& text) const { return log.LinesWith(text); }

    EntityPool pool;
    EngineTestApplication app;
    ApplicationScope scope{&app};
};
