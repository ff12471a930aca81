/*
 * Drives the photo pop-ups as a user would and reads back what they leave in the stored file and
 * the photo folder. A test first calls StartWithFile, then one of the Open helpers, which puts a
 * controller into `popup`. Captions, TakePhoto, TapCell and RemoveRow reach that same object
 * through Popup() and Grid(), so they need an open pop-up. Closings are counted in `closed`, which
 * no helper sets back to zero.
 */
#include "tests/screens/photos/support/PhotosFixture.h"

#include "app/ApplicationObject.h"
#include "casefile/AreaItemNoteHelper.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/ui/Grid.h"
#include "screens/case/CasePopups.h"
#include "screens/case/CaseScreens.h"
#include "screens/case/HomeScreen.h"
#include "screens/frames/AreaItemPhotos.h"
#include "screens/photos/PhotoPopups.h"
#include "screens/photos/PhotoScreens.h"

#include <QDir>
#include <QPainter>

namespace photostest {

PhotosFixture::PhotosFixture() = default;
PhotosFixture::~PhotosFixture() = default;

void PhotosFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    RegisterCaseScreens(registry, application);
    RegisterPhotoScreens(registry, application);
}

void PhotosFixture::TearDown() {
    // The pop-up was presented over a frame of the application, so it goes before the base class
    // tears down. Left to the fixture's destructor, it would outlive that step.
    popup.reset();
    ScreenFixture::TearDown();
}

// The file is saved before Start and made current only after it. `file` is a plain pointer taken
// from `stored`; it is null until this has run.
TIBF_File* PhotosFixture::StartWithFile() {
    SignIn();
    testsupport::StoredFileBuilder files(*app);
    stored = files.File(QStringLiteral("Acme Bakery"))
                 .Address("12 Main St", "Springfield", "62701", "IL")
                 .Stage(1)
                 .Area(QStringLiteral("Kitchen"), 2)
                 .Save();
    file = stored.file;
    Start();
    app->SetCurrentFile(file);
    return file;
}

QString PhotosFixture::NotesDocument(const std::function<void(TAreaItemNoteHelper&)>& build) {
    TAreaItemNoteHelper helper;
    helper.FromJson(QString());
    build(helper);
    return helper.ToJson();
}

// The helper that parses the text is local, so each note is copied field by field into a plain
// value the caller can keep. A field added to StoredPhoto needs its own line here, or it keeps its
// default.
std::vector<StoredPhoto> PhotosFixture::PhotoNotesOf(const QString& text) {
    TAreaItemNoteHelper helper;
    helper.FromJson(text);
    std::vector<StoredPhoto> notes;
    for (const TAreaItemPhotoNote* note : helper.GetPhotoNotes()) {
        StoredPhoto copy;
        copy.id = note->id;
        copy.hash = note->hash;
        copy.text = note->text;
        copy.photoPath = note->photoPath;
        copy.userid = note->userid;
        copy.isReadOnly = note->isReadOnly;
        copy.isRecommendation = note->isRecommendation;
        copy.measureID = note->measureID;
        copy.transformationID = note->transformationID;
        copy.areaCompareID = note->areaCompareID;
        copy.latitude = note->latitude;
        copy.longitude = note->longitude;
        copy.altitude = note->altitude;
        copy.hasLocation = note->hasLocation;
        notes.push_back(copy);
    }
    return notes;
}

TSubControllerFilePhotos* PhotosFixture::OpenFilePhotos(const QString& title) {
    auto made = std::make_unique<TSubControllerFilePhotos>();
    made->dto->title = title;
    made->SetOnClose([this](rtl::TObject* sender) {
        // `popup` is read when the pop-up closes, not when the handler is set. By then the move
        // below has put this controller there, so the sender must match.
        EXPECT_EQ(sender, popup.get());
        ++closed;
    });
    made->Present(Frame<THome>(TViewEnum::Home));
    // An earlier pop-up is destroyed here, after the new one is presented; the other two Open
    // helpers replace it before presenting. `made` is null from here on, so the result is taken
    // from `popup`.
    popup = std::move(made);
    Drain();
    return static_cast<TSubControllerFilePhotos*>(popup.get());
}

