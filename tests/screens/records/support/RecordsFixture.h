#pragma once
// The record screens on the main form (the shared screen fixture) over the case
// screens: a signed-in user, files made with the stored-file builder, the screens
// presented from the project list with the file current, left through their back
// button. Helpers add utilities and schedules to a file, type into a pop-up's fields
// and read what the lists show.

#include "tests/support/RowProbe.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/StoredFileBuilder.h"

#include <QStringList>
#include <functional>
#include <memory>

class TIBF_OperatingSchedule;
class TIBF_Utility;
class TNavigationHeader;
namespace ui {
class Control;
}

namespace recordstest {

// A utility as a test describes it.
struct UtilitySpec {
    UtilitySpec(QString fuelType, QString vendor, QString account, double unitCost, QString jsonData = QString())
        : fuelType(std::move(fuelType)), vendor(std::move(vendor)), account(std::move(account)), unitCost(unitCost),
          jsonData(std::move(jsonData)) {}
    QString fuelType;
    QString vendor;
    QString account;
    double unitCost = 0;
    QString jsonData;  // null: none
};

// One property of a record's class mapping: its name, column and data type, and the
// value list it picks from (none when empty), which may allow typed entries.
struct MappedProperty {
    QString name;
    QString column;
    QString dataType;
    QString valueList = QString();
    bool allowManual = false;
};

class RecordsFixture : public screentest::ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;
    void TearDown() override;

    // Stores a class mapping of `classIdentifier` for the entity class `target`
    // ("IBF_BuildingInfo") with the properties (and a value-list mapping of each value
    // list they name), in the application's store, and rebuilds the mapping tables
    // (emptied again after the test).
    void MapRecordClass(const QString& classIdentifier, const QString& target, const std::vector<MappedProperty>& rows);

    // Signs in; the file builder is ready afterwards.
    void SignInOnly();
    // Stores the file `build` describes (after File(company)), starts on the project
    // list and makes the file current.
    TIBF_File* StartWith(const std::function<void(testsupport::FileBuilder&)>& build = {},
                         const QString& company = QStringLiteral("Acme Bakery"));
    // Adds a utility to the file, stored.
    TIBF_Utility* AddUtility(const UtilitySpec& spec);
    TIBF_OperatingSchedule* AddSchedule(const QString& name, const rtl::Nullable<double>& hours);

    // Presents the screen from where the test stands, with the file current.
    void Open(TViewEnum view);
    // Taps the back button of the header and lets the wait message's switch run; the
    // file is made current again (the project list lets it go).
    void LeaveBy(TNavigationHeader& header);

    // The shown control of that name under `root` (depth first), or null.
    static ui::Control* FindShown(ui::Control* root, const QString& name);
    // The texts of the rows of a list.
    static QStringList RowTexts(listview::TKOCustomListView& list);

    std::unique_ptr<testsupport::StoredFileBuilder> files;
    TIBF_File* file = nullptr;
    bool mapped = false;
};

}  // namespace recordstest
