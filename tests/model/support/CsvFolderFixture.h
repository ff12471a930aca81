#pragma once
// The fixture of the tests that read catalogue files: a private documents folder with
// its TAVO/CSV folder made, files written into it, and the log's lines.

#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

class CsvFolderFixture : public ::testing::Test {
protected:
    CsvFolderFixture() { QDir().mkpath(csvFolder); }

    // Writes `bytes` as the whole file at `path`.
    void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The log's lines holding `text`.
    QStringList LinesWith(const QString& text) const { return log.LinesWith(text); }

    testsupport::TempDocuments docs;
    QString csvFolder = docs.Path() + QStringLiteral("/TAVO/CSV");
    testsupport::LogCapture log;
};
