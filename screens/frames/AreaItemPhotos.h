#pragma once
// The area-item photos pop-up as the item list screens ask for it: the photos of an
// existing item (its hash) or of a recommendation (measure, transformation and area).
// The folder that builds the pop-up registers a maker; the item list makes the pop-up
// through it, fills nothing more, sets OnClose, presents it over its frame and frees
// it on a later turn after OnClose. Without a registered maker no pop-up is made and
// the row's photo control does nothing. Main thread only.

#include "screens/frames/SubController.h"

#include <QString>
#include <functional>
#include <memory>

struct TAreaItemPhotosRequest {
    QString hash;   // the item's AreaItemHashID
    QString title;  // shown as "Photos for <title>"
    bool isRecommendation = false;
    QString measureID;
    QString transforamtionID;  // spelled as the pop-up's DTO spells it
    QString areaCompareID;
};

using TAreaItemPhotosMaker = std::function<std::unique_ptr<TSubController>(const TAreaItemPhotosRequest& request)>;

// Registers the maker (an empty one removes it).
void RegisterAreaItemPhotosPopup(TAreaItemPhotosMaker maker);
// A new pop-up filled from the request, or null when nobody registered a maker.
std::unique_ptr<TSubController> MakeAreaItemPhotosPopup(const TAreaItemPhotosRequest& request);
