// The photo pop-ups over a screen, driven through the window with the device's
// take-photo service and location faked: photos taken, written as 32-hex-digit JPEG
// files scaled into 1024 by 1024, captioned, listed and shown; removals held until
// Done, new files deleted by Cancel; server photos not on the device, read-only notes,
// files that cannot be deleted and hostile addresses; the area-item pop-up's selection
// by item or recommendation and the location of its photos (read as the photo is
// handed over, running from "Take Photo" to the hand-over; with the system's location
// replaying an NMEA log, the fix stored in the notes read back through a second store
// manager); screenshots of both.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/device/SystemLocation.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CasePopups.h"
#include "screens/case/HomeScreen.h"
#include "screens/photos/PhotoPopups.h"
#include "tests/screens/photos/support/PhotosFixture.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace {

using photostest::PhotosFixture;

const QString kNotDownloaded = QString::fromLatin1(TPhotosPopup::kNotDownloadedMessage);
const QString kDeleteQuestion = QString::fromLatin1(TPhotosPopup::kDeleteQuestion);

// Tests of the pop-up that edits the photos of the whole file. Changes stay in the pop-up until
// Done, so most tests compare three things: the grid, the photo folder and the stored notes.
class FilePhotos : public PhotosFixture {
protected:
    // A saved photo on the device and a server photo that is not, both of the file.
    void StoreSavedAndServerPhoto() {
        WritePhoto(QStringLiteral("SAVED.jpg"), Picture(400, 300, QColor(40, 120, 200)));
        file->SetFileNotes(NotesDocument([](TAreaItemNoteHelper& h) {
            h.AddPhotoNote(QString(), QStringLiteral("SAVED.jpg"), QStringLiteral("Front door"));
            h.AddPhotoNote(QString(), QStringLiteral("SERVER.jpg"), QStringLiteral("Roof"))->photoPath =
                QStringLiteral("portal://SERVER.jpg");
        }));
        app->SaveAnchor();
    }
};

TEST_F(FilePhotos, TheFirstPhotoIsWrittenScaledListedSelectedAndShown) {
    StartWithFile();
    TSubControllerFilePhotos* photos = OpenFilePhotos();
    EXPECT_EQ(photos->PhotosView()->lblTitle->GetText(), QStringLiteral("Photos for Acme Bakery"));
    EXPECT_FALSE(photos->PhotosView()->cbCamera->Visible());
    EXPECT_EQ(Grid()->RowCount(), 0);

    // Left third dark, right third light: compared after decoding, with a tolerance.
    const QImage picked = Picture(3000, 2000, QColor(200, 60, 40));
    // The picture is 3000 by 2000, so the width limits the scale: 1024 / 3000 of 2000 is 682.67,
    // which rounds to the height of 683 checked below.
    TakePhoto(picked);
    ASSERT_EQ(takePhoto.Calls().size(), 1u);
    EXPECT_EQ(takePhoto.Calls()[0].maxWidth, 1024);
    EXPECT_EQ(takePhoto.Calls()[0].maxHeight, 1024);
    const QStringList files = PhotoFiles();
    ASSERT_EQ(files.size(), 1);
    // The name is 32 upper-case hex digits; lower case would fail here.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.jpg$")).match(files[0]).hasMatch()) << files[0].toStdString();
    QImage written(QDir(PhotoFolder()).filePath(files[0]));
    ASSERT_EQ(written.size(), QSize(1024, 683));
    const QImage expected = picked.scaled(1024, 683, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // JPEG is lossy, so each channel may differ by up to 12. The points lie well inside the
    // picture and on both sides of its shading, which would expose a cropped or mirrored result.
    for (const QPoint at : {QPoint(100, 100), QPoint(512, 341), QPoint(900, 600), QPoint(512, 80)}) {
        const QColor a = written.pixelColor(at), b = expected.pixelColor(at);
        EXPECT_NEAR(a.red(), b.red(), 12) << at.x() << "," << at.y();
        EXPECT_NEAR(a.green(), b.green(), 12) << at.x() << "," << at.y();
        EXPECT_NEAR(a.blue(), b.blue(), 12) << at.x() << "," << at.y();
    }

    EXPECT_EQ(Captions(), QStringList{QStringLiteral("New File Photo 1")});
    EXPECT_EQ(Grid()->Selected(), 0);
    EXPECT_EQ(photos->PhotosView()->imgPhoto->Bitmap().Width(), 1024);
    EXPECT_EQ(photos->PhotosView()->imgPhoto->Bitmap().Height(), 683);
    EXPECT_TRUE(StoredFileNotes().isEmpty());  // nothing written before Done

    Tap(photos->PhotosView()->btnDone);
    EXPECT_EQ(closed, 1);
    const std::vector<photostest::StoredPhoto> notes = PhotoNotesOf(StoredFileNotes());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].photoPath, QStringLiteral("mobile://") + files[0]);
    EXPECT_EQ(notes[0].text, QStringLiteral("New File Photo 1"));
    EXPECT_TRUE(notes[0].hash.isEmpty());
    EXPECT_FALSE(notes[0].isReadOnly);
    EXPECT_EQ(PhotoFiles(), files);
}

