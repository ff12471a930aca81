#pragma once
// The areas of an existing item: one row per area of the current file in which a
// group of identical items occurs, with the area's count, how many of the item are
// there, and "-> Area", which closes the pop-up with that area's compare id for the
// opener to go to. Done, or a tap on the grey overlay, closes it without an area. It
// writes nothing.

#include "screens/frames/SubController.h"

#include <QString>
#include <QStringList>
#include <vector>

class TKOApplication;
class TKelvaneButton;
namespace listview {
class TKOListView;
class TKOListViewItem;
}  // namespace listview
namespace ui {
class Text;
}

struct TSubControllerAllItemsExistingAreasDTO {
    QString title;                  // the item's caption
    QString itemHash;               // the group's hash, for the opener
    QStringList areaIDs;            // compare ids of the areas, in display order
    std::vector<int32_t> areaCounts;  // items in each area (parallel to areaIDs)
    QString returnAreaID;           // result: the area chosen with "-> Area", else empty
};

class TSubViewFrmAllItemsExistingAreas : public TSubViewFrame {
public:
    explicit TSubViewFrmAllItemsExistingAreas(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmAllItemsExistingAreas"); }

    ui::Text* lblTitle = nullptr;
    TKelvaneButton* btnDone = nullptr;
    listview::TKOListView* lvAreas = nullptr;
};

class TSubControllerAllItemsExistingAreas : public TSubController {
public:
    explicit TSubControllerAllItemsExistingAreas(TKOApplication& application);

    TSubViewFrmAllItemsExistingAreas* Frame() const { return static_cast<TSubViewFrmAllItemsExistingAreas*>(view); }
    // Closes without an area.
    void Done() override;

    TSubControllerAllItemsExistingAreasDTO dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    void FillList();
    void DoAreaButtonClick(listview::TKOListViewItem* item, const QString& objectName);

    TKOApplication& application;
};
