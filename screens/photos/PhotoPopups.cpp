/*
 * Builds the photo notes pop-up and runs one editing session over a JSON document of notes.
 * FillView parses the document and lists its notes; a new photo is written to disk at once while
 * its note waits in photoNotesAdded, and a removed saved note waits in photoNotesDeleted with its
 * file untouched. Done applies both lists and stores the document, whereas Cancel deletes the new
 * files and stores nothing. The shared base class controls this sequence, and two subclasses
 * supply the document, the choice of notes, the fields of a new note and the column widths.
 */
#include "screens/photos/PhotoPopups.h"

#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/device/Location.h"
#include "platform/device/TakePhoto.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grid.h"
#include "platform/ui/GridPanelLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/NoteDialog.h"
#include "screens/frames/NoteGlyphs.h"
#include "screens/frames/DateTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <initializer_list>

namespace {

constexpr ui::TAlphaColor kPhotosGreen = 0xFF287D25;
constexpr ui::TAlphaColor kPhotosRed = 0xFFCC0000;

const QString kPhotosNotReadMessage = QStringLiteral("The photos of this file cannot be read. They are left as they are.\r\n");

// Null when there is no application object or no open file; callers have to test the result.
TIBF_File* PhotosCurrentFile() { return Application() ? Application()->CurrentFile() : nullptr; }

template <class ColumnType>
ColumnType* AddPhotosColumn(ui::Component* owner, ui::Grid* grid, const QString& name, const QString& header, float width,
                            bool readOnly) {
    auto* column = new ColumnType(owner);
    column->SetName(name);
    column->SetHeader(header);
    column->SetWidth(width);
    column->SetReadOnly(readOnly);
    grid->AddColumn(column);
    return column;
}

// The button is created without a parent; the caller gives it its place in a grid panel
// afterwards.
TKelvaneButton* AddPhotosButton(ui::Component* owner, const QString& name, const QString& caption, ui::TAlphaColor color,
                                float width, float height) {
    TKelvaneButton* button = frames::AddButton(owner, nullptr, name, ui::AlignLayout::None, caption, 16);
    button->SetSize(width, height);
    button->SetFontColor(color);
    button->SetBackgroundColor(color);
    button->SetShowFill(false);
    return button;
}

}  // namespace

// ---- the frame ----------------------------------------------------------------------------------

