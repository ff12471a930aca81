#pragma once
// The item list with a program whose measure templates and validators the exit
// checklist and the measure info read: class mappings of "Lamp" (Watts in F1), client
// info "ClientInfo" (Households in F1) and building info "BuildingInfo" (Floors in
// F1) stored in the library, the program's permissions guarding each with "> 0" or
// "> 10", and its measure library as JSON text. Stand-ins for the item info and
// recommended info pop-ups record what they were opened with and, on Done, apply an
// edit given by the test.

#include "screens/items/ExitChecklistPopup.h"
#include "tests/screens/items/support/PopupFixture.h"

#include <functional>
#include <vector>

class TIBF_Program;
class TKelvaneButton;

namespace itemlisttest {

// One measure template of the program's library.
struct TemplateSpec {
    QString id;
    QString title;
    QString code;
    QString type;
    QString preScope;
    QString preTree;  // expression JSON, empty for none
    QString postScope;
    QString postTree;
};

// "Watts > <n>" as expression JSON.
QString WattsAbove(int n);
// The transport text of a "Lamp" item with that name, hash and wattage.
QString LampText(const QString& name, const QString& hash, double watts);

// A stand-in pop-up: a frame with "Done"; Done runs `onDone` and closes.
class StandInPopup : public TSubController {
public:
    StandInPopup();
    TKelvaneButton* DoneButton() const { return btnDone; }
    void Done() override;

    std::function<void()> onDone;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    TKelvaneButton* btnDone = nullptr;
};

class ChecklistFixture : public PopupFixture {
protected:
    void TearDown() override;

    // Signs in and starts with the class mappings in the library.
    void StartWithMappings();
    // A program with the permissions above and these templates.
    TIBF_Program* ChecklistProgram(const std::vector<TemplateSpec>& templates);
    // Makes the item an existing "Lamp" of that wattage.
    static void MakeLamp(TIBF_AreaItem* item, double watts);

    // The checklist opened through the all-items tab's "Checklist" button.
    TSubControllerExitCheckList* OpenChecklist();
    TSubControllerExitCheckList* Checklist() const;

    // Installs stand-ins through the item list's makers; what they were opened with
    // is recorded, `itemInfoEdit` and `recommendedInfoEdit` run on their Done.
    void InstallStandIns();
    std::vector<TExitChecklistItemInfoRequest> itemInfoRequests;
    std::vector<TExitChecklistRecommendedInfoRequest> recommendedInfoRequests;
    std::function<void()> itemInfoEdit;
    std::function<void(TExitChecklistRecommendedInfoRequest&)> recommendedInfoEdit;
    StandInPopup* lastStandIn = nullptr;
};

}  // namespace itemlisttest
