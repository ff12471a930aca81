// The hand-written part of the user profile scripts see as "User".

#include "engine/expression/UExpressionEngine.h"

#include "model/TAVOSettings.h"

// Copies a user record's name, address, contact and role data into the fields scripts read. The
// user name comes from the caller, the rest from the record; a null record returns first, so all
// earlier values stay, the user name included.
void TDataAccessorUser::Fill(const QString& settingsUserName, TKOUserData* userData) {
    if (!userData) return;
    FuserName = settingsUserName;
    FfullName = userData->FullName();
    Faddress = userData->address();
    Fzip = userData->zip();
    Femail = userData->email();
    Fphone1 = userData->phone1();
    Fphone2 = userData->phone2();
    Ffax = userData->fax();
    Forganization = userData->organization();
    Fcity = userData->city();
    Fstate = userData->state();
    Frole = userData->role();
    FappContainer = userData->appContainer();
    FExternalSystemUserID = userData->externalSystemUserID().ValueOrDefault();
}
