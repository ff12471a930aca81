#include "screens/drawings/DrawingScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/drawings/DrawingsScreen.h"

// Ties the Drawings view to what DrawingsScreen returns for the application.
void RegisterDrawingScreens(TScreenRegistry& screens, TKOApplication& application) {
    screens.Register(TViewEnum::Drawings, DrawingsScreen(application));
}
