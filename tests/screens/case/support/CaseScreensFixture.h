#pragma once
// The case screens on the main form (the shared screen fixture), with the account
// screens they lead to; stand-ins (placeholder screens) for the project overview and
// the client info (or no overview) when a test asks before the form is made. Helpers sign in
// and start on the project list, and read its rows.

#include "tests/support/RowProbe.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/StoredFileBuilder.h"

#include <memory>

class THome;
class TControllerHome;
class TNewFileWithProgram;
namespace listview {
class TKOListView;
}

namespace casetest {

class CaseScreensFixture : public screentest::ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;

    // Signs in (the files builder is ready afterwards) without starting.
    void SignInOnly();
    // Signs in and starts: the start-up presents the project list.
    void StartSignedIn();
    // Enters the project list again (from the account screen and back), so it reads
    // the store afresh.
    void ReenterHome();

    THome* Home() const;
    TControllerHome& HomeController() const;
    TNewFileWithProgram* NewFile() const;
    listview::TKOListView* List() const;
    std::vector<screentest::RowProbe> Rows() const;
    QStringList RowTexts() const;
    // The last dialog text, empty without one.
    QString LastDialog() const;

    // Set before SetUp (in a test fixture's constructor): stand-ins of the overview
    // and the client info are registered, or no overview at all.
    bool withOverview = false;
    bool withoutOverview = false;
    bool withClientInfo = false;
    std::unique_ptr<testsupport::StoredFileBuilder> files;
};

}  // namespace casetest
