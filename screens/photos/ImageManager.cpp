/*
 * Both functions return a null shared_ptr; callers must test the result.
 */
#include "screens/photos/ImageManager.h"

std::shared_ptr<IKelvaneCameraService> TImageManagerFactory::GetPhotoManger() { return nullptr; }

std::shared_ptr<IKelvaneTakenImageService> TImageManagerFactory::GetPhotoLibraryManger() { return nullptr; }
