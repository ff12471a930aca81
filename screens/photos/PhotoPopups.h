#pragma once
// The photo pop-ups: the file photos pop-up (TSubControllerFilePhotos, the photos of
// the open file in its FileNotes document, opened by the project overview) and the
// area-item photos pop-up (TSubControllerAreaItemPhotos, the photos of one item or
// recommendation in the file's AreaItemNotes, opened by the item list). Both show the
// photo notes in a grid (a delete mark and the caption per row; saved notes first,
// then the photos taken while the pop-up is open), the chosen photo below it, and
// "Take Photo", "Done" and "Cancel".
//
// Photos: "Take Photo" runs the device's take-photo service (at most 1024 by 1024);
// the picture is written at once as a JPEG named by 32 hexadecimal digits in the photo
// folder and addressed "mobile://" + name. Removals of saved photos and the new notes
// reach the document only through Done, which also deletes the removed photos' files;
// Cancel deletes the files of the new photos and writes nothing. Every address goes
// through TPhotosEncodeDecode::PhotoFilePath: an address it refuses (a name that is
// not a plain file name) is logged there and its file is never read or deleted.
// A photo file that cannot be deleted is logged and its note stays, with a message.
//
// Follows the pop-up pattern (screens/frames/SubController.h, frame at 0.9 of the
// host): the opener creates it, fills dto, sets OnClose, presents it over its frame
// and frees it on a later turn after OnClose. Main thread only.

#include "platform/device/Camera.h"
#include "screens/frames/SubController.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TAreaItemNoteHelper;
class TAreaItemPhotoNote;
class TKelvaneButton;
namespace device {
class LocationUpdates;
struct LocationReading;
}  // namespace device
namespace ui {
class ComboBox;
class GlyphColumn;
class Grid;
class GridPanelLayout;
class Image;
class ImageList;
class Label;
class Layout;
class StringColumn;
class Timer;
}  // namespace ui

// The frame both pop-ups share (508 by 712 at design).
class TSubViewFrmAreaItemPhotos : public TSubViewFrame {
public:
    explicit TSubViewFrmAreaItemPhotos(ui::Component* owner);
    ~TSubViewFrmAreaItemPhotos() override;
    QString ClassName() const override { return QStringLiteral("TSubViewFrmAreaItemPhotos"); }

    ui::Layout* layTop = nullptr;
    ui::Label* lblTitle = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Grid* sgNotes = nullptr;
    ui::GlyphColumn* GlyphColumn1 = nullptr;
    ui::StringColumn* stringColumn0 = nullptr;
    ui::StringColumn* DateColumn = nullptr;
    ui::StringColumn* ReadOnlyColumn = nullptr;
    ui::GridPanelLayout* GridPanelLayout1 = nullptr;  // "Photo" and "Take Photo"
    ui::Label* Label2 = nullptr;
    TKelvaneButton* btnTakePhoto = nullptr;
    ui::ComboBox* cbCamera = nullptr;
    ui::GridPanelLayout* GridPanelLayout2 = nullptr;  // "Cancel" and "Done"
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    ui::Image* imgPhoto = nullptr;
    ui::ImageList* ImageList1 = nullptr;
    // The live camera of the frame; the pop-ups only ever switch it off.
    std::unique_ptr<device::CameraFeed> CameraComponent1;
};

// What the two pop-ups share: the pending lists, the grid, taking, showing and
// removing photos, Done and Cancel. A pop-up says which notes it lists, how a new
// photo's note is filled and captioned and where the document is stored.
class TPhotosPopup : public TSubController {
public:
    static constexpr int kMaxPhotoSize = 1024;
    static constexpr int kDeferInterval = 10;
    static constexpr const char* kNotDownloadedMessage =
        "This document is not currently downloaded to TAVO, it cannot be removed...";
    static constexpr const char* kDeleteQuestion = "Do you want to delete the selected photo?";
    static constexpr const char* kReadOnlyMessage = "This is a read-only note. It could not be edited.";
    static constexpr const char* kNotDeletedMessage = "The photo file could not be deleted. The photo is kept.";
    static constexpr const char* kNotWrittenMessage = "The photo could not be saved on this device.";

    ~TPhotosPopup() override;

    void Done() override;
    void Cancel() override;

    // The frame while presented.
    TSubViewFrmAreaItemPhotos* PhotosView() const { return static_cast<TSubViewFrmAreaItemPhotos*>(view); }

    // "Take Photo": the device's take-photo service when it is available.
    void TakePhoto();
    // The picture the device handed over: written, noted, listed on the timer's tick.
    void PhotoTaken(const QImage& photo);
    // The timer's tick after a photo: all rows, the last selected, scrolled to and shown.
    void DeferTimerTick();
    // A tap on the delete mark of a row (the confirmation or the read-only refusal).
    void RemoveRow(int row);
    // Loads the row's photo into imgPhoto when its file is on the device.
    void ShowRowPhoto(int row);
    void GridCellClick(int col, int row);