TSubViewFrmAreaItemPhotos::TSubViewFrmAreaItemPhotos(ui::Component* owner) : TSubViewFrame(owner) {
    using Band = ui::GridPanelLayout::Band;
    using ui::GridPanelLayout;
    SetSize(508, 712);
    ImageList1 = frames::CreateNoteGlyphs(this);

    layTop = new ui::Layout(this);
    layTop->SetName(QStringLiteral("layTop"));
    layTop->SetAlign(ui::AlignLayout::Top);
    layTop->SetHeight(50);
    layTop->SetMargins(ui::Bounds(16, 0, 16, 0));
    layTop->SetParent(this);
    lblTitle = frames::AddLabel(this, layTop, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, 0xFF333333,
                                QStringLiteral("Photos for ..."));
    lblTitle->SetTextAlign(ui::TextAlign::Leading);
    lblTitle->SetFontStyle(ui::FontBold);

    Label4 = frames::AddLabel(this, this, QStringLiteral("Label4"), ui::AlignLayout::Top, 15, 0xFF333333, QStringLiteral("Photos"));
    Label4->SetHeight(26);
    Label4->SetMargins(ui::Bounds(16, 0, 16, 0));
    Label4->SetTextAlign(ui::TextAlign::Leading);

    sgNotes = new ui::Grid(this);
    sgNotes->SetName(QStringLiteral("sgNotes"));
    sgNotes->SetAlign(ui::AlignLayout::Top);
    sgNotes->SetHeight(191);
    sgNotes->SetMargins(ui::Bounds(16, 0, 16, 0));
    sgNotes->SetRowHeight(50);
    sgNotes->SetShowHeader(true);
    sgNotes->SetAlternatingRowBackground(true);
    sgNotes->SetEditing(true);
    sgNotes->SetFontSize(14);
    sgNotes->SetImages(ImageList1);
    sgNotes->SetParent(this);
    // The order of these four calls fixes the column numbers that WireGrid and GridCellClick
    // switch on: 0 glyph, 1 note, 2 date, 3 read-only.
    GlyphColumn1 = AddPhotosColumn<ui::GlyphColumn>(this, sgNotes, QStringLiteral("GlyphColumn1"), QString(), 40, true);
    stringColumn0 = AddPhotosColumn<ui::StringColumn>(this, sgNotes, QStringLiteral("stringColumn0"), QStringLiteral("Note"), 300, false);
    DateColumn = AddPhotosColumn<ui::StringColumn>(this, sgNotes, QStringLiteral("DateColumn"), QStringLiteral("Updated"), 0, true);
    // Hidden and 0 wide, so the column takes nothing from the note's width when SizeColumns
    // subtracts it.
    DateColumn->SetVisible(false);
    ReadOnlyColumn = AddPhotosColumn<ui::StringColumn>(this, sgNotes, QStringLiteral("ReadOnlyColumn"), QStringLiteral("Read Only"), 0, true);
    ReadOnlyColumn->SetVisible(false);

    // "Photo" on the left, "Take Photo" centred in a column of its own on the right.
    GridPanelLayout1 = new GridPanelLayout(this);
    GridPanelLayout1->SetName(QStringLiteral("GridPanelLayout1"));
    GridPanelLayout1->SetAlign(ui::AlignLayout::Top);
    GridPanelLayout1->SetHeight(46);
    GridPanelLayout1->SetMargins(ui::Bounds(16, 4, 16, 0));
    // The fixed column is 171 wide for a button of 155, which leaves 8 on each side once it is
    // centred.
    GridPanelLayout1->SetColumns({Band{GridPanelLayout::SizeStyle::Percent, 100}, Band{GridPanelLayout::SizeStyle::Absolute, 171}});
    GridPanelLayout1->SetRows({Band{GridPanelLayout::SizeStyle::Percent, 100}});
    GridPanelLayout1->SetParent(this);
    Label2 = frames::AddLabel(this, nullptr, QStringLiteral("Label2"), ui::AlignLayout::None, 15, 0xFF333333, QStringLiteral("Photo"));
    Label2->SetTextAlign(ui::TextAlign::Leading);
    GridPanelLayout1->Place(Label2, 0, 0);
    btnTakePhoto = AddPhotosButton(this, QStringLiteral("btnTakePhoto"), QStringLiteral("Take Photo"), kPhotosGreen, 155, 30);
    btnTakePhoto->SetAlign(ui::AlignLayout::Center);
    GridPanelLayout1->Place(btnTakePhoto, 1, 0);
    cbCamera = new ui::ComboBox(this);
    cbCamera->SetName(QStringLiteral("cbCamera"));
    cbCamera->SetVisible(false);
    cbCamera->SetParent(this);

    // "Cancel" and "Done" at the bottom right.
    GridPanelLayout2 = new GridPanelLayout(this);
    GridPanelLayout2->SetName(QStringLiteral("GridPanelLayout2"));
    GridPanelLayout2->SetAlign(ui::AlignLayout::Bottom);
    GridPanelLayout2->SetHeight(56);
    GridPanelLayout2->SetMargins(ui::Bounds(8, 0, 8, 0));
    // At the design width the panel is 508 - 16 = 492 wide; the two button columns take 220 and
    // the empty first column the remaining 272.
    GridPanelLayout2->SetColumns({Band{GridPanelLayout::SizeStyle::Percent, 100}, Band{GridPanelLayout::SizeStyle::Absolute, 110},
                                  Band{GridPanelLayout::SizeStyle::Absolute, 110}});
    GridPanelLayout2->SetRows({Band{GridPanelLayout::SizeStyle::Percent, 100}});
    GridPanelLayout2->SetParent(this);
    btnCancel = AddPhotosButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), kPhotosRed, 100, 40);
    btnCancel->SetAlign(ui::AlignLayout::Center);
    GridPanelLayout2->Place(btnCancel, 1, 0);
    btnDone = AddPhotosButton(this, QStringLiteral("btnDone"), QStringLiteral("Done"), kPhotosGreen, 100, 40);
    btnDone->SetAlign(ui::AlignLayout::Center);
    GridPanelLayout2->Place(btnDone, 2, 0);

    imgPhoto = new ui::Image(this);
    imgPhoto->SetName(QStringLiteral("imgPhoto"));
    imgPhoto->SetAlign(ui::AlignLayout::Client);
    imgPhoto->SetMargins(ui::Bounds(10, 10, 10, 10));
    imgPhoto->SetWrapMode(ui::ImageWrapMode::Fit);
    imgPhoto->SetHitTest(false);
    imgPhoto->SetParent(this);

    // Top to bottom: title, "Photos", the grid, "Photo" with "Take Photo" (top-aligned
    // controls are stacked by their position).
    BeginUpdate();
    // With the heights set above, the positions come out as 0, 60 (50 + 10), 96 (60 + 26 + 10) and
    // 297 (96 + 191 + 10). What counts is that they rise in the order of the list.
    float top = 0;
    for (ui::Control* c : std::initializer_list<ui::Control*>{layTop, Label4, sgNotes, GridPanelLayout1}) {
        c->SetPosition(ui::PointF{0, top});
        top += c->Height() + 10;
    }
    EndUpdate();

    CameraComponent1 = std::make_unique<device::CameraFeed>(device::Camera(), [this](const QImage& frame) {
        if (imgPhoto) imgPhoto->SetBitmap(ui::Bitmap(frame));
    });
}

