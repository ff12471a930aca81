#pragma once
// Golden texts: what a test produced, compared byte for byte with a file kept in the
// test folder's golden/ folder. With the environment variable KELVANE_WRITE_GOLDEN
// set to 1 the test writes the file instead (only when the expected output changes
// on purpose; the new file is then reviewed and committed).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Compares `actual` (as UTF-8) with the golden file `name` in `folder`.
inline void ExpectGolden(const QString& folder, const QString& name, const QString& actual) {
    const QString path = QDir(folder).filePath(name);
    const QByteArray bytes = actual.toUtf8();
    if (qEnvironmentVariableIntValue("KELVANE_WRITE_GOLDEN") == 1) {
        QDir().mkpath(folder);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        out.write(bytes);
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no golden file " << path.toStdString();
    const QByteArray expected = in.readAll();
    EXPECT_EQ(bytes.size(), expected.size()) << name.toStdString();
    EXPECT_EQ(bytes.toStdString(), expected.toStdString()) << name.toStdString();
}

}  // namespace testsupport
