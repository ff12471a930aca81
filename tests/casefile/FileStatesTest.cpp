// Per-file local state: rows found, created and saved, the marks and the modified
// flag, removal and clearing, the first row of a file winning, and what happens
// without a settings row.

#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "casefile/FileStates.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/StoreFixture.h"

#include <gtest/gtest.h>

namespace {

class FileStateApplication : public FakeApplication {
public:
    TKOSettings* SettingsObject() const override { return settings; }
    TKOSettings* settings = nullptr;
};

// A saved settings row and two files (not stored: only their identifiers count).
class FileStates : public testsupport::StoreFixture {
protected:
    static void SetUpTestSuite() { RegisterModelTypes(); }
    void SetUp() override {
        settings = new TKOSettings();
        manager->Save(settings);
        app.settings = settings;
        app.objectManager = manager.get();
        file.ID = rtl::TGUID::NewGuid();
        other.ID = rtl::TGUID::NewGuid();
    }
    void TearDown() override {
        app.objectManager = nullptr;
        testsupport::StoreFixture::TearDown();
    }

    // What the database holds for the file's rows: "done,new,modified" per row.
    QStringList StoredRows(const TIBF_File& f) const {
        QStringList rows;
        orm::Statement st(*connection, QStringLiteral("SELECT FILE_OID, MARKED_AS_DONE, IS_NEW_AND_LOCAL, IS_MODIFIED "
                                                      "FROM KOFILE_STATE ORDER BY rowid"));
        while (st.Step()) {
            rtl::TGUID oid;
            if (!rtl::TGUID::TryParse(st.ColumnText(0), oid) || oid != f.ID) continue;
            rows << QStringLiteral("%1,%2,%3").arg(st.ColumnText(1), st.ColumnText(2), st.ColumnText(3));
        }
        return rows;
    }
    TKOFileState* Row(const rtl::TGUID& fileOid, bool done) {
        auto* row = new TKOFileState();
        row->SetFileOid(fileOid);
        row->SetMarkedAsDone(done);
        settings->FileStates()->Add(row);
        return row;
    }

    TKOSettings* settings = nullptr;
    TIBF_File file, other;
    FileStateApplication app;
    ApplicationScope scope{&app};
};

TEST_F(FileStates, MarkingCreatesOneSavedRow) {
    EXPECT_EQ(GetFileState(&file), nullptr);
    MarkFileAsDone(&file);
    TKOFileState* row = GetFileState(&file);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->MarkedAsDone());
    EXPECT_EQ(row->IsNewAndLocal(), rtl::Nullable<bool>(false));
    EXPECT_TRUE(row->IsModified().IsNull());
    EXPECT_EQ(StoredRows(file), QStringList{QStringLiteral("1,0,")});
    EXPECT_TRUE(IsFileMarkedAsDone(&file));

    MarkFileAsDone(&file);
    UnmarkFileAsDone(&file);
    EXPECT_EQ(GetFileState(&file), row);
    EXPECT_EQ(settings->FileStates()->Count(), 1);
    EXPECT_EQ(StoredRows(file), QStringList{QStringLiteral("0,0,")});
    EXPECT_FALSE(IsFileMarkedAsDone(&file));

    // Unmarking a file without a row creates one too; AddFileState finds it.
    UnmarkFileAsDone(&other);
    EXPECT_EQ(StoredRows(other), QStringList{QStringLiteral("0,0,")});
    EXPECT_EQ(AddFileState(&other), GetFileState(&other));
    EXPECT_EQ(settings->FileStates()->Count(), 2);
}

// The file's own state Done wins over the row.
TEST_F(FileStates, DoneFileStaysDone) {
    file.SetFileState(TEnumFileState::Done);
    EXPECT_TRUE(IsFileMarkedAsDone(&file));
    UnmarkFileAsDone(&file);
    EXPECT_FALSE(GetFileState(&file)->MarkedAsDone());
    EXPECT_TRUE(IsFileMarkedAsDone(&file));
    file.SetFileState(TEnumFileState::InProgress);
    EXPECT_FALSE(IsFileMarkedAsDone(&file));
}

