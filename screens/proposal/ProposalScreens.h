#pragma once
// Registers the proposal screens with the program's screen registry: the proposal
// workspace (EditProposalNew), which runs the local report server through `servers`
// (the link must outlive the screens), and the two pop-overs on the proposal's and the
// measures' engine that a host presents: the control energy-reduction override
// (PopOverrideControlEnergyReduction) and the measure qualification details
// (PopMeasureInfo).

class TKOApplication;
class TReportServerLink;
class TScreenRegistry;

void RegisterProposalScreens(TScreenRegistry& screens, TKOApplication& application, TReportServerLink& servers);
