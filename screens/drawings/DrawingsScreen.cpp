// The drawings screen's controller: entering and leaving, the drawing tiles, the
// selection of a drawing, deleting, the area dialog and the marker tap. The palette's
// operations are in DrawingPalette.cpp.

#include "screens/drawings/DrawingsScreen.h"

#include "app/ApplicationObject.h"
#include "app/CaseHelpers.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "controls/common/DrawingDocumentJson.h"
#include "documents/DrawingDocument.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Guid.h"
#include "platform/ui/CalloutPanel.h"
#include "platform/ui/DesignText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Form.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Timer.h"
#include "screens/frames/NullEntry.h"
#include "screens/items/ItemListController.h"

#include <cmath>
#include <map>
#include <set>

namespace {

// Ids are compared exactly, including letter case; -1 means that the list holds no such drawing.
int IndexOfDrawing(const TDrawingDTOs& document, const QString& id) {
    for (int i = 0; i < document.drawings.Count(); ++i)
        if (document.drawings[i]->id == id) return i;
    return -1;
}

// An area the file still shows. One whose history marks it removed stays in the file
// only as a record (the item list keeps it so too): it is not offered, found or linked
// here. A history that does not read counts as shown, as the area is not known removed.
bool IsShownArea(const TIBF_Area* area) {
    if (!area) return false;
    try {
        return IsAreaNotDeleted(area);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Drawings: the history of area \"%1\" does not read: %2")
                                 .arg(area->Name(), rtl::MessageOf(e)));
        return true;
    }
}

// Walks up the parents starting with the control itself, so a control counts as inside itself. A
// null control is inside nothing.
bool IsInside(const ui::Control* control, const ui::Control* ancestor) {
    for (const ui::Control* c = control; c; c = c->Parent())
        if (c == ancestor) return true;
    return false;
}

}  // namespace

TControllerDrawings::TControllerDrawings(TKOApplication& application, TDrawings& view)
    : application(application), view(view), allDrawings(std::make_unique<TDrawingDTOs>()) {}

TControllerDrawings::~TControllerDrawings() = default;

// Sets the paint box's starting values, builds the option buttons and connects the controls.
// Nothing here depends on the current file; that part is done in BeforeEnterView.
void TControllerDrawings::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    settings.fill(TToolSettings{});
    TVectorPaintBox& box = *view.fDrawBox;
    box.SetThickness(2);
    box.SetForegroundColor(0xFF000000);
    box.SetBackgroundColor(0xFFFFFFFF);
    box.SetFuncDraw(TFunctionDraw::fdLinkArea);
    box.OnAddAreaLinkClick = [this](rtl::TObject*, ui::MouseButton, ui::ShiftState, float x, float y) {
        AddAreaLinkClick(x, y);
    };
    box.OnAreaLinkClick = [this](rtl::TObject*, TAreaLinkEntry* link) {
        if (link) AreaLinkClick(*link);
    };
    // Undo and the marks are recomputed whenever the paint box reports a change, also for shapes
    // drawn by hand.
    box.OnChanged = [this](rtl::TObject*) { UpdateToolButtons(); };
    view.pPendraw->SetText(ui::DesignText(QStringLiteral("&&")));
    // The window can change its width: the tiles wrap again and the strip follows.
    view.fldrawings->OnResize = [this](rtl::TObject*) { FitDrawingTiles(); };

    // The colour table comes first, as the two colour rows read it.
    BuildColorTable();
    BuildThicknessButtons();
    BuildForegroundColorButtons();
    BuildBackgroundColorButtons();
    BuildSmoothingButtons();
    // Equals the first smoothing value, so button 1 carries the ring at the start.
    box.SetFlatteningTolerance(0.8);

    view.pPen->OnClick = [this](rtl::TObject*) { DrawingToolTapped(TFunctionDraw::fdPen); };
    view.Layout12->OnClick = [this](rtl::TObject*) { DrawingToolTapped(TFunctionDraw::fdRectangle); };
    view.Layout2->OnClick = [this](rtl::TObject*) { DrawingToolTapped(TFunctionDraw::fdEllipse); };
    view.imgSelect->OnClick = [this](rtl::TObject*) { ModeToolTapped(TFunctionDraw::fdNone); };
    view.pLinkArea->OnClick = [this](rtl::TObject*) { ModeToolTapped(TFunctionDraw::fdLinkArea); };
    view.pMove->OnClick = [this](rtl::TObject*) { ModeToolTapped(TFunctionDraw::fdMoveArea); };
    view.pUndo->OnClick = [this](rtl::TObject*) { Undo(); };
    view.pDeleteDrawing->OnClick = [this](rtl::TObject*) { DeleteDrawing(); };

    view.btnOkArea->OnClick = [this](rtl::TObject*) { AreaDone(); };
    view.btnCancelArea->OnClick = [this](rtl::TObject*) { HideAreaDialog(); };
    view.lbItems->OnItemClick = [this](rtl::TObject*, ui::ListBoxItem* item) { AreaListItemClick(item); };
    view.edtFilter->OnEnter = [this](rtl::TObject*) { FillAreaList(view.edtFilter->GetText()); };
    view.edtFilter->OnExit = [this](rtl::TObject*) { FilterExit(); };
    // AddAreaLinkClick empties the filter before the dialog shows; the visibility test skips that
    // change, and ShowAreaDialog then fills the list once.
    view.edtFilter->OnChangeTracking = [this](rtl::TObject*) {
        if (view.rectItemSelection->Visible()) FillAreaList(view.edtFilter->GetText());
    };

    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    header.btnRight->SetVisible(false);

    // The timer stays off until a tile is tapped, and each tick turns it off again, so it works as
    // a single delay.
    deferTimer = std::make_unique<ui::Timer>();
    deferTimer->SetEnabled(false);
    deferTimer->SetInterval(kDeferMs);
    deferTimer->OnTimer = [this](rtl::TObject*) { DeferTimerTick(); };
}