TEST_F(FilePhotos, APhotoRemovedBeforeDoneLosesItsFileAtOnceAndTheOtherKeepsItsCaption) {
    StartWithFile();
    TSubControllerFilePhotos* photos = OpenFilePhotos();
    TakePhoto(Picture(800, 600, Qt::darkGreen));
    // Read before the second photo is taken, while the folder holds a single file. Later the names
    // alone would not tell which of the two belongs to row 0.
    const QStringList first = PhotoFiles();
    TakePhoto(Picture(800, 600, Qt::darkBlue));
    ASSERT_EQ(PhotoFiles().size(), 2);
    EXPECT_EQ(Captions(), QStringList({"New File Photo 1", "New File Photo 2"}));
    EXPECT_EQ(Grid()->Selected(), 1);

    RemoveRow(0, ui::mrNo);  // No: nothing happens
    EXPECT_EQ(Grid()->RowCount(), 2);
    RemoveRow(0);
    EXPECT_EQ(dialogs.Records().back().text, kDeleteQuestion);
    EXPECT_EQ(dialogs.Records().back().defaultButton, ui::mbNo);
    // The file of a photo taken in this session goes as soon as the removal is confirmed, without
    // waiting for Done, since no stored note refers to it yet.
    EXPECT_FALSE(PhotoFiles().contains(first[0]));
    EXPECT_EQ(PhotoFiles().size(), 1);
    // The remaining photo is not renumbered: it was named as the second and stays "New File Photo
    // 2", in the grid and in the stored note.
    EXPECT_EQ(Captions(), QStringList{"New File Photo 2"});
    // Removing a row clears the selection and the preview, even though the newer photo was the one
    // selected before.
    EXPECT_EQ(Grid()->Selected(), -1);
    EXPECT_TRUE(photos->PhotosView()->imgPhoto->Bitmap().IsEmpty());

    Tap(photos->PhotosView()->btnDone);
    const std::vector<photostest::StoredPhoto> notes = PhotoNotesOf(StoredFileNotes());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, QStringLiteral("New File Photo 2"));
}

TEST_F(FilePhotos, ASavedPhotoRemovedGoesOnlyWithDone) {
    struct Case {
        const char* name;
        bool done;
    };
    // Cancel runs first and leaves the photo in place; Done then removes it. Each pass writes the
    // same photo and notes again, so the second does not depend on what the first left behind.
    for (const Case c : {Case{"Cancel", false}, Case{"Done", true}}) {
        SCOPED_TRACE(c.name);
        // The application is started once; later passes find the file already set and reuse it.
        if (!file) StartWithFile();
        StoreSavedAndServerPhoto();
        closed = 0;
        TSubControllerFilePhotos* photos = OpenFilePhotos();
        EXPECT_EQ(Captions(), QStringList({"Front door", "Roof"}));
        RemoveRow(0);
        EXPECT_EQ(Captions(), QStringList{"Roof"});
        EXPECT_TRUE(PhotoFiles().contains("SAVED.jpg"));  // nothing deleted before Done
        // The cast gives both branches of the conditional a common pointer type, as the two
        // members need not be of the same button class.
        Tap(c.done ? static_cast<ui::Control*>(photos->PhotosView()->btnDone) : photos->PhotosView()->btnCancel);
        Drain();
        EXPECT_EQ(closed, 1);
        // A photo that was stored earlier loses its file only when the removal is committed,
        // unlike one taken in this session.
        EXPECT_EQ(PhotoFiles().contains("SAVED.jpg"), !c.done);
        QStringList stored;
        for (const photostest::StoredPhoto& note : PhotoNotesOf(StoredFileNotes())) stored << note.text;
        EXPECT_EQ(stored, c.done ? QStringList{"Roof"} : QStringList({"Front door", "Roof"}));
        // The pop-up is destroyed before the next pass opens a new one over the same screen.
        popup.reset();
    }
}