// The feed goes before the base class is torn down, because its callback writes to imgPhoto.
TSubViewFrmAreaItemPhotos::~TSubViewFrmAreaItemPhotos() { CameraComponent1.reset(); }

// ---- what both pop-ups share --------------------------------------------------------------------

TPhotosPopup::TPhotosPopup(TOverlayTap overlayTap)
    : TSubController(kSizeFactor, overlayTap), noteHelper(std::make_unique<TAreaItemNoteHelper>()) {
    // Made without an owner, so the destructor has to delete it.
    deferTimer = new ui::Timer();
    deferTimer->SetEnabled(false);
    deferTimer->SetInterval(kDeferInterval);
    deferTimer->OnTimer = [this](rtl::TObject*) { DeferTimerTick(); };
}

// The alive flag is shared with the callbacks of the delete question and of the capture. Clearing
// it first makes a late answer return before it touches this object. The lists of saved notes hold
// plain pointers and are only emptied, while photoNotesAdded owns its notes.
TPhotosPopup::~TPhotosPopup() {
    *alive = false;
    StopCamera();
    delete deferTimer;
    photoNotes.clear();
    photoNotesDeleted.clear();
    photoNotesAdded.clear();
}

TSubViewFrame* TPhotosPopup::CreateView(ui::Component* owner) { return new TSubViewFrmAreaItemPhotos(owner); }

// Starts a session, and needs the view to exist already. The lists are emptied before the document
// is read, so after a failed read the grid simply has no rows.
void TPhotosPopup::FillView() {
    TSubViewFrmAreaItemPhotos& frame = *PhotosView();
    background->Realign();
    frame.lblTitle->SetText(QStringLiteral("Photos for %1").arg(Title()));

    photoNotes.clear();
    photoNotesDeleted.clear();
    photoNotesAdded.clear();
    // Becomes true only when both parsing and listing have succeeded. Done and TakePhoto test it,
    // which keeps an unreadable document from being overwritten.
    documentRead = false;
    try {
        noteHelper->FromJson(StoredDocument());
        // These pointers come from noteHelper and nothing in this class deletes them, so the
        // helper must outlive their use.
        photoNotes = ListedNotes();
        documentRead = true;
    } catch (const std::exception& e) {
        // A document that does not read stays as stored: nothing can be taken or removed.
        TIBF_File* file = PhotosCurrentFile();
        LogMessage(ltExcept, QStringLiteral("Photos: the notes of file %1 cannot be read, they are left as stored: %2")
                                 .arg(file ? file->ID.ToString() : QString(), rtl::MessageOf(e)));
        // Cancel stays enabled and is the way out of the pop-up in this state.
        frame.btnDone->SetEnabled(false);
        frame.btnTakePhoto->SetEnabled(false);
        ui::Dialogs::ShowMessage(kPhotosNotReadMessage + rtl::MessageOf(e));
    }

    // The handlers are set before the row count, so the grid has a source for its values as soon
    // as it has rows.
    WireGrid();
    frame.sgNotes->SetRowCount(int(photoNotes.size()));
    SizeColumns();
    frame.sgNotes->OnResize = [this](rtl::TObject*) {
        // DetachGrid(true) sets the column pointers to null together, so testing one of them
        // covers all that SizeColumns uses.
        if (PhotosView() && PhotosView()->stringColumn0) SizeColumns();
    };
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    frame.btnTakePhoto->OnClick = [this](rtl::TObject*) { TakePhoto(); };
    frame.cbCamera->SetVisible(false);
}

