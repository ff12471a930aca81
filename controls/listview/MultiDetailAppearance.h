#pragma once
// The application's own row layouts, built on the presets with the objects of
// MultiDetailObjects.h:
// - "MultiDetailItem": a title, two detail lines ("det1", "det2"), up to four action
//   buttons and a check-box button over a row background; the general row of the
//   item, measure, note, to-do, utility, schedule and document lists; with two
//   edit-mode variants sharing its family ("MultiDetailItemDelete",
//   "MultiDetailItemShowCheck");
// - "HomeListItem": the project list row: title, two detail lines, a bottom line,
//   tags and three action buttons over a background;
// - "UpdateItemCountListItem": a count text and five small buttons for item counts;
// - "AssignToAreaItem": a check-box button, one small button and a title.
//
// Row protocol: a screen sets a row's Text and puts the other texts ("det1", "det2",
// "TextBottom", "itemcount"), the tag list ("TagObject"), one action-button instance
// data per button name and the background data ("Background") into the row's data;
// a click reaches the list view's OnButtonClick with the row and the button, whose
// Name is the key of its data.
//
// RegisterApplicationAppearances puts the six layouts into the registry (the registry
// does it once, after the presets).

#include "controls/listview/MultiDetailObjects.h"
#include "controls/listview/Presets.h"

namespace listview {

// The names of the rows' objects, which are also the keys of their data.
struct TKOMultiDetailAppearanceNames {
    static inline const QString Background = QStringLiteral("Background");
    static inline const QString Detail1 = QStringLiteral("det1");
    static inline const QString Detail2 = QStringLiteral("det2");
    static inline const QString TextBottom = QStringLiteral("TextBottom");
    static inline const QString Tag = QStringLiteral("TagObject");
    static inline const QString ButtonLeft = QStringLiteral("ButtonLeft");
    static inline const QString ButtonRight = QStringLiteral("ButtonRight");
    static inline const QString ButtonMiddleRight = QStringLiteral("ButtonMiddleRight");
    static inline const QString ButtonMiddleLeft = QStringLiteral("ButtonMiddleLeft");
    static inline const QString Checkbox = QStringLiteral("Checkbox");
};
struct TKOUpdateItemCountAppearanceNames {
    static inline const QString ItemCount = QStringLiteral("itemcount");
    static inline const QString ButtonMultiplicity = QStringLiteral("ButtonMultiplicity");
};
struct TKOAssignToAreaAppearanceNames {
    static inline const QString ButtonMultiplicity = QStringLiteral("ButtonMultiplicity");
    static inline const QString Checkbox = QStringLiteral("Checkbox");
};

// What the four layouts share: the row last offered to the data hook (values stay
// unhandled, so each object's SetData takes them) and the way an added object
// appearance is set up.
class TKOApplicationRowObjects : public TKOPresetItemObjects {
public:
    static constexpr int DefaultRowHeight = 60;
    int GetDefaultHeight() const override { return DefaultRowHeight; }
    void HandleItemData(TKOListViewItem* item, const QString& name, const meta::TValue& value, bool& handled) override;
    // The row last offered to the data hook (not owned).
    TKOListViewItem* ListViewItem() const { return m_listViewItem; }

protected:
    // Names the appearance, copies the default values of `from` (when given) into its
    // own and declares its data member; the caller then changes the defaults and calls
    // Finish.
    void Begin(TKOCustomTextObjectAppearance& appearance, const QString& name, const TKOCustomTextObjectAppearance* from,
               const QString& member = QString());
    // Restores the defaults into the live values and reports the appearance's changes
    // to these appearance objects.
    void Finish(TKOCustomTextObjectAppearance& appearance);
    // An action button's click reaches the list view's OnButtonClick.
    void Finish(TKOActionButtonObjectAppearance& appearance);
    // The list's width less the item spaces, and their bottom less their top; false
    // without a list view.
    bool RowSpace(float& width, float& height) const;
    // Internal place offset of an object appearance.
    static void Offset(TKOCommonObjectAppearance& appearance, float x, float y);
    // The background across the row.
    void PlaceBackground(TKOBackgroundObjectAppearance& background, float width, float height);

private:
    TKOListViewItem* m_listViewItem = nullptr;
};

class TKOMultiDetailItemAppearance : public TKOApplicationRowObjects {
public:
    TKOMultiDetailItemAppearance();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    // The variants share the family: rows switching between them keep their objects.
    TItemAppearanceObjectsClass GetGroupClass() const override { return StaticClass(); }
    void UpdateSizes() override;

    TKOTextObjectAppearance MultiDetail1;
    TKOTextObjectAppearance MultiDetail2;
    // Configured, but rows get no tag object (it is not among the row's objects).
    TKOTagObjectAppearance Tag;
    TKOActionButtonObjectAppearance ActionButtonLeft;
    TKOActionButtonObjectAppearance ActionButtonRight;
    TKOActionButtonObjectAppearance ActionButtonMiddleRight;
    TKOActionButtonObjectAppearance ActionButtonMiddleLeft;
    TKOActionButtonObjectAppearance Checkbox;
    TKOBackgroundObjectAppearance Background;
};

class TKOMultiDetailDeleteAppearance : public TKOMultiDetailItemAppearance {
public:
    TKOMultiDetailDeleteAppearance();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
};

class TMultiDetailShowCheckAppearance : public TKOMultiDetailItemAppearance {
public:
    TMultiDetailShowCheckAppearance();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
};

class TKOHomeListItemAppearance : public TKOApplicationRowObjects {
public:
    TKOHomeListItemAppearance();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    TItemAppearanceObjectsClass GetGroupClass() const override { return StaticClass(); }
    void UpdateSizes() override;

    TKOTextObjectAppearance MultiDetail1;
    TKOTextObjectAppearance MultiDetail2;
    TKOTagObjectAppearance Tag;
    TKOActionButtonObjectAppearance ActionButtonRight;
    TKOActionButtonObjectAppearance ActionButtonMiddleRight;
    TKOBackgroundObjectAppearance Background;
    TKOTextObjectAppearance TextBottom;
    TKOActionButtonObjectAppearance ActionButtonMiddleLeft;
};

class TKOUpdateItemCountAppearance : public TKOApplicationRowObjects {
public:
    TKOUpdateItemCountAppearance();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    TItemAppearanceObjectsClass GetGroupClass() const override { return StaticClass(); }
    void UpdateSizes() override;

    TKOTextObjectAppearance ItemCount;
    TKOActionButtonObjectAppearance ActionButtonMultiplicity;
    TKOActionButtonObjectAppearance ActionButtonLeft;
    TKOActionButtonObjectAppearance ActionButtonMiddleLeft;
    TKOActionButtonObjectAppearance ActionButtonMiddleRight;
    TKOActionButtonObjectAppearance ActionButtonRight;
    TKOBackgroundObjectAppearance Background;
};

class TKOAssignToAreaAppearance : public TKOApplicationRowObjects {
public:
    TKOAssignToAreaAppearance();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    TItemAppearanceObjectsClass GetGroupClass() const override { return StaticClass(); }
    void UpdateSizes() override;

    TKOActionButtonObjectAppearance ActionButtonMultiplicity;
    TKOBackgroundObjectAppearance Background;
    TKOActionButtonObjectAppearance Checkbox;
};

namespace registry {
// Registers the six layouts (unit name "MultiDetailAppearanceU").
void RegisterApplicationAppearances();
}  // namespace registry

}  // namespace listview