// Loads the current file's drawings and shows the first one. The ids are put in order before the
// tiles are built and a drawing is selected, since both work by id.
void TControllerDrawings::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    ShowClientInHeader(*view.NavigationHeader1);
    view.NavigationHeader1->lblTitle->SetText(QStringLiteral("Drawings"));
    HideAreaDialog();
    view.cpPen->SetVisible(false);
    view.fDrawBox->ResizeBitmap();

    allDrawings = std::make_unique<TDrawingDTOs>();
    // SelectDrawing first stores the paint box into the drawing of this id. Were the id kept, the
    // box's old content could be written into the drawings just loaded.
    currentDrawingID.clear();
    const TIBF_File* file = application.CurrentFile();
    // The text as read is kept along with its readable flag, because StoreLeave needs both to
    // decide what to write.
    storedDrawings = file ? file->FileDrawings().ValueOrDefault(QString()) : QString();
    // A text that is no drawing document is logged by the reading; the screen says so
    // and offers nothing to draw over it.
    allDrawings = DrawingDocumentFromJson(storedDrawings, &storedDrawingsReadable);
    view.lblUnreadable->SetVisible(!storedDrawingsReadable);
    view.VertScrollBox1->SetVisible(storedDrawingsReadable);
    view.Rectangle1->SetVisible(storedDrawingsReadable);
    if (!storedDrawingsReadable) {
        allDrawings = std::make_unique<TDrawingDTOs>();
        // Tiles of a file shown earlier must go too, as a tap on one would select a drawing that
        // is not loaded.
        view.fldrawings->DeleteChildren();
        return;
    }
    // Every drawing needs an id of its own: the screen finds the drawing it stores
    // into by its id, so a drawing without one, or with an earlier drawing's, would
    // lose its changes.
    std::set<QString> ids;
    // Goes backwards so that a deletion does not shift entries still to be checked.
    for (int i = allDrawings->drawings.Count() - 1; i >= 0; --i)
        if (frames::NullEntry(allDrawings->drawings[i], QStringLiteral("Drawings: drawings of the file")))
            allDrawings->drawings.Delete(i);
    for (TDrawingDTO* drawing : allDrawings->drawings) {
        // The first holder of an id keeps it. With the ids A, empty and A, the first drawing stays
        // A and the other two each get a new GUID.
        if (drawing->id.isEmpty() || ids.count(drawing->id)) {
            const QString id = rtl::TGUID::NewGuid().ToString();
            LogFormat(ltInfo, "Drawings: the drawing \"%s\" has no id of its own (\"%s\"); it gets %s",
                      {drawing->title, drawing->id, id});
            drawing->id = id;
        }
        ids.insert(drawing->id);
    }
    // The screen always has a drawing to select, which the call of First below relies on.
    if (allDrawings->drawings.Count() == 0) AppendNewDrawing();

    RebuildDrawingTiles();
    SelectDrawing(allDrawings->drawings.First()->id);

    TVectorPaintBox& box = *view.fDrawBox;
    // Asked after SelectDrawing, which has loaded the first drawing into the box. A single empty
    // drawing starts with the link tool, anything else with select, so that a first touch does not
    // alter an existing drawing.
    const bool blank = allDrawings->drawings.Count() == 1 && box.PathDataEntries().empty() && box.LinkAreaEntries().empty();
    box.SetFuncDraw(blank ? TFunctionDraw::fdLinkArea : TFunctionDraw::fdNone);
    ResetToolButtons();
    UpdateToolButtons();
}