// Besides feeding the grid, OnGetValue serves as the sign that the session is open. DetachGrid
// clears it, and Done, PhotoTaken, the timer tick and the answer to the delete question do nothing
// once it is gone.
void TPhotosPopup::WireGrid() {
    ui::Grid& grid = *PhotosView()->sgNotes;
    grid.OnGetValue = [this](rtl::TObject*, int col, int row, rtl::Variant& value) {
        // A row without a note leaves the value as the grid passed it in.
        const TAreaItemPhotoNote* note = NoteOfRow(row);
        if (!note) return;
        const bool saved = IsSavedRow(row);
        switch (col) {
        case 0: value = 0; break;
        case 1:
            // The "(RO) " mark exists only in the displayed text. OnSetValue refuses edits under
            // the same condition, so the mark does not find its way into the note.
            value = saved && HonoursReadOnly() && note->isReadOnly ? QStringLiteral("(RO) ") + note->text : note->text;
            break;
        case 2:
            if (saved && HonoursReadOnly()) value = frames::LocalDateText(QStringLiteral("c"), note->lastChangedDateTime);
            break;
        case 3:
            if (saved && HonoursReadOnly() && note->isReadOnly) value = QStringLiteral("X");
            break;
        default: break;
        }
    };
    grid.OnSetValue = [this](rtl::TObject*, int col, int row, const rtl::Variant& value) {
        TAreaItemPhotoNote* note = NoteOfRow(row);
        if (col != 1 || !note) return;
        // New photos stay editable, since only saved rows are tested for the read-only mark.
        if (IsSavedRow(row) && HonoursReadOnly() && note->isReadOnly) return;
        note->text = ReplaceQuotationMarks(rtl::VarToStr(value), DoublePrime());
    };
    grid.OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        // The click may come without a column, which is then ignored.
        if (column) GridCellClick(column->Index(), row);
    };
}

// Ends the grid's access to the notes. The closing methods call it with false before they change
// the lists, because the handlers look notes up by row, and with true at the end to drop the
// columns as well. A second call finds the handlers already empty and does no harm.
void TPhotosPopup::DetachGrid(bool clearColumns) {
    TSubViewFrmAreaItemPhotos* frame = PhotosView();
    if (!frame) return;
    ui::Grid& grid = *frame->sgNotes;
    if (grid.IsEditorOpen()) grid.CloseEditor(false);
    grid.OnGetValue = nullptr;
    grid.OnSetValue = nullptr;
    grid.OnCellClick = nullptr;
    grid.OnResize = nullptr;
    grid.SetRowCount(0);
    if (!clearColumns) return;
    grid.ClearColumns();
    // The columns have left the grid, so the pointers must not be used any more; the resize
    // handler and SizeColumns rely on them.
    frame->GlyphColumn1 = nullptr;
    frame->stringColumn0 = nullptr;
    frame->DateColumn = nullptr;
    frame->ReadOnlyColumn = nullptr;
}

void TPhotosPopup::StopCamera() {
    // Released before the view is looked up, so the location updates end even when there is no
    // view left.
    captureLocation.reset();
    if (TSubViewFrmAreaItemPhotos* frame = PhotosView())
        if (frame->CameraComponent1) frame->CameraComponent1->Stop();
}

// Rows run through the saved notes first and then the new ones. With 3 saved and 2 new notes, row
// 2 is photoNotes[2], row 4 is photoNotesAdded[1] (4 - 3), and row 5 gives null. The result is
// valid only until the lists change.
TAreaItemPhotoNote* TPhotosPopup::NoteOfRow(int row) const {
    if (row < 0) return nullptr;
    if (row < photoNotes.size()) return photoNotes[row];
    const size_t added = size_t(row - photoNotes.size());
    return added < photoNotesAdded.size() ? photoNotesAdded[added].get() : nullptr;
}

// Turns a refused address into an empty path, which ShowRowPhoto and DeletePhotoFile treat like a
// file that is not there.
QString TPhotosPopup::PhotoPath(const TAreaItemPhotoNote& note) {
    try {
        return TPhotosEncodeDecode::PhotoFilePath(note.photoPath);
    } catch (const std::exception&) {
        return QString();  // refused and logged by PhotoFilePath
    }
}

