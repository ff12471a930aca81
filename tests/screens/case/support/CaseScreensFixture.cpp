/*
 * Sets up screen tests on the case and account screens and gives them short cuts to the project
 * list. The flags are read while the screens are registered, so they must be set before then.
 * After that a test signs in, stores files through `files`, starts, and reads rows or dialog texts
 * back.
 */
#include "tests/screens/case/support/CaseScreensFixture.h"

#include "app/PlaceholderView.h"
#include "app/PresentationController.h"
#include "controls/listview/ListView.h"
#include "screens/account/AccountScreens.h"
#include "screens/case/CaseScreens.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/NewFileWithProgramScreen.h"

namespace casetest {

void CaseScreensFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    RegisterCaseScreens(registry, application);
    RegisterAccountScreens(registry, application);
    if (withOverview) registry.Register(TViewEnum::CaseData, PlaceholderScreen(TViewEnum::CaseData));
    // A factory that makes no frame: the screen has no controller, as when not registered.
    if (withoutOverview) registry.Register(TViewEnum::CaseData, [](ui::Control*) -> TScreenFrame* { return nullptr; });
    if (withClientInfo) registry.Register(TViewEnum::ClientInfo, PlaceholderScreen(TViewEnum::ClientInfo));
}

void CaseScreensFixture::SignInOnly() {
    SignIn();
    files = std::make_unique<testsupport::StoredFileBuilder>(*app);
}

// An existing `files` builder marks the sign-in as done, so a test can call SignInOnly, store
// files, then start without signing in twice.
void CaseScreensFixture::StartSignedIn() {
    if (!files) SignInOnly();
    Start();
}

void CaseScreensFixture::ReenterHome() {
    app->PresentationController().PresentView(TViewEnum::Account);
    app->PresentationController().Home();
}

THome* CaseScreensFixture::Home() const { return Frame<THome>(TViewEnum::Home); }

// Dereferences the home frame unchecked, so the project list screen must exist first; List, Rows
// and RowTexts need it too.
TControllerHome& CaseScreensFixture::HomeController() const { return Home()->HomeController(); }

TNewFileWithProgram* CaseScreensFixture::NewFile() const {
    return Frame<TNewFileWithProgram>(TViewEnum::NewFileWithProgram);
}

listview::TKOListView* CaseScreensFixture::List() const { return Home()->KOListView1; }

std::vector<screentest::RowProbe> CaseScreensFixture::Rows() const { return screentest::ProbeRows(*List()); }

QStringList CaseScreensFixture::RowTexts() const {
    QStringList texts;
    for (const screentest::RowProbe& row : Rows()) texts << row.Text;
    return texts;
}

// Calling back() on an empty container is undefined, hence the check.
QString CaseScreensFixture::LastDialog() const {
    const auto& records = dialogs.Records();
    return records.empty() ? QString() : records.back().text;
}

}  // namespace casetest