TEST_F(FilePhotos, AServerPhotoNotOnTheDeviceIsKeptWithTheMessageOnce) {
    StartWithFile();
    StoreSavedAndServerPhoto();
    TSubControllerFilePhotos* photos = OpenFilePhotos();
    TapCell(1, 0);  // shows the saved photo
    EXPECT_EQ(photos->PhotosView()->imgPhoto->Bitmap().Width(), 400);
    TapCell(1, 1);  // the server photo is not here: the picture stays
    EXPECT_EQ(photos->PhotosView()->imgPhoto->Bitmap().Width(), 400);
    // The removal is accepted in the grid without complaint. Only Done finds that there is no
    // local file to delete, shows the message and keeps the note, so the stored list below still
    // has both addresses.
    RemoveRow(1);
    EXPECT_EQ(Captions(), QStringList{"Front door"});
    Tap(photos->PhotosView()->btnDone);
    Drain();
    // filter keeps the texts that contain the message, so this counts how often it was shown.
    EXPECT_EQ(dialogs.Texts().filter(kNotDownloaded).size(), 1);
    QStringList stored;
    for (const photostest::StoredPhoto& note : PhotoNotesOf(StoredFileNotes())) stored << note.photoPath;
    EXPECT_EQ(stored, QStringList({"mobile://SAVED.jpg", "portal://SERVER.jpg"}));
}

TEST_F(FilePhotos, AReadOnlyNoteIsMarkedAndCannotBeRemovedOrRecaptioned) {
    StartWithFile();
    WritePhoto(QStringLiteral("RO.jpg"), Picture(200, 200, Qt::gray));
    file->SetFileNotes(NotesDocument([](TAreaItemNoteHelper& h) {
        // Neither the read-only flag nor the caption depends on the other note: RW.jpg has no file
        // at all and can still be given a new caption.
        h.AddPhotoNote(QString(), QStringLiteral("RO.jpg"), QStringLiteral("Meter"))->isReadOnly = true;
        h.AddPhotoNote(QString(), QStringLiteral("RW.jpg"), QStringLiteral("Boiler"));
    }));
    OpenFilePhotos();
    EXPECT_EQ(Captions(), QStringList({"(RO) Meter", "Boiler"}));
    // Column 3 carries the read-only mark, "X" or empty, apart from the "(RO)" prefix in the
    // caption.
    EXPECT_EQ(rtl::VarToStr(Grid()->GetValue(3, 0)), QStringLiteral("X"));
    EXPECT_EQ(rtl::VarToStr(Grid()->GetValue(3, 1)), QString());

    // Column 0 is the remove column. On a read-only note the tap brings up a plain message with OK
    // in place of the delete question, and both rows stay.
    TapCell(0, 0);
    Drain();
    ASSERT_FALSE(dialogs.Records().empty());
    EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("This is a read-only note. It could not be edited."));
    EXPECT_EQ(dialogs.Records().back().buttons, ui::mbOK);
    EXPECT_EQ(Grid()->RowCount(), 2);

    // Captions are typed into the grid's editor: the read-only one keeps its text.
    for (int row : {0, 1}) {
        TapCell(1, row);  // selects
        TapCell(1, row);  // opens the editor on the selected cell
        // The editor opens on the read-only row too. The protection lies in not taking over the
        // typed text, so an open editor does not mean that the caption can change.
        ASSERT_TRUE(Grid()->IsEditorOpen()) << row;
        TypeInto(Grid()->Editor(), QStringLiteral("Typed \"here\""));
        Key(Qt::Key_Return);
    }
    // Typed double quotes are turned into the double prime character U+2033, in the grid and in
    // the stored text alike.
    EXPECT_EQ(Captions(), QStringList({"(RO) Meter", QStringLiteral("Typed ") + QChar(0x2033) + "here" + QChar(0x2033)}));
    Tap(Popup()->PhotosView()->btnDone);
    QStringList stored;
    for (const photostest::StoredPhoto& note : PhotoNotesOf(StoredFileNotes())) stored << note.text;
    // "(RO) " is for display only; the stored caption is still "Meter".
    EXPECT_EQ(stored, QStringList({"Meter", QStringLiteral("Typed ") + QChar(0x2033) + "here" + QChar(0x2033)}));
}