void TPhotosPopup::GridCellClick(int col, int row) {
    if (col == 0) RemoveRow(row);
    else if (col == 1) ShowRowPhoto(row);
}

void TPhotosPopup::ShowRowPhoto(int row) {
    const TAreaItemPhotoNote* note = NoteOfRow(row);
    TSubViewFrmAreaItemPhotos* frame = PhotosView();
    if (!note || !frame) return;
    const QString path = PhotoPath(*note);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;  // not on the device: the picture stays
    ui::Bitmap bitmap;
    // The picture is replaced only after a successful load, so an unreadable file leaves the
    // previous one showing.
    if (bitmap.LoadFromFile(path)) frame->imgPhoto->SetBitmap(bitmap);
    else LogMessage(ltExcept, QStringLiteral("Photos: the photo %1 cannot be read").arg(note->photoPath));
}

// Callers drop a note only on Deleted. Missing covers both a refused address and a file that is
// not on the device; Failed means that the file is there but could not be removed.
TPhotosPopup::FileRemoval TPhotosPopup::DeletePhotoFile(const TAreaItemPhotoNote& note) {
    const QString path = PhotoPath(note);
    if (path.isEmpty() || !QFileInfo::exists(path)) return FileRemoval::Missing;
    QFile file(path);
    if (file.remove()) return FileRemoval::Deleted;
    LogMessage(ltExcept, QStringLiteral("Photos: the photo file %1 could not be deleted, its note is kept: %2")
                            .arg(path, file.errorString()));
    return FileRemoval::Failed;
}

void TPhotosPopup::ReportRemoval(FileRemoval result) {
    if (result == FileRemoval::Missing) ui::Dialogs::ShowMessage(QString::fromLatin1(kNotDownloadedMessage));
    else if (result == FileRemoval::Failed) ui::Dialogs::ShowMessage(QString::fromLatin1(kNotDeletedMessage));
}

// Saved and new photos are removed differently. A saved note only moves to the deleted list, and
// its file waits for Done; a new photo loses its file straight away, as no stored document refers
// to it yet.
void TPhotosPopup::RemoveRow(int row) {
    TAreaItemPhotoNote* note = NoteOfRow(row);
    if (!note) return;
    confirmDeleteRow = row;
    if (IsSavedRow(row) && HonoursReadOnly() && note->isReadOnly) {
        ui::Dialogs::MessageDlg(QString::fromLatin1(kReadOnlyMessage), ui::MsgDlgType::Information, ui::mbOK, ui::mbOK);
        return;
    }
    // The answer may arrive after this object is gone. The lambda holds its own reference to the
    // flag and tests it before anything that needs this.
    const std::shared_ptr<bool> token = alive;
    ui::Dialogs::MessageDlg(QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbNo,
                            [this, token, note](ui::TModalResult result) {
                                if (!*token || result != ui::mrYes || !PhotosView() || !PhotosView()->sgNotes->OnGetValue)
                                    return;
                                TSubViewFrmAreaItemPhotos& frame = *PhotosView();
                                // The row may have moved meanwhile: the note decides.
                                if (photoNotes.removeOne(note)) {
                                    // Nothing is deleted on disk yet, so Cancel can still leave
                                    // the note and its photo as they were.
                                    photoNotesDeleted.append(note);
                                } else {
                                    const auto it = std::find_if(photoNotesAdded.begin(), photoNotesAdded.end(),
                                                                 [note](const auto& added) { return added.get() == note; });
                                    // The note is in neither list any more, so the captured
                                    // pointer must not be followed; up to here it has only been
                                    // compared.
                                    if (it == photoNotesAdded.end()) return;
                                    const FileRemoval removal = DeletePhotoFile(**it);
                                    // Erasing destroys the note. When the file was missing or
                                    // could not be deleted, the row stays and the user is told
                                    // why.
                                    if (removal == FileRemoval::Deleted) photoNotesAdded.erase(it);
                                    else ReportRemoval(removal);
                                }
                                // The editor is closed before the row count shrinks, as it may be
                                // open on the row that goes away.
                                if (frame.sgNotes->IsEditorOpen()) frame.sgNotes->CloseEditor(false);
                                frame.sgNotes->SetRowCount(RowCount());
                                frame.sgNotes->SetSelected(-1);
                                // The picture may belong to the removed row, so it is cleared
                                // along with the selection.
                                frame.imgPhoto->SetBitmap(ui::Bitmap());
                                frame.sgNotes->Repaint();
                            });
}