    // The note a row stands for: saved ones first, then new ones; null outside.
    TAreaItemPhotoNote* NoteOfRow(int row) const;
    bool IsSavedRow(int row) const { return row >= 0 && row < photoNotes.size(); }
    int RowCount() const { return int(photoNotes.size() + photoNotesAdded.size()); }

    std::unique_ptr<TAreaItemNoteHelper> noteHelper;
    QList<TAreaItemPhotoNote*> photoNotes;         // the document's, shown
    QList<TAreaItemPhotoNote*> photoNotesDeleted;  // the document's, marked for removal
    std::vector<std::unique_ptr<TAreaItemPhotoNote>> photoNotesAdded;
    ui::Timer* deferTimer = nullptr;
    int confirmDeleteRow = -1;

protected:
    TPhotosPopup(TOverlayTap overlayTap);
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

    // The pop-up's title text.
    virtual QString Title() const = 0;
    // The notes column of the current file (null: empty document).
    virtual QString StoredDocument() const = 0;
    // The saved notes listed, from the loaded document.
    virtual QList<TAreaItemPhotoNote*> ListedNotes() const = 0;
    // Fills a new photo's note (keys, caption, location) for the given row number.
    virtual void FillNewNote(TAreaItemPhotoNote& note, int row) = 0;
    // Adds a new note to the document.
    virtual void AddToDocument(const TAreaItemPhotoNote& note) = 0;
    // Stores the document's text into the current file.
    virtual void StoreDocument(const QString& json) = 0;
    // Whether saved read-only notes are marked, kept and refused removal.
    virtual bool HonoursReadOnly() const = 0;
    // Whether a new photo's note carries the location (read as the photo is handed
    // over): the location then runs from "Take Photo" to the hand-over, so that a
    // source that needs time for its fix has it.
    virtual bool ReadsLocation() const { return false; }
    // The column widths once the frame is laid out.
    virtual void SizeColumns() = 0;

    // Cancel disables Done and the overlay first, as Done does.
    bool disableOnCancel = false;

    // The path of a note's photo; empty for an address that is refused (logged).
    static QString PhotoPath(const TAreaItemPhotoNote& note);

private:
    enum class FileRemoval { Deleted, Missing, Failed };
    // Deletes the file of a note's photo.
    FileRemoval DeletePhotoFile(const TAreaItemPhotoNote& note);
    void ReportRemoval(FileRemoval result);
    void WireGrid();
    void DetachGrid(bool clearColumns);
    // Switches the camera component and the location of a capture off.
    void StopCamera();
    void DeleteNewPhotoFiles();

    // The location's continuous mode while a capture that reads it is open.
    std::unique_ptr<device::LocationUpdates> captureLocation;

    bool documentRead = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

struct TSubControllerFilePhotosDTO {
    QString title;
};

class TSubControllerFilePhotos : public TPhotosPopup {
public:
    TSubControllerFilePhotos();
    ~TSubControllerFilePhotos() override;

    std::unique_ptr<TSubControllerFilePhotosDTO> dto;

protected:
    QString Title() const override;
    QString StoredDocument() const override;
    QList<TAreaItemPhotoNote*> ListedNotes() const override;
    void FillNewNote(TAreaItemPhotoNote& note, int row) override;
    void AddToDocument(const TAreaItemPhotoNote& note) override;
    void StoreDocument(const QString& json) override;
    bool HonoursReadOnly() const override { return true; }
    void SizeColumns() override;
};

struct TSubControllerAreaItemPhotosDTO {
    QString hash;
    QString title;
    bool isRecommendation = false;
    QString measureID;
    QString transforamtionID;
    QString areaCompareID;
};

class TSubControllerAreaItemPhotos : public TPhotosPopup {
public:
    TSubControllerAreaItemPhotos();
    ~TSubControllerAreaItemPhotos() override;

    std::unique_ptr<TSubControllerAreaItemPhotosDTO> dto;

    // The note column: at least this wide, else the grid's width beside the glyph
    // column less the margin.
    static constexpr float kMinNoteColumnWidth = 423;
    static constexpr float kNoteColumnMargin = 10;

protected:
    QString Title() const override;
    QString StoredDocument() const override;
    QList<TAreaItemPhotoNote*> ListedNotes() const override;
    void FillNewNote(TAreaItemPhotoNote& note, int row) override;
    void AddToDocument(const TAreaItemPhotoNote& note) override;
    void StoreDocument(const QString& json) override;
    bool HonoursReadOnly() const override { return false; }
    bool ReadsLocation() const override { return true; }
    void SizeColumns() override;
};