TEST_F(FilePhotos, CancelAfterTakingPhotosLeavesNoNewFileAndWritesNothing) {
    StartWithFile();
    StoreSavedAndServerPhoto();
    const QString before = StoredFileNotes();
    TSubControllerFilePhotos* photos = OpenFilePhotos();
    TakePhoto(Picture(640, 480, Qt::red));
    TakePhoto(Picture(640, 480, Qt::blue));
    // One saved file and two new ones. The grid further down has four rows, because the server
    // photo has a note but no file.
    EXPECT_EQ(PhotoFiles().size(), 3);
    // A cancelled capture leaves everything as it was.
    takePhoto.SetCancel(true);
    Tap(photos->PhotosView()->btnTakePhoto);
    Drain();
    Settle();
    EXPECT_EQ(Grid()->RowCount(), 4);
    // The overlay does nothing in this pop-up.
    TapAt(QPointF(5, 5));
    // The tap beside the frame must not count as Cancel here; the area-item pop-up does close on
    // the same tap.
    EXPECT_EQ(closed, 0);
    Tap(photos->PhotosView()->btnCancel);
    EXPECT_EQ(closed, 1);
    // Cancel deletes the files of both new photos and leaves the one that was there before the
    // pop-up opened.
    EXPECT_EQ(PhotoFiles(), QStringList{"SAVED.jpg"});
    EXPECT_EQ(StoredFileNotes(), before);
    EXPECT_EQ(Grid()->RowCount(), 0);
}

TEST_F(FilePhotos, APhotoFileThatCannotBeDeletedKeepsItsNoteWithAMessage) {
    StartWithFile();
    // A folder in the place of the photo file: it exists, but deleting it fails.
    ASSERT_TRUE(QDir(PhotoFolder()).mkpath(QStringLiteral("STUCK.jpg/inner")));
    // The note is an ordinary local one, so nothing but the failing delete can keep it.
    file->SetFileNotes(NotesDocument([](TAreaItemNoteHelper& h) {
        h.AddPhotoNote(QString(), QStringLiteral("STUCK.jpg"), QStringLiteral("Stuck"));
    }));
    testsupport::LogCapture log;
    OpenFilePhotos();
    // The row disappears at once; the failure comes to light when Done tries to delete the file.
    RemoveRow(0);
    Tap(Popup()->PhotosView()->btnDone);
    Drain();
    EXPECT_EQ(dialogs.Texts().filter(QString::fromLatin1(TPhotosPopup::kNotDeletedMessage)).size(), 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("could not be deleted, its note is kept")).size(), 1);
    // The note outlives the failed delete, so the file that is still there does not lose its only
    // reference.
    ASSERT_EQ(PhotoNotesOf(StoredFileNotes()).size(), 1u);
    EXPECT_TRUE(QFileInfo(QDir(PhotoFolder()).filePath("STUCK.jpg")).isDir());
}

TEST_F(FilePhotos, HostileAddressesAreRefusedAndNothingOutsideThePhotoFolderIsTouched) {
    StartWithFile();
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.jpg"));
    ASSERT_TRUE(Picture(50, 50, Qt::yellow).save(victim, "JPG"));
    // "portal://../x.jpg" would name x.jpg beside the photo folder.
    const QString besideFolder = QDir(PhotoFolder()).filePath(QStringLiteral("../x.jpg"));
    ASSERT_TRUE(Picture(50, 50, Qt::cyan).save(besideFolder, "JPG"));
    ASSERT_TRUE(QDir(PhotoFolder()).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(Picture(50, 50, Qt::cyan).save(QDir(PhotoFolder()).filePath("a/b.jpg"), "JPG"));
    // The addresses cover a parent folder, a subfolder, a bare "..", an absolute path and a scheme
    // with no name after it. The first two and the absolute path have real files behind them, so a
    // read would show a picture and a delete would be noticed.
    const QStringList addresses = {"portal://../x.jpg", "mobile://a/b.jpg", "..", victim, "mobile://"};
    file->SetFileNotes(NotesDocument([&](TAreaItemNoteHelper& h) {
        for (const QString& address : addresses)
            h.AddPhotoNote(QString(), QStringLiteral("placeholder"), address)->photoPath = address;
    }));
    testsupport::LogCapture log;
    TSubControllerFilePhotos* photos = OpenFilePhotos();
    ASSERT_EQ(Grid()->RowCount(), addresses.size());
    for (int row = 0; row < addresses.size(); ++row) {
        TapCell(1, row);  // never read
        EXPECT_TRUE(photos->PhotosView()->imgPhoto->Bitmap().IsEmpty()) << addresses[row].toStdString();
    }
    // Always row 0: the rows below move up after each removal, so this empties the grid from the
    // top.
    for (int row = 0; row < addresses.size(); ++row) RemoveRow(0);
    Tap(photos->PhotosView()->btnDone);
    Drain();
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo::exists(besideFolder));
    EXPECT_TRUE(QFileInfo::exists(QDir(PhotoFolder()).filePath("a/b.jpg")));
    // Each refused with a log line at every use, and kept.
    for (const QString& address : addresses) {
        const QString name = TPhotosEncodeDecode::PhotoFileName(address);
        // At least two lines for each address: one from the tap that tried to show it and one from
        // Done trying to delete it.
        EXPECT_GE(log.LinesWith(QStringLiteral("Unsafe file name refused: ") + name).size(), 2) << address.toStdString();
    }
    EXPECT_EQ(PhotoNotesOf(StoredFileNotes()).size(), size_t(addresses.size()));
    // A refused name is reported like a photo that is not on the device, once for each of the five
    // notes, and all five stay stored.
    EXPECT_EQ(dialogs.Texts().filter(kNotDownloaded).size(), addresses.size());
}