void TPhotosPopup::TakePhoto() {
    if (!documentRead || !PhotosView()) return;
    device::ITakePhotoService& service = device::TakePhotoService();
    if (!service.IsAvailable()) return;
    // Started before the capture so that the device can be working on a position when FillNewNote
    // reads it. No callback is needed for that single read. If updates are still running from an
    // earlier attempt, they are used again.
    if (ReadsLocation() && !captureLocation) captureLocation = device::LocationService().StartUpdates(nullptr);
    const std::shared_ptr<bool> token = alive;
    // A cancelled or failed capture hands nothing over: everything stays as it was.
    service.TakePhoto(kMaxPhotoSize, kMaxPhotoSize, [this, token](const QImage& photo) {
        // The capture can finish after the pop-up is destroyed, so the flag is tested before the
        // member call.
        if (*token) PhotoTaken(photo);
    });
}

// The file is written first and the note made second, so a failed write never leaves a row without
// a photo.
void TPhotosPopup::PhotoTaken(const QImage& photo) {
    // The location of the capture goes off once the photo is noted (or refused).
    const std::unique_ptr<device::LocationUpdates> location = std::move(captureLocation);
    // A photo that arrives after Done or Cancel would have no note: it is not written.
    if (!PhotosView() || !PhotosView()->sgNotes->OnGetValue || photo.isNull()) return;
    const QString name = TPhotosEncodeDecode::NewPhotoFileName(QStringLiteral(".jpg"));
    const QString address = QStringLiteral("mobile://") + name;
    QString path;
    bool written = false;
    try {
        // The folder has to exist before the file can be saved; mkpath also succeeds when it is
        // already there.
        QDir().mkpath(GetPhotoFolder());
        path = TPhotosEncodeDecode::PhotoFilePath(address);
        written = ui::Bitmap(photo).SaveToFile(path);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Photos: the photo folder cannot be used: %1").arg(rtl::MessageOf(e)));
    }
    // An exception and a plain failure to save both end here, because written stays false in
    // either case.
    if (!written) {
        LogMessage(ltExcept, QStringLiteral("Photos: the photo %1 could not be written").arg(path));
        // Removes whatever a failed save may have left. The path is still empty if the exception
        // came before it was worked out.
        if (!path.isEmpty()) QFile::remove(path);
        ui::Dialogs::ShowMessage(QString::fromLatin1(kNotWrittenMessage));
        return;
    }
    auto note = std::make_unique<TAreaItemPhotoNote>();
    note->photoPath = address;
    // The number is taken before the note joins the list: with four rows showing, the new one is
    // numbered 5.
    FillNewNote(*note, RowCount() + 1);
    photoNotesAdded.push_back(std::move(note));
    // The grid is not touched in the capture callback; the timer tick brings the new row in.
    deferTimer->SetEnabled(true);
}

// Switches itself off first, so each photo leads to one tick. Photos that arrive before the tick
// are shown together, as the row count is read only now.
void TPhotosPopup::DeferTimerTick() {
    deferTimer->SetEnabled(false);
    TSubViewFrmAreaItemPhotos* frame = PhotosView();
    if (!frame || !frame->sgNotes->OnGetValue) return;
    const int rows = RowCount();
    frame->sgNotes->SetRowCount(rows);
    if (rows == 0) return;
    // New notes are listed after the saved ones, so the last row is the latest photo.
    frame->sgNotes->SelectCell(1, rows - 1);
    frame->sgNotes->ScrollToRow(rows - 1);
    ShowRowPhoto(rows - 1);
    frame->sgNotes->Repaint();
}

// Only the files go; the caller clears the list. A file that is missing or cannot be deleted is
// reported, and the loop carries on with the next.
void TPhotosPopup::DeleteNewPhotoFiles() {
    for (const auto& note : photoNotesAdded) ReportRemoval(DeletePhotoFile(*note));
}

