#pragma once
// The pop-up pattern of the item list screens and the case screens. A pop-up (a
// "sub-controller", TSubController plus the pop-up's name) lays a half-transparent
// grey overlay (0x80808080) over a host control, shows its frame centred on it at a
// fraction of the host's width and height, lets the user look, choose or edit, writes
// its result (into the current file or only into its own DTO) and reports back through
// OnClose.
//
// The life of a pop-up, always in this order:
//   1. the opener creates it; the pop-up makes its DTO and whatever helpers it needs;
//   2. the opener fills the DTO's input fields and sets OnClose;
//   3. Present(host) builds the overlay on the host and the frame on the overlay, and
//      fills the frame (once per instance);
//   4. the user works; Done or Cancel writes (or not) and calls OnClose with the pop-up
//      as sender, the last thing the pop-up does;
//   5. the OnClose handler reads the DTO's results and releases the pop-up. It must
//      not free it in place (the pop-up's own button event is still being dispatched):
//      ReleaseLater frees it on a later turn of the main loop, or a screen defers the
//      release in its own way (the item list screen's 100 ms deferred release).
// A pop-up never removes or frees itself: until its owner frees it, the overlay stays
// on the host, covering it (also without OnClose: the pop-up stays visible).
//
// A fill that fails (a stored text that does not read, for example) leaves nothing on
// the host: Present takes the overlay and the half-filled frame away again, logs the
// error and shows it, and calls OnClose, as Cancel does, so that the owner releases
// the pop-up and the screen answers as before; nothing was written. A pop-up that
// takes itself off the host when its fill fails leaves the report to its opener:
// Present then raises the fill's error.
//
// Geometry: the overlay is aligned Contents (it covers the whole host, above the
// host's own children, and follows later resizes of the host); the frame is aligned
// Center, its width and height the size factor times the host's at Present (0.9 for
// most pop-ups, 0.8 for the proposal cost, incentive and filter pop-ups, 0.5 for the
// assessment date), or higher when what it holds needs more (a short window: the
// screen below then scrolls, ui::GrowToNeededHeight); it keeps that size when the host
// is resized and stays centred.
// The frame's root is a filled rectangle (0xFFEEEEEE) that takes taps, so a tap on the
// frame never reaches the overlay.
//
// The overlay's tap is wired per pop-up (TOverlayTap): to the pop-up's Cancel, to its
// Done, to a handler that only calls OnClose, or not at all.
//
// Freeing a pop-up detaches its overlay from the host and frees it with the frame. A
// host freed first takes the overlay with it; the pop-up then frees nothing more.
// Main thread only.

#include "platform/rtl/Object.h"
#include "platform/ui/Shapes.h"

#include <functional>
#include <initializer_list>
#include <memory>

// The root of a pop-up's frame: a rectangle filled 0xFFEEEEEE without stroke, taking
// taps. A pop-up's frame class (TSubView...) derives from it and builds its named
// controls in its constructor.
class TSubViewFrame : public ui::Rectangle {
public:
    static constexpr ui::TAlphaColor kFillColor = 0xFFEEEEEE;

    explicit TSubViewFrame(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrame"); }
};

class TSubController : public rtl::TObject {
public:
    using TNotifyEvent = std::function<void(rtl::TObject* sender)>;

    static constexpr ui::TAlphaColor kOverlayColor = 0x80808080;
    static constexpr double kSizeFactor = 0.9;

    // What a tap on the grey overlay does.
    enum class TOverlayTap {
        NotWired,   // nothing
        Cancel,     // the pop-up's Cancel
        Done,       // the pop-up's Done
        CloseOnly,  // only OnClose (nothing is written)
    };

    // Frees the overlay (detached from the host first) and with it the frame.
    ~TSubController() override;
    TSubController(const TSubController&) = delete;
    TSubController& operator=(const TSubController&) = delete;

    // The handler called with the pop-up as sender when it closes.
    const TNotifyEvent& OnClose() const { return FOnClose; }
    void SetOnClose(TNotifyEvent handler) { FOnClose = std::move(handler); }

    // Builds the overlay over `host` and the frame on it, then fills the frame. Raises
    // rtl::EInvalidOp for a second call or without host. A fill that fails is undone,
    // reported and closed (above); nothing may follow this call in the opener but
    // what a closed pop-up allows.
    void Present(ui::Control* host);

    // The overlay and the frame while presented (null before Present, or after the
    // host took them away).
    ui::Rectangle* Background() const { return background; }
    TSubViewFrame* View() const { return view; }
    bool IsPresented() const { return background != nullptr; }
    double SizeFactor() const { return FSizeFactor; }
    TOverlayTap OverlayTap() const { return FOverlayTap; }

    // Done and Cancel of the pop-up (the frame's buttons, and the overlay where it is
    // wired to them). The defaults: Done only closes; Cancel disables the overlay and
    // closes. A pop-up overrides them to check, write and set its DTO, and ends them
    // with Close().
    virtual void Done();
    virtual void Cancel();

protected:
    TSubController(double sizeFactor, TOverlayTap overlayTap);

    // Makes the pop-up's frame, owned by `owner` (the overlay); Present places it.
    virtual TSubViewFrame* CreateView(ui::Component* owner) = 0;
    // Fills the frame from the DTO and the current file and wires its buttons.
    virtual void FillView() {}

    // Disables the overlay and the given controls (a Done button), so that a second
    // tap while the first is handled does nothing.
    void DisableForClosing(std::initializer_list<ui::Control*> controls = {});
    // Calls OnClose with the pop-up as sender when assigned. The pop-up may be freed
    // by then (a handler that does not defer): nothing may follow this call.
    void Close();

    ui::Rectangle* background = nullptr;
    TSubViewFrame* view = nullptr;

private:
    class TOverlay;
    friend class TOverlay;
    void OverlayDestroyed();
    // Takes the overlay, and the frame with it, off the host and frees them.
    void RemoveOverlay();

    TNotifyEvent FOnClose;
    double FSizeFactor;
    TOverlayTap FOverlayTap;
};

// Frees the pop-up on a later turn of the main loop (the main thread's queue), so an
// OnClose handler may release the pop-up that called it. Nothing for null.
void ReleaseLater(std::unique_ptr<TSubController> popup);

