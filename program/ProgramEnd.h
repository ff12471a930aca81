#pragma once
// The end of the program that its entry makes and the tests of the program's end make
// as well: a synchronisation still running abandoned, and the end on a lost display.

class TViewMain;

// A synchronisation still running stops as a cancel stops it, its request in flight
// abandoned (no wait for the server): returns once no job runs.
void AbandonTheSynchronisation();

// The connection to the X display broke: Qt ends the process right after saying so,
// so nothing after the event loop runs. The screen in front of `form` stores what a
// close would store (nothing is drawn or asked: there is no display), and the
// synchronisation is abandoned. Logs "The connection to the display is lost: the
// program ends" first.
void StoreOnLostDisplay(TViewMain& form);
