#pragma once
// The documents screen as a user reaches it on the fake server's day: the day's files
// synchronised into the store with their photos and documents (the real
// synchronisation job), the project list, a file's overview and its Documents button,
// and back out to the project list. With it, what the store holds of a file's stamp,
// read back through a second store manager, and what an upload sends of it.

#include "tests/screens/documents/support/DocumentsFixture.h"

#include "platform/rtl/DateTime.h"

#include <functional>
#include <memory>

namespace fakeserver {
class DayFixture;
}

namespace documentstest {

// A file's stamp: its modification date and the last change of its current stage's
// history (ISO texts) with the user named there, and whether it is marked for upload.
struct FileStamp {
    QString lastModifiedDate;
    QString stageLastChanged;
    QString stageUserID;
    bool modified = false;
};

class DayDocumentsFixture : public DocumentsFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;

    // Signs in, brings the day's definitions, programs, catalogue and files, then their
    // photos and documents, and starts on the project list.
    void SynchroniseTheDay();
    // The file's overview, then its documents screen through the overview's button.
    void OpenDocuments(const QString& fileID);
    // Back from the documents screen to the overview and on to the project list.
    void LeaveToTheProjectList();

    // The file's stamp as stored (a second store manager), and as an upload of the
    // files sends it.
    FileStamp StoredStamp(const QString& fileID) const;
    FileStamp UploadedStamp(const QString& fileID);

    // A pop-up's work on the freshly synchronised file, closed first with Cancel, then
    // done again and closed with Done: each time on the file's documents screen entered
    // from the project list, left to it a minute after the close. `work` opens the
    // pop-up, does the work and answers the button that closes it (Done when `done`).
    // Cancel stamps nothing; Done stamps the file at the Done, once (the leaves a minute
    // later stamp nothing more), and the upload carries that stamp.
    void ExpectDoneStampsOnceAndCancelNothing(const QString& fileID, const std::function<ui::Control*(bool done)>& work);

    std::unique_ptr<fakeserver::DayFixture> day;
};

// The ISO text of a time, as the store and the upload write it.
QString IsoOf(rtl::TDateTime time);

}  // namespace documentstest
