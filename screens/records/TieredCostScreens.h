#pragma once
// The tiered costs of a utility: the new tier (NewTieredCost) adds a tier to the
// application object's currentUtility and saves; the view and edit screen
// (ViewEditTieredCost) writes its fields back into currentTieredCost on every way out
// and leaves the saving to the screen that presented it. A text that is no number is
// stored as null; an empty name becomes "Unnamed Tiered Cost". Whoever presents them
// sets currentUtility or currentTieredCost first.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"

#include <memory>

class TContentHeader;
class TControllerPartToolHeader;
class TKelvaneButton;
class TKOApplication;
class TNavigationHeader;
class TNewTieredCost;
class TSidebar;
class TToolHeader;
class TViewEditTieredCost;
namespace ui {
class Edit;
class Label;
class Layout;
class Rectangle;
}  // namespace ui

class TControllerNewTieredCost : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kUnnamedTieredCost = "Unnamed Tiered Cost";

    TControllerNewTieredCost(TKOApplication& application, TNewTieredCost& view);
    ~TControllerNewTieredCost() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    bool CanLeaveView() override { return true; }

    void Create();

    std::unique_ptr<TControllerPartToolHeader> cpToolHeader;

private:
    TKOApplication& application;
    TNewTieredCost& view;
};

class TNewTieredCost : public TScreenFrame {
public:
    TNewTieredCost(ui::Component* owner, TKOApplication& application);
    ~TNewTieredCost() override;
    QString ClassName() const override { return QStringLiteral("TNewTieredCost"); }
    TViewControllerBaseImpl* Controller() override;

    TToolHeader* ToolHeader1 = nullptr;
    ui::Rectangle* rectPanel = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Edit* edtName = nullptr;
    ui::Label* Label5 = nullptr;
    ui::Edit* edtMaxUnits = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Edit* edtCostPerUnit = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnContinue = nullptr;
    ui::Label* lblBuildNumber = nullptr;

private:
    std::unique_ptr<TControllerNewTieredCost> controller;
};

class TControllerViewEditTieredCost : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";

    TControllerViewEditTieredCost(TKOApplication& application, TViewEditTieredCost& view);
    ~TControllerViewEditTieredCost() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    // Writes the fields back into the tier (nothing inherited runs).
    void BeforeLeaveView() override;
    // The tier's name, maximum units and cost per unit; the program's end saves them
    // too (a leave leaves the save to the screen below).
    bool StoreLeave(bool quitting) override;
    // Not while a number field holds a number written with a comma (refused by name).
    bool CanLeaveView() override;

    std::unique_ptr<TControllerPartToolHeader> cpToolHeader;

private:
    TKOApplication& application;
    TViewEditTieredCost& view;
};

class TViewEditTieredCost : public TScreenFrame {
public:
    TViewEditTieredCost(ui::Component* owner, TKOApplication& application);
    ~TViewEditTieredCost() override;
    QString ClassName() const override { return QStringLiteral("TViewEditTieredCost"); }
    TViewControllerBaseImpl* Controller() override;

    TToolHeader* ToolHeader1 = nullptr;
    TNavigationHeader* NavigationHeader1 = nullptr;
    TContentHeader* ContentHeader1 = nullptr;
    TSidebar* Sidebar1 = nullptr;
    ui::Layout* layFields = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Edit* edtName = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Edit* edtCostPerUnit = nullptr;
    ui::Label* Label5 = nullptr;
    ui::Edit* edtMaxUnits = nullptr;

private:
    std::unique_ptr<TControllerViewEditTieredCost> controller;
};

TScreenFactory NewTieredCostScreen(TKOApplication& application);
TScreenFactory ViewEditTieredCostScreen(TKOApplication& application);
