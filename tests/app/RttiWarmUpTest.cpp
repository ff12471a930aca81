// The reflection warm-up of the start: after it, a class of every package the program
// carries is registered (the application's own packages without being asked, the
// others the program passes), the count it returns and logs is the registry's, and a
// second warm-up registers nothing twice.

#include "app/RttiWarmUp.h"
#include "documents/HistoryDocuments.h"
#include "engine/expression/ScriptHelperClasses.h"
#include "model/ProjectFile.h"
#include "platform/meta/Registry.h"
#include "reportserver/ReportDTOs.h"
#include "reportserver/ReportServerRegistration.h"
#include "sync/ActivityModel.h"
#include "sync/SyncRegistration.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

int RegisteredClasses() { return int(meta::Registry::Instance().Classes().size()); }

TEST(RttiWarmUp, RegistersAClassOfEveryPackageAndLogsTheCount) {
    testsupport::LogCapture log;
    const int classes = WarmUpRtti({RegisterSyncTypes, RegisterReportServerTypes});
    const struct {
        const char* package;
        const std::type_info& type;
    } packages[] = {
        {"Model", typeid(TIBF_File)},
        {"Documents", typeid(JSONModel_FileConfigItems)},
        {"Expression", typeid(TDataAccessorUtility)},
        {"Sync", typeid(TKVEModel_ActivityDto)},
        {"ReportServer", typeid(TUserJSON)},
    };
    for (const auto& p : packages)
        EXPECT_NE(meta::Registry::Instance().FindClass(p.type), nullptr) << p.package << " is not registered";
    EXPECT_EQ(classes, RegisteredClasses());
    const QStringList lines = log.InfoMessages().filter(QStringLiteral("RTTI warm-up: "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("RTTI warm-up: %1 classes in ").arg(classes))) << lines[0].toStdString();

    // Again, as a second start in one process would: nothing is registered twice.
    EXPECT_EQ(WarmUpRtti({RegisterSyncTypes, RegisterReportServerTypes}), classes);
    EXPECT_EQ(WarmUpRtti(), classes);
}

}  // namespace