TEST_F(FilePhotos, NullReadsAsEmptyAndADocumentThatDoesNotReadIsLeftAsStored) {
    StartWithFile();
    // The text NULL counts as an empty document, so the pop-up opens without rows and Done stays
    // available.
    file->SetFileNotes(QStringLiteral("NULL"));
    TSubControllerFilePhotos* photos = OpenFilePhotos();
    EXPECT_EQ(Grid()->RowCount(), 0);
    EXPECT_TRUE(photos->PhotosView()->btnDone->Enabled());
    Tap(photos->PhotosView()->btnCancel);
    popup.reset();

    // JSON cut off in the middle of a note. Treating it as empty would let Done overwrite photos
    // that may still be recoverable, so Done and Take Photo are disabled.
    const QString broken = QStringLiteral("{\"photoNotes\": [ {\"id\": ");
    file->SetFileNotes(broken);
    photos = OpenFilePhotos();
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(dialogs.Texts().back().startsWith(QStringLiteral("The photos of this file cannot be read.")));
    EXPECT_FALSE(photos->PhotosView()->btnDone->Enabled());
    EXPECT_FALSE(photos->PhotosView()->btnTakePhoto->Enabled());
    // Called directly, past the disabled button, to check that TakePhoto itself refuses as well.
    photos->TakePhoto();  // nothing is taken into a document that is not read
    Drain();
    EXPECT_TRUE(takePhoto.Calls().empty());
    Tap(photos->PhotosView()->btnCancel);
    // The counter was not reset in between, so this is the earlier Cancel plus this one; Cancel
    // works even on an unreadable document.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(StoredFileNotes(), broken);
}

TEST_F(FilePhotos, TheOverviewsMakerOpensItWithTheTitle) {
    StartWithFile();
    std::unique_ptr<TCasePopup> made = MakeCasePopup(TCasePopupKind::FilePhotos);
    ASSERT_TRUE(made);
    // The request holds only the file's name; the pop-up puts "Photos for " before it.
    made->request.title = QStringLiteral("Acme Bakery");
    int closes = 0;
    made->OnClose = [&](rtl::TObject*) { ++closes; };
    made->Present(Frame<THome>(TViewEnum::Home));
    Drain();
    // The grey overlay on the host, the frame on it.
    ui::Control* overlay = Frame<THome>(TViewEnum::Home)->Controls().back();
    // The overlay is the last control added to the host and has the pop-up's frame as its single
    // child.
    ASSERT_EQ(overlay->ChildrenCount(), 1);
    auto* frame = dynamic_cast<TSubViewFrmAreaItemPhotos*>(overlay->Children(0));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->lblTitle->GetText(), QStringLiteral("Photos for Acme Bakery"));
    Tap(frame->btnCancel);
    EXPECT_EQ(closes, 1);
    // Destroyed here, while the counter its close handler refers to still exists; Drain then runs
    // whatever the closing queued.
    made.reset();
    Drain();
}

TEST_F(FilePhotos, ScreenshotWithThreePhotos) {
    StartWithFile();
    WritePhoto(QStringLiteral("FRONT.jpg"), Picture(1024, 683, QColor(60, 130, 200)));
    file->SetFileNotes(NotesDocument([](TAreaItemNoteHelper& h) {
        h.AddPhotoNote(QString(), QStringLiteral("FRONT.jpg"), QStringLiteral("Front of the building"));
        // METER.jpg has no file, so the list also shows how a note without a picture looks.
        h.AddPhotoNote(QString(), QStringLiteral("METER.jpg"), QStringLiteral("Gas meter"))->isReadOnly = true;
    }));
    OpenFilePhotos();
    TakePhoto(Picture(3000, 2000, QColor(210, 120, 40)));
    // The new caption counts the rows already there: two notes, so the photo becomes number 3.
    EXPECT_EQ(Captions(), QStringList({"Front of the building", "(RO) Gas meter", "New File Photo 3"}));
    Screenshot(QStringLiteral("PhotosFilePhotosPopup"));
    Tap(Popup()->PhotosView()->btnCancel);
}

// ---- the area-item photos pop-up ----------------------------------------------------------------