void TControllerDrawings::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    StoreLeave(false);
}

// Stores the drawings into the file and saves it. The order is fixed: the paint box goes into the
// list, the links get their areas, and only then is the list turned into text. It returns true on
// every path, also when nothing was written.
bool TControllerDrawings::StoreLeave(bool quitting) {
    (void)quitting;
    // A tile tapped just before leaving may still be waiting for its tick; stopping the timer
    // keeps it from switching drawings after the store.
    deferTimer->SetEnabled(false);
    HideAreaDialog();
    view.cpPen->SetVisible(false);
    TIBF_File* file = application.CurrentFile();
    // Drawings that do not read were shown as such: nothing is written over them.
    if (!storedDrawingsReadable) return true;
    // Selecting the drawing already shown is the way to store it: the box and the title go into
    // the list, then the same drawing is loaded again.
    SelectDrawing(currentDrawingID);
    if (!file) return true;
    // Must run before the text is made, since it writes compare ids into the links; afterwards the
    // stored links would lack them.
    CreateAreasForLinks();
    file->SetFileDrawings(DrawingDocumentTextToStore(storedDrawings, storedDrawingsReadable, *allDrawings));
    application.SaveAnchor();
    return true;
}

// Adds an empty drawing at the end of the list and returns its id. The caller still has to rebuild
// the tiles and select it.
QString TControllerDrawings::AppendNewDrawing() {
    auto* drawing = new TDrawingDTO();
    drawing->id = rtl::TGUID::NewGuid().ToString();
    drawing->title = QString::fromLatin1(kNewDrawing);
    allDrawings->drawings.Add(drawing);
    return drawing->id;
}

// ---- the tiles ----------------------------------------------------------------------------------

void TControllerDrawings::RebuildDrawingTiles() {
    ui::FlowLayout& flow = *view.fldrawings;
    flow.BeginUpdate();
    // Destroys the tiles, so this must not run inside a tile's own click; TileTapped defers its
    // work for that reason.
    flow.DeleteChildren();
    // The add tile comes first and is not part of the drawings list, which is why FitDrawingTiles
    // counts one more than there are drawings.
    AddDrawingTile(QString::fromLatin1(kAddTileTag), QStringLiteral("Add new Drawing"));
    for (const TDrawingDTO* drawing : allDrawings->drawings) AddDrawingTile(drawing->id, drawing->title);
    flow.EndUpdate();
    FitDrawingTiles();
}

void TControllerDrawings::FitDrawingTiles() {
    // As many rows as the tiles take at the strip's width, which follows the window.
    if (!allDrawings) return;
    ui::FlowLayout& flow = *view.fldrawings;
    // At least one tile per row, even when the strip is narrower than a tile; this also keeps the
    // division below from dividing by zero.
    const int perRow = std::max(1, int(flow.Width() / (flow.VerticalGap() + kTileSize)));
    // Rounded up, so a part-filled row gets its full height: 6 drawings and the add tile make 7
    // tiles, at 3 per row 2.33, hence 3 rows.
    const int rows = int(std::ceil(double(allDrawings->drawings.Count() + 1) / perRow));
    flow.SetHeight((flow.HorizontalGap() + kTileSize) * float(rows));
    flow.Realign();
    view.VertScrollBox1->UpdateContentSize();
}

