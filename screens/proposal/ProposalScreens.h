#pragma once
// Registers the proposal screens with the program's screen registry: the proposal
// workspace (EditProposalNew), which runs the local report server through `servers`
// (the link must outlive the screens).

class TKOApplication;
class TReportServerLink;
class TScreenRegistry;

void RegisterProposalScreens(TScreenRegistry& screens, TKOApplication& application, TReportServerLink& servers);
