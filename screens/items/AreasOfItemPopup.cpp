/*
 * Lists the areas named in dto and hands the chosen one back through the same dto. FillView sets
 * up the list, connects the handlers and calls FillList, so the title, ids and counts must be in
 * dto before the view is filled. Each row carries its area's compare id as detail text, and
 * DoAreaButtonClick copies that into returnAreaID before closing, while Done clears it.
 */
#include "screens/items/AreasOfItemPopup.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListItemObjects.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "model/ProjectFile.h"
#include "screens/frames/FrameParts.h"

using namespace listview;

namespace {

using AreasRowNames = TKOMultiDetailAppearanceNames;
constexpr int kAreasRowHeight = 80;

// The background tint varies per button, while the foreground glyph is always opaque black. The
// foreground text may be a number as well as a glyph letter, which is how the "Used" button shows
// its count.
std::unique_ptr<TKOActionButtonInstanceData> AreasButton(bool visible, const QString& text, const QString& background,
                                                         const QString& foreground, ui::TAlphaColor back) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = visible;
    data->Text = text;
    data->BackgroundGlyph = background;
    data->ForegroundGlyph = foreground;
    data->BackgroundGlyphColor = back;
    data->ForegroundGlyphColor = 0xFF000000;
    return data;
}

}  // namespace

TSubViewFrmAllItemsExistingAreas::TSubViewFrmAllItemsExistingAreas(ui::Component* owner) : TSubViewFrame(owner) {
    SetPadding(ui::Bounds(12, 8, 12, 8));
    auto* top = new ui::Layout(owner);
    top->SetName(QStringLiteral("layTop"));
    top->SetAlign(ui::AlignLayout::Top);
    top->SetHeight(64);
    top->SetParent(this);
    btnDone = frames::AddButton(owner, top, QStringLiteral("btnDone"), ui::AlignLayout::Right, QStringLiteral("Done"), 16);
    btnDone->SetWidth(96);
    btnDone->SetMargins(ui::Bounds(8, 12, 0, 12));
    lblTitle = new ui::Text(owner);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Client);
    lblTitle->SetFontSize(18);
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetColor(0xFF222222);
    lblTitle->SetWordWrap(true);
    lblTitle->SetHitTest(false);
    lblTitle->SetParent(top);
    lvAreas = new TKOListView(owner);
    lvAreas->SetName(QStringLiteral("lvAreas"));
    lvAreas->SetAlign(ui::AlignLayout::Client);
    lvAreas->SetParent(this);
}

TSubControllerAllItemsExistingAreas::TSubControllerAllItemsExistingAreas(TKOApplication& application)
    : TSubController(kSizeFactor, TOverlayTap::Done), application(application) {}

// Frame() casts the view to this class without a check, so the type created here and the type in
// that cast must change together.
TSubViewFrame* TSubControllerAllItemsExistingAreas::CreateView(ui::Component* owner) {
    return new TSubViewFrmAllItemsExistingAreas(owner);
}

void TSubControllerAllItemsExistingAreas::FillView() {
    TSubViewFrmAllItemsExistingAreas& frame = *Frame();
    TKOListView& list = *frame.lvAreas;
    TGenericListViewSetup(&list, 0xFFFFFFFF, 0xFFFFF7CC,
                          TGenericListViewSetupButtons{TGenericListViewSetupButton::ActionButtonLeft,
                                                       TGenericListViewSetupButton::ActionButtonMiddleLeft,
                                                       TGenericListViewSetupButton::ActionButtonMiddleRight,
                                                       TGenericListViewSetupButton::ActionButtonRight},
                          false, false);
    // Both heights are the same, so rows keep their size when the list switches to edit mode.
    list.ItemAppearance().SetItemHeight(kAreasRowHeight);
    list.ItemAppearance().SetItemEditHeight(kAreasRowHeight);
    // The handlers set here and on btnDone capture this, so the controller must live as long as
    // these controls can be clicked. A click that comes without a control is passed on with an
    // empty name.
    list.OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoAreaButtonClick(item, object ? object->Name() : QString());
    };
    frame.lblTitle->SetText(QStringLiteral("Areas for\r\n%1").arg(dto.title));
    FillList();
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
}

