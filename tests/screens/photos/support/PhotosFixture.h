#pragma once
// The photo screens on the main form with the device's take-photo service, location,
// camera and application events replaced by fakes. Helpers store a file and its notes
// documents, open the pop-ups over the project list, take photos through "Take
// Photo", tap grid cells through the window and list the photo folder.

#include "platform/device/Camera.h"
#include "platform/device/Location.h"
#include "platform/device/TakePhoto.h"
#include "platform/ui/ApplicationEvents.h"
#include "screens/frames/SubController.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/StoredFileBuilder.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TAreaItemNoteHelper;
class TAreaItemPhotoNote;
class TPhotosPopup;
class TSubControllerAreaItemPhotos;
class TSubControllerFilePhotos;
namespace ui {
class Grid;
}

namespace photostest {

// What a stored photo note says (notes themselves are not copied).
struct StoredPhoto {
    QString id, hash, text, photoPath, userid;
    bool isReadOnly = false, isRecommendation = false;
    QString measureID, transformationID, areaCompareID;
    double latitude = 0, longitude = 0, altitude = 0;
    bool hasLocation = false;
};

class PhotosFixture : public screentest::ScreenFixture {
protected:
    PhotosFixture();
    ~PhotosFixture() override;
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;
    void TearDown() override;

    // Signs in, stores "Acme Bakery" with an area of two items, starts and makes the
    // file current.
    TIBF_File* StartWithFile();
    // A notes document built by `build` on an empty one.
    static QString NotesDocument(const std::function<void(TAreaItemNoteHelper&)>& build);
    // The photos of the stored document `text`.
    static std::vector<StoredPhoto> PhotoNotesOf(const QString& text);

    // Opens the file photos pop-up over the project list.
    TSubControllerFilePhotos* OpenFilePhotos(const QString& title = QStringLiteral("Acme Bakery"));
    TSubControllerAreaItemPhotos* OpenItemPhotos(const QString& hash, const QString& title = QStringLiteral("LED Troffer"));
    TSubControllerAreaItemPhotos* OpenRecommendationPhotos(const QString& measureID, const QString& transformationID,
                                                           const QString& areaCompareID);
    TPhotosPopup* Popup() const;
    ui::Grid* Grid() const;
    // The captions the grid shows, row by row.
    QStringList Captions() const;

    // "Take Photo" with the picture the fake hands over, then the list's refresh.
    void TakePhoto(const QImage& picture);
    // Taps the middle of a grid cell through the window.
    void TapCell(int col, int row);
    // The delete mark of a row answered with `answer`.
    void RemoveRow(int row, ui::TModalResult answer = ui::mrYes);
    // The photo folder's file names, sorted.
    QStringList PhotoFiles() const;
    QString PhotoFolder() const;
    // Writes a picture into the photo folder under `name`.
    void WritePhoto(const QString& name, const QImage& picture) const;
    // A picture of the given size with a colour band per third and a mark in the middle.
    static QImage Picture(int width, int height, QColor base);

    QString StoredFileNotes() const;
    QString StoredAreaItemNotes() const;

    device::FakeTakePhoto takePhoto;
    device::TakePhotoServiceScope takePhotoScope{&takePhoto};
    device::FakeLocationService location;
    device::LocationServiceScope locationScope{&location};
    device::FakeCamera camera;
    device::CameraScope cameraScope{&camera};
    ui::FakeApplicationEvents events;
    ui::ApplicationEventServiceScope eventsScope{&events};

    TIBF_File* file = nullptr;
    testsupport::StoredFile stored;
    std::unique_ptr<TSubController> popup;
    int closed = 0;
};

}  // namespace photostest
