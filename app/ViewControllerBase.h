#pragma once
// The base of every screen controller the presentation controller switches between:
// the lifecycle hooks with do-nothing defaults. A screen overrides what it needs; one
// that overrides nothing can be entered, left and returned to modally, and never
// blocks navigation.

#include "platform/rtl/Object.h"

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
    // Called in place of the enter hooks when a modal screen returns here, with what
    // that screen hands back (untyped, as the caller and this screen agree).
    virtual void BackFromModalView(void* data) { (void)data; }
};
