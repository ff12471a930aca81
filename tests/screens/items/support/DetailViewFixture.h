#pragma once
// A generated detail screen's world: a class mapping "Fixture Light" of area items
// with a line of every editor kind the mapped columns offer, value lists installed as
// temporary overrides, a project file with two operating schedules holding one area
// and one item (saved, so the store owns them), the application services with that
// file as the current one, a fake clock, recorded dialogs, and a fake of the program's
// validators and scripts that counts its runs.

#include "engine/expression/ScriptHost.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Dialogs.h"
#include "screens/items/DetailViewRules.h"
#include "casefile/AreaItemPermissions.h"
#include "tests/model/support/ClassMappingFixture.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/StoreFixture.h"

#include <QSet>
#include <functional>
#include <memory>

namespace detailtest {

// The application services with a current file.
class FileApplication : public FakeApplication {
public:
    TIBF_File* CurrentFile() const override { return file; }
    TIBF_File* file = nullptr;
};

// Validators and scripts as a test sets them up.
class FakeRules : public IDetailViewRules {
public:
    bool IsPropertyRequired(const TBOBaseObject*, const TAreaItemPropertyMappingAccessor* property, bool) override;
    bool IsValidProperty(const TBOBaseObject*, const TAreaItemPropertyMappingAccessor* property,
                         std::vector<TValidationResultObject>& broken, bool) override;
    void SetupPropertyChange(TIBF_File*, TIBF_Area*, TBOBaseObject*, TBOBaseObject*, const TransformationV1*,
                             const QString&) override {
        ++setups;
    }
    TModifiedProperties PropertyChange(TIBF_File*, TIBF_Area*, TBOBaseObject* item, TBOBaseObject*,
                                       const TransformationV1*, const QString&, const QString& changedProperty,
                                       const rtl::Variant& changedValue) override;

    QSet<QString> invalid;  // property names that break their validator
    QString throwing;       // the property whose validator raises
    int validations = 0;
    int setups = 0;
    QStringList changes;  // the property names the scripts ran for, in order
    QList<rtl::Variant> values;
    // What the scripts do to the item; the columns they report changed.
    std::function<TModifiedProperties(TBOBaseObject* item)> script;
};

class DetailViewTest : public ClassMappingLibraryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture mapping's class identifier.
    static inline const QString ClassId = QStringLiteral("Fixture Light");
    // Saves a mapping of ClassId (replacing the library) and rebuilds the tables.
    void MapFixture(const std::vector<MappingRow>& rows, const QString& displayGroups = QString());
    // The full fixture mapping: one line of every kind.
    void MapFullFixture();
    const TAreaItemPropertyMappingAccessor* Accessor(const QString& name) const;

    // The project file lives in a store of its own: the library's store is cleared by MapFixture.
    std::unique_ptr<testsupport::TempStore> fileStore;
    TIBF_AreaItem* item = nullptr;
    TIBF_File* file = nullptr;
    FileApplication app;
    std::unique_ptr<ApplicationScope> appScope;
    TAreaItemPermissions permissions;
    rtl::FakeClock clock;
    std::unique_ptr<rtl::ClockScope> clockScope;
    ui::RecordingDialogs dialogs;
    std::unique_ptr<ui::DialogServiceScope> dialogScope;
    std::unique_ptr<TAreaItemClassMappingAccessor> mapping;
};

}  // namespace detailtest