// Commits the session. The order matters: the grid lets go of the notes, then removed and new
// notes are applied to the helper, and only then is the document written out.
void TPhotosPopup::Done() {
    TSubViewFrmAreaItemPhotos* frame = PhotosView();
    if (!documentRead || !frame || !frame->sgNotes->OnGetValue) return;
    DisableForClosing({frame->btnDone});
    deferTimer->SetEnabled(false);
    StopCamera();
    frame->imgPhoto->SetBitmap(ui::Bitmap());
    // The columns stay for now; only the handlers and rows go, because the lists they read change
    // below.
    DetachGrid(false);
    for (const TAreaItemPhotoNote* note : photoNotesDeleted) {
        // Copied so that the key does not live inside the note that DeletePhotoNote is about to
        // remove.
        const QString id = note->id;
        const FileRemoval removal = DeletePhotoFile(*note);
        // A photo not on the device, or whose file stays, keeps its note (listed again).
        if (removal == FileRemoval::Deleted) noteHelper->DeletePhotoNote(id);
        else ReportRemoval(removal);
    }
    // Some of these pointers may now refer to notes the helper has dropped, so both lists are
    // emptied before anything else can use them.
    photoNotesDeleted.clear();
    photoNotes.clear();
    for (const auto& note : photoNotesAdded) AddToDocument(*note);
    photoNotesAdded.clear();
    // The document is put into the current file before SaveAnchor is called, so that the save
    // comes after the change.
    StoreDocument(noteHelper->ToJson());
    if (Application()) Application()->SaveAnchor();
    DetachGrid(true);
    Close();
}

// Abandons the session. The helper's document is not stored, so text edits and removals are lost
// and the files of removed saved notes remain.
void TPhotosPopup::Cancel() {
    TSubViewFrmAreaItemPhotos* frame = PhotosView();
    // After DetachGrid(true) there are neither handlers nor columns, so a second Cancel returns
    // here.
    if (!frame || (!frame->sgNotes->OnGetValue && frame->sgNotes->ColumnCount() == 0)) return;
    if (disableOnCancel) DisableForClosing({frame->btnDone});
    deferTimer->SetEnabled(false);
    DetachGrid(false);
    StopCamera();
    frame->imgPhoto->SetBitmap(ui::Bitmap());
    // Must run before the list is cleared, since the paths of the new files are known only from
    // its notes.
    DeleteNewPhotoFiles();
    photoNotesAdded.clear();
    DetachGrid(true);
    Close();
}

// ---- the file photos pop-up ---------------------------------------------------------------------

TSubControllerFilePhotos::TSubControllerFilePhotos()
    : TPhotosPopup(TOverlayTap::NotWired), dto(std::make_unique<TSubControllerFilePhotosDTO>()) {
    // Makes Cancel disable the Done button as well while the pop-up closes.
    disableOnCancel = true;
}

TSubControllerFilePhotos::~TSubControllerFilePhotos() = default;

QString TSubControllerFilePhotos::Title() const { return dto->title; }

// The current file is looked up at each call and not kept; without one the document is an empty
// string.
QString TSubControllerFilePhotos::StoredDocument() const {
    TIBF_File* file = PhotosCurrentFile();
    return file ? file->FileNotes().ValueOrDefault(QString()) : QString();
}

// Lists the photo notes of the whole document, with no filter by item.
QList<TAreaItemPhotoNote*> TSubControllerFilePhotos::ListedNotes() const { return noteHelper->GetPhotoNotes(); }

// A file photo belongs to no item, so its hash is empty. As the third row it is named "New File
// Photo 3".
void TSubControllerFilePhotos::FillNewNote(TAreaItemPhotoNote& note, int row) {
    note.hash = QString();
    note.text = QStringLiteral("New File Photo %1").arg(row);
}

// Passes on the hash, the file name taken from the address, and the text; no position is recorded
// for file photos.
void TSubControllerFilePhotos::AddToDocument(const TAreaItemPhotoNote& note) {
    noteHelper->AddPhotoNote(note.hash, TPhotosEncodeDecode::PhotoFileName(note.photoPath), note.text);
}

// Without a current file nothing is stored.
void TSubControllerFilePhotos::StoreDocument(const QString& json) {
    if (TIBF_File* file = PhotosCurrentFile()) file->SetFileNotes(json);
}

