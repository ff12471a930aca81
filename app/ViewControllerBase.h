#pragma once
// The two controller bases of the shell.
//
// TViewControllerBaseImpl: the base of every screen controller the presentation
// controller switches between: the lifecycle hooks with do-nothing defaults. A screen
// overrides what it needs; one that overrides nothing can be entered, left and
// returned to modally, and never blocks navigation.
//
// TViewControllerBase: the base of the controllers that show one business object on a
// generated detail form, embedded by the screens and pop-ups that edit an entity
// (TDefaultViewController). Every operation is abstract: a descendant that leaves one
// out cannot be built.

#include "platform/rtl/Object.h"

#include <QString>
#include <functional>

class TBOBaseObject;
class TransformationV1;
namespace ui {
class ComboBox;
class Control;
}  // namespace ui

class TViewControllerBaseImpl : public rtl::TObject {
public:
    // Once per controller at start-up.
    virtual void PrepareView() {}
    virtual void BeforeEnterView() {}
    virtual void AfterEnterView() {}
    virtual void BeforeLeaveView() {}
    virtual void AfterLeaveView() {}
    // False keeps the screen in front.
    virtual bool CanLeaveView() { return true; }
    // False keeps the going back from happening.
    virtual bool CanGoBackView() { return true; }
    // What leaving this screen stores: every write its leave makes (CanLeaveView,
    // CanGoBackView, BeforeLeaveView, AfterLeaveView), with the leave's save. The leave
    // hooks call it where they store, and the program's end calls it (StoreOnQuit) with
    // `quitting`: then it starts no job, enters no other screen, asks no question (the
    // dialogs are quiet: what only an answer would do is not done), and a value the
    // leave would refuse keeps what was stored while the rest is stored. False: the
    // leave is refused (a value it does not take). Nothing by default.
    virtual bool StoreLeave(bool quitting) {
        (void)quitting;
        return true;
    }
    // The program ends with this screen in front (its window closed, a quit from the
    // system), its open pop-ups already cancelled as their Cancel does and the dialogs
    // quiet: the screen stores what its leave stores.
    void StoreOnQuit() { StoreLeave(true); }
    // Called in place of the enter hooks when a modal screen returns here, with what
    // that screen hands back (untyped, as the caller and this screen agree).
    virtual void BackFromModalView(void* data) { (void)data; }
};

class TViewControllerBase : public rtl::TObject {
public:
    // The object to show, with the recommendation context of the form: whether it is a
    // recommended item of a measure, the existing item it replaces, the measure's
    // transformation and the measure's id (none, null, null, empty for a plain object).
    virtual void SetBusinessObject(rtl::TObject* bo, bool isForRecommendedItem, TBOBaseObject* existingItem,
                                   const TransformationV1* transformation, const QString& measureID) = 0;
    // Generates the form into `parent`; the optional drop-down lists its groups.
    virtual void CreateView(ui::Control* parent, ui::ComboBox* inventoryComboBox, bool forceExpanded,
                            bool addExtraHeight) = 0;
    // Shows the object's current values without rebuilding the form.
    virtual void UpdateView(ui::Control* parent) = 0;
    // Takes the form down.
    virtual void FreeView() = 0;
    // Whether the user changed a value since the flag was last cleared.
    virtual bool IsBOChanged() = 0;
    virtual void ClearBOChanged() = 0;
    virtual void UpdateGroupStatus() = 0;

    // Raised with the object as sender when the user changed a value on the form.
    std::function<void(rtl::TObject* sender)> OnBOChanged;
};
