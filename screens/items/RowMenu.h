#pragma once
// The "More..." menu of the item list's rows: a list of entries, titles and actions,
// shown one strip each at the bottom of the screen over the grey menu layer. Both tabs
// build their menus as TMoreMenuEntries and show them with
// TControllerListViewDisplay::ShowMoreMenu (RowMenu.cpp).

#include "platform/rtl/Object.h"

#include <QString>
#include <functional>
#include <vector>

// One entry of a row menu: a title strip (green, bold, no icon, no action) or an
// action with an icon glyph of the icon font.
struct TMoreMenuEntry {
    bool isTitle = false;
    QString icon;
    QString title;
    std::function<void(rtl::TObject*)> clickEvent;
};

// A menu, its entries in the order shown.
using TMoreMenuEntries = std::vector<TMoreMenuEntry>;
