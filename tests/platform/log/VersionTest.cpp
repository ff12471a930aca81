/*
 * Checks the version and build texts with and without an application object. The case without one
 * can be observed only before main, so its values are taken during static initialization and
 * compared later.
 */
#include "platform/log/Version.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Taken while the test program starts, before its main function makes the
// application object.
const QString kVersionWithoutApplication = GetAppVersion();
const QString kBuildTextWithoutApplication = GetBuildText();

}  // namespace

TEST(VersionText, WithoutAnApplicationObjectTheVersionIsUnknown) {
    EXPECT_EQ(kVersionWithoutApplication, QStringLiteral("???"));
    EXPECT_EQ(kBuildTextWithoutApplication, QStringLiteral("Build: ???"));
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_NE(GetAppVersion(), QStringLiteral("???"));
}

TEST(VersionText, BuildTextTakesTheLastPartOfTheVersion) {
    // The version belongs to the whole process, so it is put back at the end for other tests.
    const QString saved = QCoreApplication::applicationVersion();
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("2.4.1550"), QStringLiteral("Build: 1550")},
        {QStringLiteral("7"), QStringLiteral("Build: 7")},
        {QString(), QStringLiteral("Build: Undetermined")},
    };
    // The build is what follows the last dot, or the whole version when it has none.
    for (const auto& [version, text] : cases) {
        QCoreApplication::setApplicationVersion(version);
        EXPECT_EQ(GetBuildText(), text);
    }
    QCoreApplication::setApplicationVersion(saved);
}
