/*
 * Holds one maker in a function-local static, built on first use, so registering works even from
 * another file's static initialiser and the latest registration wins.
 */
#include "screens/frames/AreaItemPhotos.h"

namespace {

TAreaItemPhotosMaker& AreaItemPhotosMaker() {
    static TAreaItemPhotosMaker maker;
    return maker;
}

}  // namespace

void RegisterAreaItemPhotosPopup(TAreaItemPhotosMaker maker) { AreaItemPhotosMaker() = std::move(maker); }

std::unique_ptr<TSubController> MakeAreaItemPhotosPopup(const TAreaItemPhotosRequest& request) {
    const TAreaItemPhotosMaker& maker = AreaItemPhotosMaker();
    return maker ? maker(request) : nullptr;
}
