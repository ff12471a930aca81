#pragma once
// The product logo of the splash and the placeholder screen, drawn in code: a green
// disc with a white leaf over the product name.

#include "platform/ui/Bitmap.h"

// The logo in a square of `points` logical points, at `scale` pixels per point.
ui::Bitmap DrawProductLogo(float points, float scale = 2);