// Makes one tile, whose tag is either a drawing's id or the add marker. DeferTimerTick tells the
// two apart by that tag, and the add tile is not shown as selected.
TDrawingTile* TControllerDrawings::AddDrawingTile(const QString& tag, const QString& caption) {
    auto* tile = new TDrawingTile(view.fldrawings);
    const bool add = tag == QLatin1String(kAddTileTag);
    tile->SetName(add ? QStringLiteral("tileAdd") : QString());
    tile->TagString = tag;
    tile->glyph->SetText(add ? QStringLiteral("c") : QStringLiteral("e"));
    tile->caption->SetText(caption);
    const bool selected = !add && tag == currentDrawingID;
    tile->rect->SetFillColor(selected ? kSelectedTileFill : kTileColor);
    tile->rect->SetStrokeColor(selected ? kSelectedTileStroke : kTileColor);
    tile->OnClick = [this, tile](rtl::TObject*) { TileTapped(tile); };
    tile->SetParent(view.fldrawings);
    return tile;
}

// Only notes the tap and starts the timer, as the selection rebuilds the strip and would destroy
// this tile during its own click. The tile is disabled so that it takes no second tap meanwhile;
// the rebuild replaces it with an enabled one.
void TControllerDrawings::TileTapped(TDrawingTile* tile) {
    tile->SetEnabled(false);
    drawingTagString = tile->TagString;
    deferTimer->SetEnabled(true);
}

void TControllerDrawings::DeferTimerTick() {
    deferTimer->SetEnabled(false);
    if (drawingTagString == QLatin1String(kAddTileTag)) {
        const QString id = AppendNewDrawing();
        RebuildDrawingTiles();
        ui::VertScrollBox& scroll = *view.VertScrollBox1;
        // The new tile stands last, so the strip moves by the whole height of its content.
        scroll.ScrollBy(0, -scroll.ContentBounds().Height());
        SelectDrawing(id);
    } else {
        SelectDrawing(drawingTagString);
    }
}

// Switches drawings in a fixed order: the paint box is stored into the drawing shown so far, then
// the wanted one is loaded. DeleteDrawing and StoreLeave build on this, the latter by selecting
// the current drawing again.
void TControllerDrawings::SelectDrawing(const QString& drawingID) {
    TVectorPaintBox& box = *view.fDrawBox;
    if (!currentDrawingID.isEmpty()) {
        const int index = IndexOfDrawing(*allDrawings, currentDrawingID);
        // A drawing just deleted is no longer found here, so the box's content is dropped instead
        // of stored.
        if (index >= 0) {
            std::unique_ptr<TDrawingDTO> drawing = box.ToDTO();
            drawing->title = view.edtTitle->GetText();
            drawing->id = currentDrawingID;
            // The list takes over the new object in place of the old one; a pointer to the former
            // entry must not be used after this.
            allDrawings->drawings.SetItem(index, drawing.release());
        }
    }
    // Rebuilt after the store, so that an edited title appears on its tile.
    RebuildDrawingTiles();
    const int index = IndexOfDrawing(*allDrawings, drawingID);
    if (index >= 0) {
        const TDrawingDTO* drawing = allDrawings->drawings[index];
        box.FromDTO(drawing);
        view.edtTitle->SetText(drawing->title);
    }
    currentDrawingID = drawingID;
    // The rebuild above still marked the former drawing, as currentDrawingID changes only
    // afterwards; this loop moves the mark to the new one.
    for (ui::Control* child : view.fldrawings->Controls()) {
        auto* tile = dynamic_cast<TDrawingTile*>(child);
        if (!tile) continue;
        const bool selected = tile->TagString == currentDrawingID;
        tile->rect->SetFillColor(selected ? kSelectedTileFill : kTileColor);
        tile->rect->SetStrokeColor(selected ? kSelectedTileStroke : kTileColor);
    }
    box.DrawPathes();
}

