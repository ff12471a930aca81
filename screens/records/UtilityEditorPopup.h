#pragma once
// The utility editor pop-up: one utility bill of the open project file (vendor,
// account number, unit and peak unit cost, annual cost and usage, bill date, unit and
// the cost and usage of each month), on a TControllerUtilityDTO that the opener owns.
// It never touches the entities: the building info screen writes the DTO into the
// utility when it is left, the project overview when the pop-up closes.
//
// Adding (dto->isAddNewUtility): the vendor is picked among possibleNewVendors and its
// value list names the fuel type. Editing: the fuel type is fixed and the vendor is
// picked from, typed into, or both, the values of the fuel type's list
// ("IBF_VL_FuelProvider_" and the fuel type), or typed freely without such a list.
//
// Of annual cost, annual usage and unit cost, exactly one left empty (or zero in any
// spelling) is filled from the other two when one of the three changes. Done applies
// the fields only when every number converts and a vendor is given, else it names the
// first field that does not convert, or says the vendor is required, and stays open;
// Cancel (or a tap on the overlay) leaves the DTO as it was opened.
//
// Monthly figures stored in a form that does not read (dto->keepStoredJSONData) are
// not shown as zeros: the pop-up says they cannot be read, its month fields and date
// stay empty and cannot be edited, and Done applies the other fields and leaves the
// stored figures as they are.

#include "screens/frames/SubController.h"
#include "screens/records/UtilityRows.h"

#include <QString>
#include <utility>
#include <vector>

class TIBF_Program;
class TKelvaneButton;
namespace ui {
class ComboBox;
class ComboEdit;
class DateEdit;
class Edit;
class Label;
class Layout;
}  // namespace ui

// Vendor and the name of the value list that offers it.
using TPossibleVendors = std::vector<std::pair<QString, QString>>;

class TSubViewFrmEditUtility : public TSubViewFrame {
public:
    explicit TSubViewFrmEditUtility(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmEditUtility"); }

    // Row widths: two halves per field row, four cells per month row.
    void LayoutRows();

    ui::Label* lblTitle = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    ui::Label* lblRequired = nullptr;
    ui::Layout* layData = nullptr;
    ui::Edit* edtVendor = nullptr;
    ui::ComboBox* cbVendor = nullptr;
    ui::ComboEdit* ceVendor = nullptr;
    ui::Edit* EdtAccount = nullptr;
    ui::Edit* EdtUnitCost = nullptr;
    ui::Edit* EdtPeakUnitCost = nullptr;
    ui::Edit* EdtAnnualCost = nullptr;
    ui::Edit* edtAnnualUsage = nullptr;
    ui::DateEdit* edtDate = nullptr;
    ui::Edit* edtFuelUnit = nullptr;
    // Shown when the stored monthly figures cannot be read.
    ui::Layout* layUnreadable = nullptr;
    ui::Label* lblUnreadable = nullptr;
    // January to December.
    ui::Edit* monthCost[12] = {};
    ui::Edit* monthUsage[12] = {};

private:
    std::vector<ui::Layout*> fieldRows;
    std::vector<ui::Layout*> monthRows;
};

class TSubControllerEditUtility : public TSubController {
public:
    static constexpr const char* kNumberConversionFailed =
        "Number conversion has failed in \"%s\". Please check numbers and punctuation.";
    static constexpr const char* kVendorRequired = "Vendor is a required field. Please choose or enter a vendor.";
    static constexpr const char* kFuelProviderPrefix = "IBF_VL_FuelProvider_";
    static constexpr const char* kFiguresUnreadable =
        "The monthly figures of this utility cannot be read on this device. They are left as they are, and the "
        "months and the date cannot be edited here; the program's operator can correct them on the server.";

    // `program`: the program whose value lists offer the vendors of a fuel type (may
    // be null: the catalogue's lists).
    explicit TSubControllerEditUtility(const TIBF_Program* program);

    // Set before Present; the DTO stays the opener's.
    TControllerUtilityDTO* dto = nullptr;
    TPossibleVendors possibleNewVendors;

    TSubViewFrmEditUtility* EditView() const { return static_cast<TSubViewFrmEditUtility*>(view); }

    void Done() override;
    void Cancel() override;

    // Fills the one empty field of annual cost, annual usage and unit cost.
    void CompleteAnnualValues();
    // A vendor picked while adding: its list names the fuel type.
    void VendorPicked();

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    const TIBF_Program* program;
    bool filling = false;
};

// The project overview's utility editor (its pop-up kind UtilityEditor) over the same
// pop-up: the request's values in, the values entered out after Done (unchanged after
// Cancel).
void RegisterUtilityEditorPopup();
