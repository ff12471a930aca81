#pragma once
// The item list's pop-ups that the project overview opens (screens/case/CasePopups.h):
// the inspection state in its self-sustained mode, the material list and the
// assessment date. The pop-ups live with the item screens; this registers their
// makers, each wrapping one pop-up, filling its DTO from the request and passing its
// close on. RegisterCaseScreens calls it.

void RegisterItemCasePopups();