void TControllerDrawings::DeleteDrawing() {
    ui::Dialogs::MessageDlg(QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Warning, ui::mbYesNo, ui::mbNo,
                            [this](ui::TModalResult result) {
                                // Runs with the answer to the question; any result but Yes, such
                                // as closing the dialog, keeps the drawing.
                                if (result != ui::mrYes) return;
                                if (!currentDrawingID.isEmpty()) {
                                    const int index = IndexOfDrawing(*allDrawings, currentDrawingID);
                                    // currentDrawingID is left as it is: SelectDrawing below does
                                    // not find it any more and so does not bring the deleted
                                    // drawing back.
                                    if (index >= 0) allDrawings->drawings.Delete(index);
                                }
                                if (allDrawings->drawings.Count() == 0) AppendNewDrawing();
                                RebuildDrawingTiles();
                                SelectDrawing(allDrawings->drawings.First()->id);
                            });
}

// ---- areas --------------------------------------------------------------------------------------

TIBF_Area* TControllerDrawings::FindAreaByName(const QString& name) const {
    const TIBF_File* file = application.CurrentFile();
    if (!file) return nullptr;
    // Letter case does not matter, and the first match in the file's order wins. A removed area of
    // the same name is passed over, so a later shown one can still be found.
    for (TIBF_Area* area : *file->Areas())
        if (area && area->Name().compare(name, Qt::CaseInsensitive) == 0 && IsShownArea(area)) return area;
    return nullptr;
}

TIBF_Area* TControllerDrawings::FindLinkedArea(const QString& compareID) const {
    const TIBF_File* file = application.CurrentFile();
    if (!file || compareID.isEmpty()) return nullptr;
    // A compare id is a GUID: one written in other letters (lower case, no braces)
    // still names the same area.
    rtl::TGUID id;
    // Text that is no GUID can still match literally, through the first comparison below; parsing
    // only adds the other spellings of the same GUID.
    const bool parsed = rtl::TGUID::TryParse(compareID, id);
    for (TIBF_Area* area : *file->Areas()) {
        // An area without a compare id cannot be a link's target, and its value must not be read
        // below.
        if (!area || !area->CompareID().HasValue()) continue;
        if ((CompareIDText(area) == compareID || (parsed && area->CompareID().Value() == id)) && IsShownArea(area))
            return area;
    }
    return nullptr;
}

// Gives each link a compare id of an area in the file, adding areas to the file where a link's id
// finds none. It works on the drawings list, so the paint box has to be stored there before.
void TControllerDrawings::CreateAreasForLinks() {
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    // Links of several drawings may name the same new area: it is made once.
    std::map<QString, TIBF_Area*> made;
    for (TDrawingDTO* drawing : allDrawings->drawings) {
        for (TLinkAreaDTO* link : drawing->areaLinks) {
            if (!link) continue;
            if (TIBF_Area* area = FindLinkedArea(link->areaCompareID)) {
                // Writes the id back in the area's own form, so a lower-case or brace-less
                // spelling is evened out in the stored text.
                link->areaCompareID = CompareIDText(area);
                continue;
            }
            // Names differing only in case share one area: links \"Kitchen\" and \"kitchen\" both
            // get the area made for the first, named as that one was.
            const QString key = link->name.toLower();
            // A reference into the map: a new key starts as null, and the assignment below records
            // the area for later links.
            TIBF_Area*& area = made[key];
            if (!area) {
                area = new TIBF_Area();
                area->SetCompareID(rtl::TGUID::NewGuid());
                area->SetName(link->name);
                // A file without a default schedule passes 0 on to the area.
                area->SetDefault_Operating_Schedule(file->Default_Operating_Schedule().ValueOrDefault(0));
                file->Areas()->Add(area);
                area->Set_File(file);
                InitializeNewAreaHistory(area, application.GetLastFileStageID());
                LogFormat(ltInfo, "Drawings: area \"%s\" created for a link of the drawing \"%s\"",
                          {link->name, drawing->title});
            }
            link->areaCompareID = CompareIDText(area);
        }
    }
}

