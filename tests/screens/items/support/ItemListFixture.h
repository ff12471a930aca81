#pragma once
// The item list screen on the main form (the shared screen fixture), signed in, with
// the tests' small catalogue written before the start-up loads it. Helpers open the
// screen on a file through the presentation controller as another screen would,
// read the all-items rows and texts, and leave the screen again.

#include "tests/support/RowProbe.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/StoredFileBuilder.h"

#include <memory>

class TListViewDisplay;
class TControllerListViewDisplay;
namespace listview {
class TKOListView;
}

namespace itemlisttest {

class ItemListFixture : public screentest::ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;

    // Signs in, writes the small catalogue and starts (the start-up loads it); the
    // files builder is ready afterwards.
    void StartSignedIn();
    // Makes the file current and presents the item list (the placeholder home screen
    // below it in the history), then lets the screen's deferred work run.
    void Open(TIBF_File* file);
    // Back to the home screen, as the header's back button does (wait message and
    // two ticks), letting the deferred work run.
    void Leave();

    TListViewDisplay& Screen() const;
    TControllerListViewDisplay& Controller() const;
    listview::TKOListView* AllItems() const;
    std::vector<screentest::RowProbe> Rows() const;
    QStringList RowTexts() const;
    // The all-items count label, the progress label and the empty text (empty when
    // hidden).
    QString CountText() const;
    QString ProgressText() const;
    QString EmptyText() const;

    std::unique_ptr<testsupport::StoredFileBuilder> files;
};

}  // namespace itemlisttest
