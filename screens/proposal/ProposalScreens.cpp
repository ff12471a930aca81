/*
 * Hands the registry one factory per view: the workspace's comes from ProposalViewNewScreen, which
 * also takes the report server link, and the two pop-overs' come from FrameFactory, which gets the
 * application alone.
 */
#include "screens/proposal/ProposalScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/proposal/ControlEnergyOverridePopOver.h"
#include "screens/proposal/MeasureQualificationPopOver.h"
#include "screens/proposal/ProposalViewNew.h"

void RegisterProposalScreens(TScreenRegistry& screens, TKOApplication& application, TReportServerLink& servers) {
    screens.Register(TViewEnum::EditProposalNew, ProposalViewNewScreen(application, servers));
    screens.Register(TViewEnum::PopOverrideControlEnergyReduction,
                     FrameFactory<TPopOverrideControlEnergyReduction>(application));
    screens.Register(TViewEnum::PopMeasureInfo, FrameFactory<TPopMeasureInfo>(application));
}
