#pragma once
// The report server's host over the application object and the secret helpers now
// live with the proposal workspace, which runs the server (ReportServerLink.h).
#include "screens/proposal/ReportServerLink.h"