class ItemPhotos : public PhotosFixture {};

TEST_F(ItemPhotos, NewPhotosCarryTheItemAndTheLocationReadAsTheyAreTaken) {
    struct Case {
        const char* name;
        bool allowed, fix;
    };
    StartWithFile();
    // A location needs both permission and a fix. The first two cases each lack one of them, the
    // third has both.
    for (const Case c : {Case{"denied", false, true}, Case{"no fix yet", true, false}, Case{"fix", true, true}}) {
        SCOPED_TRACE(c.name);
        // The notes are emptied on each pass, otherwise the photo of the pass before would be
        // listed and the caption would not be "New photo 1".
        file->SetAreaItemNotes(QString());
        location.SetAccessAllowed(c.allowed);
        location.ClearFix();
        if (c.fix) location.SetFix(44.9778, -93.265, 256.5);
        closed = 0;
        TSubControllerAreaItemPhotos* photos = OpenItemPhotos(QStringLiteral("HASH-1"));
        EXPECT_EQ(photos->PhotosView()->lblTitle->GetText(), QStringLiteral("Photos for LED Troffer"));
        // The note column fills the grid beside the glyph column: no empty column at its
        // right (the frame is wider than the 423 points the column has at the least).
        const TSubViewFrmAreaItemPhotos& view = *photos->PhotosView();
        EXPECT_EQ(view.GlyphColumn1->Width(), 40);
        EXPECT_GT(view.sgNotes->Width() - 50, TSubControllerAreaItemPhotos::kMinNoteColumnWidth);
        EXPECT_EQ(view.stringColumn0->Width(), view.sgNotes->Width() - 50);
        TakePhoto(Picture(1200, 900, Qt::darkCyan));
        EXPECT_EQ(Captions(), QStringList{"New photo 1"});
        Tap(photos->PhotosView()->btnDone);
        EXPECT_EQ(closed, 1);
        const std::vector<photostest::StoredPhoto> notes = PhotoNotesOf(StoredAreaItemNotes());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].hash, QStringLiteral("HASH-1"));
        EXPECT_FALSE(notes[0].isRecommendation);
        const bool expect = c.allowed && c.fix;
        // The flag tells a missing location from a real position at zero, since the coordinates of
        // a note without a location are 0 as well.
        EXPECT_EQ(notes[0].hasLocation, expect);
        EXPECT_EQ(notes[0].latitude, expect ? 44.9778 : 0);
        EXPECT_EQ(notes[0].longitude, expect ? -93.265 : 0);
        EXPECT_EQ(notes[0].altitude, expect ? 256.5 : 0);
        popup.reset();
    }
}

// A take-photo service whose capture stays open until the test hands the picture over
// (the user still framing the picture).
class HeldTakePhoto : public device::ITakePhotoService {
public:
    bool IsAvailable() override { return true; }
    // Keeps the callback and returns at once, so the capture stays open; a second call replaces
    // the callback of the first.
    void TakePhoto(int, int, device::PhotoTaken onTaken) override { pending = std::move(onTaken); }
    void Hand(const QImage& photo) {
        // The callback is taken out and the member cleared before it runs. It may start another
        // capture, and that capture's callback must not be wiped out afterwards. With nothing
        // pending, Hand does nothing.
        const device::PhotoTaken taken = std::move(pending);
        pending = nullptr;
        if (taken) taken(photo);
    }
    device::PhotoTaken pending;
};

TEST_F(ItemPhotos, TheLocationRunsFromTakePhotoToTheHandOverOfItsPhoto) {
    HeldTakePhoto held;
    // Replaces the fixture's take-photo service for the length of this test, before the pop-up is
    // opened.
    device::TakePhotoServiceScope heldScope(&held);
    StartWithFile();
    OpenItemPhotos(QStringLiteral("HASH-1"));
    EXPECT_EQ(location.RunningUpdates(), 0);
    Tap(Popup()->PhotosView()->btnTakePhoto);
    EXPECT_EQ(location.RunningUpdates(), 1);
    // The fix arrives while the capture is open; the photo handed over carries it.
    location.MoveTo(44.9778, -93.265, 256.5);
    held.Hand(Picture(640, 480, Qt::darkCyan));
    // Checked before Settle: the updates stop during the hand-over itself, not in some later
    // deferred step.
    EXPECT_EQ(location.RunningUpdates(), 0);
    Settle();
    ASSERT_EQ(Captions(), QStringList{"New photo 1"});
    // A capture that is never handed over ends with the pop-up.
    Tap(Popup()->PhotosView()->btnTakePhoto);
    EXPECT_EQ(location.RunningUpdates(), 1);
    Tap(Popup()->PhotosView()->btnDone);
    // Closing the pop-up must stop the updates on its own, since the second capture never reports
    // back.
    EXPECT_EQ(location.RunningUpdates(), 0);
    popup.reset();
    const std::vector<photostest::StoredPhoto> notes = PhotoNotesOf(StoredAreaItemNotes());
    // Only the photo handed over has a note; the abandoned capture left none.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].hasLocation);
    EXPECT_EQ(notes[0].latitude, 44.9778);

    // The file photos pop-up reads no location and runs none.
    OpenFilePhotos();
    Tap(Popup()->PhotosView()->btnTakePhoto);
    EXPECT_EQ(location.RunningUpdates(), 0);
    // The callback left over from the closed pop-up was replaced by this new capture, so the
    // picture goes to the file photos pop-up.
    held.Hand(Picture(640, 480, Qt::darkCyan));
    Settle();
    Tap(Popup()->PhotosView()->btnCancel);
}