TEST_F(FileStates, ModifiedFlagChangesOnlyMemory) {
    SetFileModified(&file);  // no row: nothing
    EXPECT_EQ(GetFileState(&file), nullptr);
    EXPECT_FALSE(IsFileModified(&file));

    AddFileState(&file);
    EXPECT_FALSE(IsFileModified(&file));  // null reads false
    SetFileModified(&file);
    EXPECT_TRUE(IsFileModified(&file));
    EXPECT_EQ(StoredRows(file), QStringList{QStringLiteral("0,0,")});
    // The next save of the settings by any routine stores it.
    MarkFileAsDone(&other);
    EXPECT_EQ(StoredRows(file), QStringList{QStringLiteral("0,0,1")});
}

// Rows of older data may name a file twice: the first in list order is the file's.
TEST_F(FileStates, FirstRowOfAFileWins) {
    TKOFileState* first = Row(file.ID, false);
    TKOFileState* second = Row(file.ID, true);
    second->SetIsModified(true);
    EXPECT_EQ(GetFileState(&file), first);
    EXPECT_FALSE(IsFileMarkedAsDone(&file));
    EXPECT_FALSE(IsFileModified(&file));
    MarkFileAsDone(&file);
    EXPECT_TRUE(first->MarkedAsDone());
    EXPECT_EQ(AddFileState(&file), first);
    EXPECT_EQ(RemoveFileStateOfFile(&file), first);
    EXPECT_EQ(GetFileState(&file), second);  // the saved rows stay the object manager's
}

TEST_F(FileStates, RemovalAndClearing) {
    TKOFileState* row = AddFileState(&file);
    AddFileState(&other);
    // A row without FileOid answers to the all-zero identifier.
    TKOFileState* anonymous = Row(rtl::TGUID::Empty(), false);
    anonymous->SetFileOid(rtl::Nullable<rtl::TGUID>());

    EXPECT_EQ(RemoveFileState(rtl::TGUID::NewGuid()), nullptr);
    EXPECT_EQ(settings->FileStates()->Count(), 3);
    EXPECT_EQ(RemoveFileState(rtl::TGUID::Empty()), anonymous);
    EXPECT_EQ(RemoveFileState(file.ID), row);
    EXPECT_EQ(GetFileState(&file), nullptr);
    EXPECT_EQ(settings->FileStates()->Count(), 1);
    EXPECT_EQ(RemoveFileStateOfFile(nullptr), nullptr);
    delete anonymous;  // never saved

    ClearFileStates();
    EXPECT_EQ(settings->FileStates()->Count(), 0);
    const rtl::TGUID settingsID = settings->ID;
    app.settings = settings = nullptr;
    Reopen();
    auto* reloaded = manager->Find<TKOSettings>(settingsID);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->FileStates()->Count(), 0);
}

// Without a settings row: nothing found, created or saved; Done comes from the file alone.
TEST_F(FileStates, WithoutSettingsRow) {
    app.settings = nullptr;
    file.SetFileState(TEnumFileState::Done);
    EXPECT_EQ(GetFileState(&file), nullptr);
    EXPECT_EQ(AddFileState(&file), nullptr);
    MarkFileAsDone(&other);
    UnmarkFileAsDone(&other);
    SetFileModified(&file);
    ClearFileStates();
    EXPECT_TRUE(IsFileMarkedAsDone(&file));
    EXPECT_FALSE(IsFileMarkedAsDone(&other));
    EXPECT_FALSE(IsFileModified(&file));
    EXPECT_EQ(RemoveFileState(file.ID), nullptr);
    EXPECT_EQ(testsupport::TempStore::Count(QStringLiteral("KOFILE_STATE")), 0);
}

}  // namespace