void TControllerDrawings::ShowAreaDialog() {
    view.rectDialogBackground->SetVisible(true);
    view.rectItemSelection->SetVisible(true);
    view.rectDialogBackground->BringToFront();
    view.rectItemSelection->BringToFront();
    FillAreaList(view.edtFilter->GetText());
}

void TControllerDrawings::HideAreaDialog() {
    view.rectDialogBackground->SetVisible(false);
    view.rectItemSelection->SetVisible(false);
}

// Lists the shown areas whose name contains the filter in any letter case; an empty filter lists
// them all. The entries hold names only, so a tap has to look the area up again.
void TControllerDrawings::FillAreaList(const QString& filter) {
    ui::ListBox& list = *view.lbItems;
    list.BeginUpdate();
    list.Clear();
    const TIBF_File* file = application.CurrentFile();
    const QString needle = filter.toLower();
    if (file) {
        for (const TIBF_Area* area : *file->Areas())
            if (area && (needle.isEmpty() || area->Name().toLower().contains(needle)) && IsShownArea(area))
                list.Add(area->Name());
    }
    list.EndUpdate();
}

// Keeps the point of the click until the dialog ends, as both ways of choosing an area place the
// link there.
void TControllerDrawings::AddAreaLinkClick(float x, float y) {
    lastItemClick = ui::PointF(x, y);
    view.edtFilter->SetText(QString());
    ShowAreaDialog();
}

void TControllerDrawings::AreaListItemClick(ui::ListBoxItem* item) {
    // A tap that arrives after the dialog has closed adds no link.
    if (!item || !view.rectItemSelection->Visible()) return;
    const QString name = item->GetText();
    const TIBF_Area* area = FindAreaByName(name);
    // When no shown area has the name, the link starts without a compare id, and
    // CreateAreasForLinks supplies one on leaving.
    view.fDrawBox->AddAreaLink(area ? CompareIDText(area) : QString(), name, lastItemClick, ui::SizeF(1, 1));
    UpdateToolButtons();
    HideAreaDialog();
}

// Done in the dialog: links the area whose name was typed. A known name takes that area's id; a
// new name makes a link with an empty id, and its area is created only when the screen is left. An
// empty name just closes the dialog.
void TControllerDrawings::AreaDone() {
    const QString name = view.edtFilter->GetText();
    if (name.isEmpty()) {
        HideAreaDialog();
        return;
    }
    QString compareID;
    if (const TIBF_Area* area = FindAreaByName(name)) {
        compareID = CompareIDText(area);
    } else if (!view.fDrawBox->IsAreaNameUnique(name)) {
        // Only names without an area in the file get here, so an existing area may be linked
        // repeatedly, while a new name already used in this drawing is refused.
        ui::Dialogs::MessageDlg(QString::fromLatin1(kNotUnique), ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
        HideAreaDialog();
        return;
    }
    view.fDrawBox->AddAreaLink(compareID, name, lastItemClick, ui::SizeF(1, 1));
    UpdateToolButtons();
    HideAreaDialog();
}

void TControllerDrawings::FilterExit() {
    // Leaving the field for another control of the dialog (its list, Done, Cancel)
    // keeps the dialog, so that control's tap still counts.
    const ui::Form* form = view.RootForm();
    const ui::Control* focused = form ? form->Focused() : nullptr;
    // With no form or nothing focused, the dialog closes, just as when the focus went to a control
    // outside it.
    if (focused && IsInside(focused, view.rectItemSelection)) return;
    HideAreaDialog();
}

// A tap on a marker opens the item list at the link's area. The start values are set before
// presenting, so that the list view finds them when it opens; the area is passed by name, not by
// compare id.
void TControllerDrawings::AreaLinkClick(const TAreaLinkEntry& link) {
    application.currentListViewStartup.mode = int32_t(TListViewStartupMode::lvsArea);
    application.currentListViewStartup.areaName = link.name;
    application.PresentationController().PresentViewWithWaitMessage(TViewEnum::ListViewDisplay,
                                                                     QString::fromLatin1(kNavigateToArea));
}
