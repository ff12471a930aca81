/*
 * Fills one screen registry by handing it to each screen folder's register function in turn, then
 * returns it by value.
 */
#include "program/ProgramScreens.h"

#include "screens/account/AccountScreens.h"
#include "screens/case/CaseScreens.h"
#include "screens/documents/DocumentScreens.h"
#include "screens/drawings/DrawingScreens.h"
#include "screens/items/ItemScreens.h"
#include "screens/photos/PhotoScreens.h"
#include "screens/proposal/ProposalScreens.h"
#include "screens/records/RecordScreens.h"

// Both arguments belong to the caller: main declares them before the registry and the form, so
// they are destroyed after both.
TScreenRegistry ProgramScreens(TKOApplication& application, TReportServerLink& reportServers) {
    TScreenRegistry screens;
    RegisterCaseScreens(screens, application);
    RegisterProposalScreens(screens, application, reportServers);
    RegisterAccountScreens(screens, application);
    RegisterItemScreens(screens, application);
    RegisterDocumentScreens(screens, application);
    RegisterRecordScreens(screens, application);
    RegisterDrawingScreens(screens, application);
    RegisterPhotoScreens(screens, application);
    return screens;
}
