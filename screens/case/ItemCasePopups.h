#pragma once
// The item list's pop-ups that the project overview opens (screens/case/CasePopups.h):
// the item info of an area item, the inspection state in its self-sustained mode, the
// material list and the assessment date. The pop-ups live with the item screens; this
// registers their makers, each wrapping one pop-up, filling its DTO from the request
// and passing its close on. RegisterCaseScreens calls it.

class TKOApplication;

void RegisterItemCasePopups(TKOApplication& application);