TEST_F(ItemPhotos, WithTheSystemsLocationAReplayedFixIsStoredAndNoSourceStoresNone) {
    struct Case {
        const char* name;
        const char* log;
        bool fix;
    };
    HeldTakePhoto held;
    device::TakePhotoServiceScope heldScope(&held);
    StartWithFile();
    // Copied so that the second store manager can look the same file up by its ID.
    const rtl::TGUID fileID = file->ID;
    for (const Case c : {Case{"replayed log", "SiteVisit.nmea", true}, Case{"no source", "Missing.nmea", false}}) {
        SCOPED_TRACE(c.name);
        device::SystemLocationService system(QStringLiteral(KELVANE_NMEA_LOG_DIR "/") + QLatin1String(c.log));
        // The scope is declared after the service, so it is undone before the service is destroyed
        // at the end of each pass.
        device::LocationServiceScope systemScope(&system);
        file->SetAreaItemNotes(QString());
        OpenItemPhotos(QStringLiteral("HASH-1"));
        Tap(Popup()->PhotosView()->btnTakePhoto);
        // While the capture is open the log is replayed up to the site.
        if (c.fix) {
            // The log passes through other positions first, so the wait is for the site's latitude
            // of 45.5 and not for just any fix.
            ASSERT_TRUE(Pump([&] { return std::abs(system.ReadLocation().latitude - 45.5) < 1e-9; }, 10000));
        }
        held.Hand(Picture(800, 600, Qt::darkGreen));
        Settle();
        ASSERT_EQ(Captions(), QStringList{"New photo 1"});
        // Files are not cleaned up between passes: one after the first, two after the second.
        ASSERT_EQ(PhotoFiles().size(), c.fix ? 1 : 2);  // the photo is taken either way
        Tap(Popup()->PhotosView()->btnDone);
        popup.reset();

        // Read back from the store through a manager that has loaded nothing.
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        TIBF_File* reloaded = store.Find<TIBF_File>(fileID);
        ASSERT_NE(reloaded, nullptr);
        // A different object proves that the file was loaded from the database and is not the
        // instance the application already holds.
        ASSERT_NE(reloaded, file);
        const std::vector<photostest::StoredPhoto> notes = PhotoNotesOf(reloaded->AreaItemNotes().ValueOrDefault(QString()));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].hash, QStringLiteral("HASH-1"));
        EXPECT_EQ(notes[0].hasLocation, c.fix);
        // Latitude and longitude are compared with a small tolerance because they are computed
        // from the log's text. Without a source they stay 0 and the photo is stored all the same.
        EXPECT_NEAR(notes[0].latitude, c.fix ? 45.5 : 0, 1e-9);
        EXPECT_NEAR(notes[0].longitude, c.fix ? -73.25 : 0, 1e-9);
        EXPECT_EQ(notes[0].altitude, c.fix ? 20.5 : 0);
    }
}