// The note column takes what the others leave, less 10. At the design width the grid is 508 - 32 =
// 476 wide, which gives 476 - 40 - 0 - 0 - 10 = 426. The lower limit of 0 prevents a negative
// width in a very narrow grid.
void TSubControllerFilePhotos::SizeColumns() {
    TSubViewFrmAreaItemPhotos& frame = *PhotosView();
    frame.GlyphColumn1->SetWidth(40);
    frame.stringColumn0->SetWidth(std::max(0.f, frame.sgNotes->Width() - frame.GlyphColumn1->Width() -
                                                    frame.ReadOnlyColumn->Width() - frame.DateColumn->Width() - 10));
}

// ---- the area-item photos pop-up ----------------------------------------------------------------

TSubControllerAreaItemPhotos::TSubControllerAreaItemPhotos()
    : TPhotosPopup(TOverlayTap::Cancel), dto(std::make_unique<TSubControllerAreaItemPhotosDTO>()) {}

TSubControllerAreaItemPhotos::~TSubControllerAreaItemPhotos() = default;

QString TSubControllerAreaItemPhotos::Title() const { return dto->title; }

QString TSubControllerAreaItemPhotos::StoredDocument() const {
    TIBF_File* file = PhotosCurrentFile();
    return file ? file->AreaItemNotes().ValueOrDefault(QString()) : QString();
}

// A recommendation is identified by its three IDs together, other items by their hash.
// AddToDocument makes the same distinction, so a stored note is found again under the key it was
// added with.
QList<TAreaItemPhotoNote*> TSubControllerAreaItemPhotos::ListedNotes() const {
    if (dto->isRecommendation)
        return noteHelper->GetPhotoNotesForRecommendation(dto->measureID, dto->transforamtionID, dto->areaCompareID);
    return noteHelper->GetPhotoNotesForHash(dto->hash);
}

// Both kinds of key are copied from the dto, and isRecommendation later decides which one is used.
void TSubControllerAreaItemPhotos::FillNewNote(TAreaItemPhotoNote& note, int row) {
    note.hash = dto->hash;
    note.isRecommendation = dto->isRecommendation;
    note.measureID = dto->measureID;
    note.transformationID = dto->transforamtionID;
    note.areaCompareID = dto->areaCompareID;
    note.text = QStringLiteral("New photo %1").arg(row);
    // Read once, as the photo is handed over: whatever the device gives now.
    const device::LocationReading location = device::LocationService().ReadLocation();
    // hasLocation is what tells a missing position from real coordinates of 0; the numbers alone
    // cannot.
    note.hasLocation = location.hasLocation;
    note.latitude = location.hasLocation ? location.latitude : 0;
    note.longitude = location.hasLocation ? location.longitude : 0;
    note.altitude = location.hasLocation ? location.altitude : 0;
}

// The helper creates its own note from the key, name and text. The position is not among those
// arguments, so it is copied onto the returned note afterwards.
void TSubControllerAreaItemPhotos::AddToDocument(const TAreaItemPhotoNote& note) {
    const QString name = TPhotosEncodeDecode::PhotoFileName(note.photoPath);
    TAreaItemPhotoNote* added =
        note.isRecommendation
            ? noteHelper->AddPhotoNoteForRecommendation(note.measureID, note.transformationID, note.areaCompareID, name, note.text)
            : noteHelper->AddPhotoNote(note.hash, name, note.text);
    added->latitude = note.latitude;
    added->longitude = note.longitude;
    added->altitude = note.altitude;
    added->hasLocation = note.hasLocation;
}

// Writes to the area item notes, a separate document from the file notes of the other pop-up.
void TSubControllerAreaItemPhotos::StoreDocument(const QString& json) {
    if (TIBF_File* file = PhotosCurrentFile()) file->SetAreaItemNotes(json);
}

// In a narrow grid the minimum wins: at a width of 400 the glyph leaves at most 360, so the note
// column stays at 423 and reaches past the grid's edge.
void TSubControllerAreaItemPhotos::SizeColumns() {
    TSubViewFrmAreaItemPhotos& frame = *PhotosView();
    frame.GlyphColumn1->SetWidth(40);
    // The note takes the grid's width beside the glyph (423 at the least), as in the
    // file photos pop-up: no empty column is left at its right.
    frame.stringColumn0->SetWidth(
        std::max(kMinNoteColumnWidth, frame.sgNotes->Width() - frame.GlyphColumn1->Width() - kNoteColumnMargin));
}
