#pragma once
// The material list pop-up: the additional materials that the file's configuration
// lists for its last stage (quantity, unit, name, bin location, SKU, location) in a
// grid where the installer ticks each material and records a lost quantity, a reason
// and a used quantity per material (a tap on a row opens the detail panel). Done (the
// only way to close; the grey layer takes no taps) stores the ticks in the file's
// local state and the lost materials in the file's history at the current stage,
// marks the local state modified and saves the anchor. Materials are matched by exact
// name in all three lists. The case screens open it. The pop-up pattern of
// screens/frames/SubController.h, frame at 0.9.
//
// The detail panel changes only the used quantity, the reason and the lost quantity:
// the name and the other facts come from the configuration, and a renamed material
// would keep its tick and lost entry under a name the list does not have.
//
// A file without a local state row has nowhere to keep the ticks: they work while
// the pop-up is open, a line under the title says they cannot be kept, and Done
// stores only the lost materials.
//
// Done reads every row before it changes anything: a lost or used quantity that is no
// number is reported (naming the material), Done is enabled again and nothing is
// stored.

#include "screens/frames/SubController.h"

#include <QString>
#include <memory>

class JSONModel_AdditionalMaterials;
class JSONModel_FileConfigItem;
class JSONModel_FileConfigItems;
class JSONModel_FileHistoryItems;
class JSONModel_LostMaterials;
class TIBF_File;
class TKOFileState;
class TKelvaneButton;
class TMaterialCheckStates;
namespace ui {
class Edit;
class Label;
class Rectangle;
class StringGrid;
}  // namespace ui

struct TSubControllerMaterialListDTO {
    TIBF_File* currentFile = nullptr;
};

class TSubViewMaterialList : public TSubViewFrame {
public:
    // Grid columns.
    enum { scCheck, scQty, scUnit, scName, scLoc, scSKU, scLocation, scLostQty, scLostReason, scUsedQty };

    explicit TSubViewMaterialList(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewMaterialList"); }

    ui::Label* lblTitle = nullptr;
    ui::Label* lblMessage = nullptr;  // the ticks cannot be kept (hidden otherwise)
    ui::StringGrid* sgItems = nullptr;
    TKelvaneButton* btnDone = nullptr;
    ui::Rectangle* rectDetail = nullptr;
    ui::Edit* edtDetailName = nullptr;
    ui::Edit* EdtDetailBinLocation = nullptr;
    ui::Edit* EdtDetailLocation = nullptr;
    ui::Edit* EdtDetailSKU = nullptr;
    ui::Edit* EdtDetailUnit = nullptr;
    ui::Edit* edtDetailQuantity = nullptr;
    ui::Edit* EdtDetailQuantityUsed = nullptr;
    ui::Edit* EdtDetailReason = nullptr;
    ui::Edit* EdtDetailLostQuantity = nullptr;
    TKelvaneButton* btnCloseDetail = nullptr;
};

class TSubControllerMaterialList : public TSubController {
public:
    static inline const QString kTicksNotKept =
        QStringLiteral("This file has no local state on this device: the ticks cannot be kept for it. "
                       "Lost materials are stored.");

    TSubControllerMaterialList();
    ~TSubControllerMaterialList() override;

    void Done() override;
    // A tap on a cell: outside the check column, the row's detail panel.
    void CellTapped(int col, int row);
    // The detail panel's Ok.
    void CloseDetail();

    TSubViewMaterialList* Frame() const { return static_cast<TSubViewMaterialList*>(view); }
    // Whether the ticks are kept (the file has a local state row).
    bool KeepsTicks() const { return fso != nullptr; }

    std::unique_ptr<TSubControllerMaterialListDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    std::unique_ptr<TMaterialCheckStates> checkStates;
    TKOFileState* fso = nullptr;
    std::unique_ptr<JSONModel_LostMaterials> ownLostMaterials;  // until Done attaches it
    JSONModel_LostMaterials* lostMaterials = nullptr;
    JSONModel_AdditionalMaterials* addMaterials = nullptr;  // in fileConfigItems
    bool IsInstallationFile = false;
    bool IsInstallationFileNoTransformations = false;
    std::unique_ptr<JSONModel_FileHistoryItems> fileHistoryItems;
    std::unique_ptr<JSONModel_FileConfigItems> fileConfigItems;
    JSONModel_FileConfigItem* configItem = nullptr;
    int currentRow = -1;
};
