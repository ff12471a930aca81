#pragma once
// The standard looks of the screens' lists, kept in one place: a set-up configures a
// list view once, right after the screen creates it (row layout, heights, fonts and
// colours of the texts, the tag chips, which action buttons show and how), and keeps
// no reference to it; the screen may free it at once. HasCheckedListItem tells
// whether a row's check-box button shows the ticked glyph.

#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"

namespace listview {

enum class TGenericListViewSetupButton { Checkbox, ActionButtonLeft, ActionButtonMiddleLeft, ActionButtonMiddleRight, ActionButtonRight };
using TGenericListViewSetupButtons = TSet<TGenericListViewSetupButton>;

class TGenericListViewSetup {
public:
    // Multi-detail rows 90 high with the buttons of `displayedButtons` (the others
    // hidden); the middle-left button shows a glyph or a text, the check box a text or
    // a glyph.
    TGenericListViewSetup(TKOListView* listview, TAlphaColor tagLineColor, TAlphaColor tagLineColorSelected,
                          TGenericListViewSetupButtons displayedButtons, bool middleLeftIsGlyph, bool checkboxIsText);
    virtual ~TGenericListViewSetup() = default;

    TAlphaColor tagLineColor = 0;
    TAlphaColor tagLineColorSelected = 0;

    // The row object styles; each starts from the appearance's defaults.
    static void StyleTitle(TKOTextObjectAppearance& text);
    static void StyleDetail(TKOTextObjectAppearance& detail);
    static void StyleImage(TKOImageObjectAppearance& image);
    void StyleTag(TKOTagObjectAppearance& tag) const;
    static void StyleActionButton(TKOActionButtonObjectAppearance& button);

protected:
    TGenericListViewSetup(TAlphaColor tagLineColor, TAlphaColor tagLineColorSelected)
        : tagLineColor(tagLineColor), tagLineColorSelected(tagLineColorSelected) {}

private:
    void StyleRows(TKOMultiDetailItemAppearance& rows, TGenericListViewSetupButtons displayedButtons, bool middleLeftIsGlyph,
                   bool checkboxIsText);
};

// The project list of the home screen: home rows 120 high.
class THomeListViewSetup : public TGenericListViewSetup {
public:
    THomeListViewSetup(TKOListView* listview, TAlphaColor tagLineColor, TAlphaColor tagLineColorSelected);

private:
    void StyleRows(TKOHomeListItemAppearance& rows);
};

// A row's "Checkbox" button shows the ticked glyph "U".
bool HasCheckedListItem(TKOCustomListView& listview);

}  // namespace listview