TSubControllerAreaItemPhotos* PhotosFixture::OpenItemPhotos(const QString& hash, const QString& title) {
    TAreaItemPhotosRequest request;
    request.hash = hash;
    request.title = title;
    popup = MakeAreaItemPhotosPopup(request);
    popup->SetOnClose([this](rtl::TObject*) { ++closed; });
    popup->Present(Frame<THome>(TViewEnum::Home));
    Drain();
    // The factory's result is held as the base type, so a pop-up of another class comes back as
    // null here.
    return dynamic_cast<TSubControllerAreaItemPhotos*>(popup.get());
}

// Identifies the photos by the three ids and leaves `hash` unset, where OpenItemPhotos does the
// reverse.
TSubControllerAreaItemPhotos* PhotosFixture::OpenRecommendationPhotos(const QString& measureID, const QString& transformationID,
                                                                      const QString& areaCompareID) {
    TAreaItemPhotosRequest request;
    request.title = QStringLiteral("LED retrofit");
    request.isRecommendation = true;
    request.measureID = measureID;
    request.transforamtionID = transformationID;
    request.areaCompareID = areaCompareID;
    popup = MakeAreaItemPhotosPopup(request);
    popup->SetOnClose([this](rtl::TObject*) { ++closed; });
    popup->Present(Frame<THome>(TViewEnum::Home));
    Drain();
    return dynamic_cast<TSubControllerAreaItemPhotos*>(popup.get());
}

// Null when nothing is open or the controller is not a TPhotosPopup. Grid() uses the result
// unchecked.
TPhotosPopup* PhotosFixture::Popup() const { return dynamic_cast<TPhotosPopup*>(popup.get()); }

ui::Grid* PhotosFixture::Grid() const { return Popup()->PhotosView()->sgNotes; }

QStringList PhotosFixture::Captions() const {
    QStringList captions;
    for (int row = 0; row < Grid()->RowCount(); ++row) captions << rtl::VarToStr(Grid()->GetValue(1, row));
    return captions;
}

void PhotosFixture::TakePhoto(const QImage& picture) {
    // The fake must hold the picture before the tap, which is what asks for it.
    takePhoto.SetPhoto(picture);
    Tap(Popup()->PhotosView()->btnTakePhoto);
    Drain();
    Settle();
}

// Scrolls first, so that the rectangle is measured where the tap will land. A cell from 40 to 100
// across and 20 to 60 down has its middle at (70, 40) in the grid, which is then converted to
// window coordinates.
void PhotosFixture::TapCell(int col, int row) {
    ui::Grid* grid = Grid();
    grid->ScrollToRow(row);
    const ui::RectF cell = grid->CellRect(col, row);
    const ui::PointF middle = grid->LocalToAbsolute(ui::PointF{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    TapAt(QPointF(middle.x, middle.y));
}

void PhotosFixture::RemoveRow(int row, ui::TModalResult answer) {
    // The answer is queued before the tap because the tap on column 0 brings up the question.
    dialogs.Script({answer});
    TapCell(0, row);
    Drain();
}

QString PhotosFixture::PhotoFolder() const { return GetPhotoFolder(); }

QStringList PhotosFixture::PhotoFiles() const {
    QStringList names = QDir(PhotoFolder()).entryList(QDir::Files);
    // QDir's default order ignores case, while this sort does not: "B.jpg" comes before "a.jpg".
    names.sort();
    return names;
}

void PhotosFixture::WritePhoto(const QString& name, const QImage& picture) const {
    // Always encoded as JPEG, whatever extension `name` has, so pixels read back can differ
    // slightly. A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(picture.save(QDir(PhotoFolder()).filePath(name), "JPG"));
}

QImage PhotosFixture::Picture(int width, int height, QColor base) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width / 3, height), base.darker(160));
    // The last band takes the remainder, so rounding leaves no gap: at width 100 the first covers
    // 33 columns, and this one starts at 66 and is 34 wide.
    painter.fillRect(QRect(2 * width / 3, 0, width - 2 * width / 3, height), base.lighter(150));
    painter.setBrush(QColor(250, 250, 250));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(width / 2, height / 2), width / 8, height / 6);
    return image;
}

QString PhotosFixture::StoredFileNotes() const { return file->FileNotes().ValueOrDefault(QString()); }

QString PhotosFixture::StoredAreaItemNotes() const { return file->AreaItemNotes().ValueOrDefault(QString()); }

}  // namespace photostest