void TSubControllerAllItemsExistingAreas::FillList() {
    TKOListView& list = *Frame()->lvAreas;
    list.BeginUpdate();
    // The selection is dropped first, so that the index does not point at a row that is about to
    // go.
    list.SetItemIndex(-1);
    list.ClearItems();
    // Without a current file no id finds an area, and the list stays empty.
    const TIBF_File* file = application.CurrentFile();
    int shown = 0;
    for (int i = 0; i < dto.areaIDs.size(); ++i) {
        const TIBF_Area* area = nullptr;
        // Null entries are skipped and the first area with a matching id wins.
        if (file)
            for (const TIBF_Area* candidate : *file->Areas())
                if (candidate && CompareIDText(candidate) == dto.areaIDs[i]) {
                    area = candidate;
                    break;
                }
        // An id whose area is not in the file gets no row. The index i still moves on, which keeps
        // areaCounts in step, but shown does not, which keeps the stripes alternating. With three
        // ids and the second not found, the third reads areaCounts[2] and, with shown at 1, gets
        // the grey background.
        if (!area) continue;
        TKOListViewItem* row = list.Items().Add();
        row->SetText(area->Name());
        // DoAreaButtonClick reads the id back from here, so the detail must stay the bare compare
        // id.
        row->SetDetail(dto.areaIDs[i]);
        auto background = std::make_unique<TKOBackgroundInstanceData>();
        background->Color = shown % 2 == 0 ? 0xFFFFFFFF : 0xFFEEEEEE;
        background->SelectedColor = 0xFF009900;
        background->borderColor = 0xFF777777;
        background->borderSelectedColor = 0xFFEEEEEE;
        background->borderSides = ui::SideBottom;
        row->SetData(AreasRowNames::Background, std::move(background));
        ++shown;
        // An unset count reads as 1, and zero or a negative number is raised to 1, so the button
        // never shows less than "1x".
        const int32_t areaCount = std::max<int32_t>(area->AreaCount().ValueOrDefault(1), 1);
        // areaCounts may be shorter than areaIDs; an id beyond its end gets 0, which the "Used"
        // button shows as 1.
        const int32_t itemCount = size_t(i) < dto.areaCounts.size() ? dto.areaCounts[size_t(i)] : 0;
        row->SetData(AreasRowNames::ButtonLeft, AreasButton(true, QStringLiteral("%1x").arg(areaCount),
                                                            QStringLiteral("C"), QStringLiteral("v"), 0xFFEEEEEE));
        row->SetData(AreasRowNames::ButtonMiddleLeft,
                     AreasButton(true, QStringLiteral("Used"), QStringLiteral("C"),
                                 QString::number(std::max<int32_t>(itemCount, 1)), 0xFFEEEEEE));
        row->SetData(AreasRowNames::ButtonMiddleRight, AreasButton(true, QStringLiteral("-> Area"), QStringLiteral("C"),
                                                                   QStringLiteral("q"), 0xFFEEEEEE));
        // Created invisible; DoAreaButtonClick has no action for it.
        row->SetData(AreasRowNames::ButtonRight,
                     AreasButton(false, QStringLiteral("More..."), QString(), QStringLiteral("#"), 0xFF009900));
    }
    list.EndUpdate();
}

void TSubControllerAllItemsExistingAreas::DoAreaButtonClick(TKOListViewItem* item, const QString& objectName) {
    // Of the row's buttons only "-> Area" acts; clicks on the others end here.
    if (!item || objectName != AreasRowNames::ButtonMiddleRight) return;
    // Stored before Close, so that whatever runs on closing already finds the result.
    dto.returnAreaID = item->Detail();
    Close();
}

void TSubControllerAllItemsExistingAreas::Done() {
    // Frame() may be null here, in which case a null is passed instead of being dereferenced.
    DisableForClosing({Frame() ? Frame()->btnDone : nullptr});
    dto.returnAreaID.clear();
    Close();
}