TEST_F(ItemPhotos, ARecommendationsPhotoIsListedForItsRecommendationOnly) {
    StartWithFile();
    OpenRecommendationPhotos(QStringLiteral("M1"), QStringLiteral("T1"), QStringLiteral("{A1}"));
    TakePhoto(Picture(800, 600, Qt::darkMagenta));
    Tap(Popup()->PhotosView()->btnDone);
    popup.reset();
    const std::vector<photostest::StoredPhoto> notes = PhotoNotesOf(StoredAreaItemNotes());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].isRecommendation);
    // Three keys together identify the recommendation: measure, transformation and area. They take
    // the place of the item hash used for ordinary photos.
    EXPECT_EQ(notes[0].measureID, QStringLiteral("M1"));
    EXPECT_EQ(notes[0].transformationID, QStringLiteral("T1"));
    EXPECT_EQ(notes[0].areaCompareID, QStringLiteral("{A1}"));

    OpenRecommendationPhotos(QStringLiteral("M1"), QStringLiteral("T1"), QStringLiteral("{A1}"));
    EXPECT_EQ(Captions(), QStringList{"New photo 1"});
    Tap(Popup()->PhotosView()->btnCancel);
    popup.reset();
    // Measure and transformation are the same and only the area differs, which is enough to list
    // nothing.
    OpenRecommendationPhotos(QStringLiteral("M1"), QStringLiteral("T1"), QStringLiteral("{A2}"));
    EXPECT_EQ(Grid()->RowCount(), 0);
    Tap(Popup()->PhotosView()->btnCancel);
    popup.reset();
    // An item with the hash the recommendation's note carries lists nothing of it.
    OpenItemPhotos(notes[0].hash);
    EXPECT_EQ(Grid()->RowCount(), 0);
    Tap(Popup()->PhotosView()->btnCancel);
}

TEST_F(ItemPhotos, AServerPhotoCanBeRemovedAndIsKeptWhenNotOnTheDevice) {
    StartWithFile();
    WritePhoto(QStringLiteral("HERE.jpg"), Picture(300, 300, Qt::darkYellow));
    // Three notes: one with its file here, one whose file is missing, and one of another item,
    // which must neither be listed nor changed by Done.
    file->SetAreaItemNotes(NotesDocument([](TAreaItemNoteHelper& h) {
        TAreaItemPhotoNote* here = h.AddPhotoNote(QStringLiteral("HASH-1"), QStringLiteral("HERE.jpg"), QStringLiteral("Here"));
        here->photoPath = QStringLiteral("portal://HERE.jpg");
        here->isReadOnly = true;  // no read-only handling in this pop-up
        h.AddPhotoNote(QStringLiteral("HASH-1"), QStringLiteral("AWAY.jpg"), QStringLiteral("Away"))->photoPath =
            QStringLiteral("portal://AWAY.jpg");
        h.AddPhotoNote(QStringLiteral("HASH-2"), QStringLiteral("OTHER.jpg"), QStringLiteral("Other item"));
    }));
    OpenItemPhotos(QStringLiteral("HASH-1"));
    EXPECT_EQ(Captions(), QStringList({"Here", "Away"}));
    // Row 0 twice, as "Away" moves up once "Here" is gone.
    RemoveRow(0);
    RemoveRow(0);
    EXPECT_EQ(Grid()->RowCount(), 0);
    Tap(Popup()->PhotosView()->btnDone);
    Drain();
    EXPECT_FALSE(PhotoFiles().contains("HERE.jpg"));
    EXPECT_EQ(dialogs.Texts().filter(kNotDownloaded).size(), 1);
    QStringList stored;
    for (const photostest::StoredPhoto& note : PhotoNotesOf(StoredAreaItemNotes())) stored << note.text;
    // "Here" goes together with its file. "Away" comes back because there was no file to delete,
    // and the other item's note passes through untouched.
    EXPECT_EQ(stored, QStringList({"Away", "Other item"}));
}

TEST_F(ItemPhotos, ATapOnTheOverlayDeletesNewFilesAndLeavesTheNotesAsTheyWere) {
    StartWithFile();
    file->SetAreaItemNotes(NotesDocument([](TAreaItemNoteHelper& h) {
        h.AddPhotoNote(QStringLiteral("HASH-1"), QStringLiteral("OLD.jpg"), QStringLiteral("Old"));
    }));
    const QString before = StoredAreaItemNotes();
    OpenItemPhotos(QStringLiteral("HASH-1"));
    TakePhoto(Picture(640, 480, Qt::darkRed));
    TakePhoto(Picture(640, 480, Qt::darkGreen));
    // Numbering goes on from the listed notes: one old note, so the new photos are 2 and 3.
    EXPECT_EQ(Captions(), QStringList({"Old", "New photo 2", "New photo 3"}));
    // Only the two new photos have files; OLD.jpg is a note without one.
    EXPECT_EQ(PhotoFiles().size(), 2);
    Screenshot(QStringLiteral("PhotosAreaItemPhotosPopup"));
    TapAt(QPointF(5, 5));
    Drain();
    // In this pop-up a tap on the overlay acts as Cancel: it closes, deletes both new files and
    // writes no notes.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(PhotoFiles().isEmpty());
    EXPECT_EQ(StoredAreaItemNotes(), before);
    // The old note's missing file was never the pop-up's to delete: no message for it.
    EXPECT_TRUE(dialogs.Texts().filter(kNotDownloaded).isEmpty());
}

}  // namespace
