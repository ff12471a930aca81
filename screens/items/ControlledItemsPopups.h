#pragma once
// The two controlled-items pop-ups: which items of the file a control item controls,
// chosen in a searchable grid of candidates with a check column. Both share the frame
// TSubViewControlledItemsExisting and follow the pop-up pattern of
// screens/frames/SubController.h (frame at 0.9; the grey layer takes no taps, Done is
// the only way to close).
//
// - TSubControllerControlledItemsExisting, for an existing control item: every item
//   of the file whose class the control's class mapping lists as controllable (all
//   items when it lists none), the control item itself left out. Done stores the
//   ticks as TIBF_ControlAreaItem links of the control item with a controlled
//   quantity (a whole number, clamped to 1 .. the item's count): unticked links are
//   removed and deleted, ticked items without a link get a new one.
// - TSubControllerControlledItemsRecommended, for a control item a measure adds: the
//   rows the measures engine flattens for every area (existing items, items added or
//   associated by transformations; never the control's own transformation, never
//   items associated with an existing item). Done stores the ticks as control targets
//   of the control transformation's target in the control's area, with a savings
//   percentage (clamped to 0 .. 100), writes the measures back and saves the anchor.
//   A control transformation without a target in its area has nowhere to keep them:
//   the pop-up says so, ticking and the savings column are disabled and Done writes
//   nothing.
//
// The search filters the grid word by word; Done always walks every candidate, so
// ticks filtered away are kept. A quantity or savings text that is no number leaves
// the cell as it was and a message names the row. Candidates are sorted ticked first,
// then (unticked) those in the control's own area, then by "[Area] - Name" in the
// default locale's collation, letter case counting.

#include "casefile/ItemLookup.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"
#include "screens/frames/SubController.h"

#include <QString>
#include <memory>
#include <vector>

class AreaTarget;
class ControlTarget;
class JSONModel_AreaItemHistoryItems;
class JSONModel_AreaItemHistoryStage;
class JSONModel_FileConfigItem;
class JSONModel_FileConfigItems;
class TIBF_AreaItem;
class TIBF_File;
class TKelvaneButton;
class TMeasuresEngine;
class TransformationV1;
namespace ui {
class Edit;
class Grid;
class Label;
}  // namespace ui

// ---- DTOs and candidates ----------------------------------------------------------------------------

struct TSubControllerControlledItemsExistingDTO {
    TIBF_File* currentFile = nullptr;
    TIBF_AreaItem* currentControlItem = nullptr;
};

class TSubControllerControlledItemsExistingSearchEntry : public rtl::TObject {
public:
    TIBF_AreaItem* itemLink = nullptr;
    bool isControlled = false;
    QString searchString;
    int32_t controlledQty = 0;
    bool inControlArea = false;  // for the sort
};

struct TSubControllerControlledItemsRecommendedDTO {
    TMeasuresEngine* measureEngine = nullptr;  // the opener's, bound to the file
    TIBF_File* currentFile = nullptr;
    QString controlname;
    QString controlMeasureID;
    QString controlTransformationID;
    QString controlAreaID;
    QString controlAreaName;
    QString controlClassIdentifier;
};

class TSubControllerControlledItemsRecommendedSearchEntry : public rtl::TObject {
public:
    bool isControlled = false;
    QString searchString;
    int32_t itemCount = 0;
    QString areaID;
    QString areaItemHash;
    double savingsPercentage = 0;
    QString classIdentifier;
    bool isTransformationTarget = false;
    QString targetMeasureID;
    QString targetTransformationID;
};

// ---- frame ------------------------------------------------------------------------------------------

