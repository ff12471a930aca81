#pragma once
// The folders of a run of a web view test program: its entry, WebEngineTestMain.cpp,
// makes them under the build tree and keeps them after the run (the web engine writes
// into them until it has shut down); the next run of the program removes them.

#include <QString>

namespace webviewtest {

// A new, empty folder of the run for one web view factory's profiles: the web engine
// writes into a profile's folder until it has shut down, and no two profiles share one.
QString NewProfileFolder();

}  // namespace webviewtest