class TSubViewControlledItemsExisting : public TSubViewFrame {
public:
    explicit TSubViewControlledItemsExisting(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewControlledItemsExisting"); }

    ui::Label* lblTitle = nullptr;
    ui::Label* lblMessage = nullptr;  // why nothing can be kept (hidden otherwise)
    ui::Edit* edtSearch = nullptr;
    ui::Grid* sgControlledItems = nullptr;
    TKelvaneButton* btnDone = nullptr;
};

// ---- the pop-ups ------------------------------------------------------------------------------------

// What both pop-ups share: the frame, the lookup of candidates with its search, the
// grid's check column and the sort.
class TSubControllerControlledItemsBase : public TSubController {
public:
    TSubViewControlledItemsExisting* Frame() const { return static_cast<TSubViewControlledItemsExisting*>(view); }
    const TItemLookup& Lookup() const { return itemLookup; }
    // The candidate shown in a grid row (null outside the filtered rows).
    rtl::TObject* RowObject(int row) const;

protected:
    TSubControllerControlledItemsBase();
    ~TSubControllerControlledItemsBase() override;

    TSubViewFrame* CreateView(ui::Component* owner) override;
    // Puts the sorted candidates into the lookup and wires the search, the grid and
    // Done; the grid's row count follows the filter.
    void ShowCandidates(std::vector<rtl::TObject*> sorted);
    // Applies a search text (the search edit's changes).
    void ApplySearch(const QString& text);
    virtual bool IsTicked(const rtl::TObject* entry) const = 0;
    virtual void SetTicked(rtl::TObject* entry, bool on) = 0;
    virtual void GetCellValue(int col, const rtl::TObject* entry, rtl::Variant& value) const = 0;
    virtual void SetCellValue(int col, rtl::TObject* entry, const QString& text) = 0;
    // Whether ticking is possible.
    virtual bool CanTick() const { return true; }
    // Sorts: ticked first, then unticked in the control's area, then by caption.
    static void SortCandidates(std::vector<rtl::TObject*>& entries, const std::vector<QString>& captions,
                               const std::vector<bool>& ticked, const std::vector<bool>& inArea);
    // Reports a typed text that is no number, naming the row.
    static void ReportNotANumber(const QString& column, const QString& text, const QString& row);

    // The configuration of the file's last stage (read, not used further).
    bool IsCallbackFileNoTransformations = false;
    std::unique_ptr<JSONModel_FileConfigItems> fileConfigItems;
    JSONModel_FileConfigItem* configItem = nullptr;
    std::unique_ptr<JSONModel_AreaItemHistoryItems> aiHistory;
    JSONModel_AreaItemHistoryStage* aiStage = nullptr;
    bool IsTransformationFile = false;
    TItemLookup itemLookup;
    std::vector<std::unique_ptr<rtl::TObject>> entries;  // the candidates, owned

    void ReadFileKind(const TIBF_File* file);
};

class TSubControllerControlledItemsExisting : public TSubControllerControlledItemsBase {
public:
    TSubControllerControlledItemsExisting();
    ~TSubControllerControlledItemsExisting() override;

    void Done() override;

    std::unique_ptr<TSubControllerControlledItemsExistingDTO> dto;

protected:
    void FillView() override;
    bool IsTicked(const rtl::TObject* entry) const override;
    void SetTicked(rtl::TObject* entry, bool on) override;
    void GetCellValue(int col, const rtl::TObject* entry, rtl::Variant& value) const override;
    void SetCellValue(int col, rtl::TObject* entry, const QString& text) override;
};

class TSubControllerControlledItemsRecommended : public TSubControllerControlledItemsBase {
public:
    static inline const QString kNoControlTarget =
        QStringLiteral("The measure that adds this control has no target in its area: controlled items cannot be "
                       "kept for it.");

    TSubControllerControlledItemsRecommended();
    ~TSubControllerControlledItemsRecommended() override;

    void Done() override;
    // The matching control target of the control's target, or null.
    ControlTarget* FindControlTarget(const QString& areaID, const QString& itemHash, const QString& transformationID) const;

    std::unique_ptr<TSubControllerControlledItemsRecommendedDTO> dto;

protected:
    void FillView() override;
    bool IsTicked(const rtl::TObject* entry) const override;
    void SetTicked(rtl::TObject* entry, bool on) override;
    void GetCellValue(int col, const rtl::TObject* entry, rtl::Variant& value) const override;
    void SetCellValue(int col, rtl::TObject* entry, const QString& text) override;
    bool CanTick() const override { return controlTargetItem != nullptr; }

private:
    TransformationV1* controlTransformation = nullptr;
    AreaTarget* controlTargetItem = nullptr;
};
