// The pop-up pattern with a small pop-up of the tests' own (a title, Done and Cancel,
// a DTO with its input, result and doChange), on a host rectangle of a form in a
// window, driven by taps: the overlay and the frame's place and size, resizing the
// host, what taps on the frame and on the overlay do for each wiring, Done tapped
// twice, a pop-up without OnClose, the release from inside OnClose, a host freed
// before its pop-up, and a fill that fails.

#include "screens/frames/SubController.h"

#include "app/StyledButtons.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Shapes.h"
#include "screens/frames/FrameParts.h"
#include "tests/screens/frames/support/FrameFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QColor>
#include <QMouseEvent>
#include <QWidget>

namespace {

class TSubViewFrmProbe : public TSubViewFrame {
public:
    explicit TSubViewFrmProbe(ui::Component* owner) : TSubViewFrame(owner) {
        SetPadding(ui::Bounds(20, 20, 20, 20));
        lblTitle = new ui::Text(this);
        lblTitle->SetName(QStringLiteral("lblTitle"));
        lblTitle->SetAlign(ui::AlignLayout::Top);
        lblTitle->SetHeight(40);
        lblTitle->SetFontSize(20);
        lblTitle->SetParent(this);
        auto* buttons = new ui::Layout(this);
        buttons->SetAlign(ui::AlignLayout::Bottom);
        buttons->SetHeight(40);
        buttons->SetParent(this);
        btnDone = frames::AddButton(this, buttons, QStringLiteral("btnDone"), ui::AlignLayout::Right,
                                    QStringLiteral("Done"), 16);
        btnDone->SetBounds(1000, 0, 80, 40);
        btnCancel = frames::AddButton(this, buttons, QStringLiteral("btnCancel"), ui::AlignLayout::Right,
                                      QStringLiteral("Cancel"), 16);
        btnCancel->SetBounds(0, 0, 80, 40);
    }

    ui::Text* lblTitle = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
};

class TSubControllerProbeDTO {
public:
    QString input;
    bool doChange = true;
    QString result;
};

class TSubControllerProbe : public TSubController {
public:
    TSubControllerProbe(double sizeFactor, TOverlayTap tap)
        : TSubController(sizeFactor, tap), dto(std::make_unique<TSubControllerProbeDTO>()) {}

    // Done disables itself and the overlay, writes, then closes.
    void Done() override {
        DisableForClosing({Frame()->btnDone});
        ++writes;
        dto->result = QStringLiteral("written: ") + dto->input;
        Close();
    }
    void Cancel() override {
        dto->doChange = false;
        TSubController::Cancel();
    }
    TSubViewFrmProbe* Frame() const { return static_cast<TSubViewFrmProbe*>(view); }

    int writes = 0;
    std::unique_ptr<TSubControllerProbeDTO> dto;
    // How the fill fails: not at all, half-way with the frame left to Present, or
    // half-way after taking the overlay off the host itself.
    enum class TFillFailure { None, Raises, RemovesItselfAndRaises };
    TFillFailure fillFailure = TFillFailure::None;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override { return new TSubViewFrmProbe(owner); }
    void FillView() override {
        Frame()->lblTitle->SetText(dto->input);
        if (fillFailure == TFillFailure::RemovesItselfAndRaises) {
            ui::Rectangle* overlay = background;
            overlay->SetParent(nullptr);
            delete overlay;
        }
        if (fillFailure != TFillFailure::None) throw rtl::Exception(QStringLiteral("The stored history does not read"));
        Frame()->btnDone->OnClick = [this](rtl::TObject*) { Done(); };
        Frame()->btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    }
};

using OverlayTap = TSubController::TOverlayTap;

class SubControllerTest : public framestest::FrameFixture {
protected:
    SubControllerTest() {
        hostRect = new ui::Rectangle(&form);
        hostRect->SetName(QStringLiteral("host"));
        hostRect->SetBounds(50, 40, 600, 800);
        hostRect->SetFillColor(0xFFFFFFFF);
        hostRect->SetParent(&form);
        // A control of the host's own, under the overlay.
        hostButton = frames::AddButton(&form, hostRect, QStringLiteral("hostButton"), ui::AlignLayout::None,
                                       QStringLiteral("Host"), 14);
        hostButton->SetBounds(10, 10, 80, 30);
        hostButton->OnClick = [this](rtl::TObject*) { ++hostTaps; };
        Show(768, 1024);
    }

    std::unique_ptr<TSubControllerProbe> Open(double factor, OverlayTap tap, bool withOnClose = true) {
        auto popup = std::make_unique<TSubControllerProbe>(factor, tap);
        popup->dto->input = QStringLiteral("Probe");
        if (withOnClose) popup->SetOnClose([this](rtl::TObject* sender) { closedBy.push_back(sender); });
        popup->Present(hostRect);
        return popup;
    }
    // A point of the overlay outside the frame (its bottom left corner).
    static QPointF OverlayPoint(const TSubController& popup) {
        const ui::RectF overlay = popup.Background()->AbsoluteRect();
        return QPointF(overlay.left + 5, overlay.bottom - 5);
    }
    void TapOverlay(const TSubController& popup) { TapPoint(OverlayPoint(popup)); }
    // A press and a release at a point of the window.
    void TapPoint(QPointF at) {
        QWidget* widget = host->Widget();
        QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(widget, &down);
        QApplication::sendEvent(widget, &up);
    }
    static bool DrainQueue() {
        return testsupport::PumpUntil([] { return rtl::MainThread::PendingCount() == 0; });
    }

    ui::Rectangle* hostRect = nullptr;
    TKelvaneButton* hostButton = nullptr;
    int hostTaps = 0;
    std::vector<rtl::TObject*> closedBy;
};

}  // namespace

TEST_F(SubControllerTest, OverlayCoversTheHostAndTheFrameSitsCentredAtItsSizeFactor) {
    const struct {
        const char* name;
        double factor;
        float width;
        float height;
    } cases[] = {{"most pop-ups", 0.9, 540, 720}, {"the assessment date", 0.5, 300, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hostRect->SetSize(600, 800);
        std::unique_ptr<TSubControllerProbe> popup = Open(c.factor, OverlayTap::NotWired);
        ui::Rectangle* overlay = popup->Background();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->Parent(), hostRect);
        EXPECT_EQ(overlay->Owner(), nullptr);
        EXPECT_EQ(overlay->Align(), ui::AlignLayout::Contents);
        EXPECT_EQ(overlay->Fill().color, 0x80808080u);
        EXPECT_EQ(overlay->AbsoluteRect(), hostRect->AbsoluteRect());
        // Above the hostRect's own controls.
        EXPECT_EQ(hostRect->Controls().back(), overlay);
        TSubViewFrame* frame = popup->View();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Owner(), overlay);
        EXPECT_EQ(frame->Fill().color, TSubViewFrame::kFillColor);
        EXPECT_FLOAT_EQ(frame->Width(), c.width);
        EXPECT_FLOAT_EQ(frame->Height(), c.height);
        const ui::RectF h = hostRect->AbsoluteRect();
        const ui::RectF f = frame->AbsoluteRect();
        EXPECT_FLOAT_EQ((f.left + f.right) / 2, (h.left + h.right) / 2);
        EXPECT_FLOAT_EQ((f.top + f.bottom) / 2, (h.top + h.bottom) / 2);

        // The hostRect grows: the overlay follows it, the frame keeps its size and its centre.
        hostRect->SetSize(700, 900);
        EXPECT_EQ(popup->Background()->AbsoluteRect(), hostRect->AbsoluteRect());
        EXPECT_FLOAT_EQ(frame->Width(), c.width);
        EXPECT_FLOAT_EQ(frame->Height(), c.height);
        const ui::RectF h2 = hostRect->AbsoluteRect();
        const ui::RectF f2 = frame->AbsoluteRect();
        EXPECT_FLOAT_EQ((f2.left + f2.right) / 2, (h2.left + h2.right) / 2);
        EXPECT_FLOAT_EQ((f2.top + f2.bottom) / 2, (h2.top + h2.bottom) / 2);
        if (c.factor == 0.5) {
            const QImage image = Screenshots(QStringLiteral("subcontroller_popup"));
            // The overlay: half-transparent grey over the white hostRect.
            const QColor grey = image.pixelColor(int(h2.left) + 3, int(h2.bottom) - 3);
            EXPECT_NEAR(grey.red(), 0xC0, 2);
            EXPECT_NEAR(grey.green(), 0xC0, 2);
            // The frame's own grey.
            const QColor inside = image.pixelColor(int(f2.left) + 5, int((f2.top + f2.bottom) / 2));
            EXPECT_NEAR(inside.red(), 0xEE, 2);
        }
    }
}

TEST_F(SubControllerTest, TapsOnTheFrameNeverCloseAndTheOverlayDoesWhatItsWiringSays) {
    const struct {
        const char* name;
        OverlayTap tap;
        int closes;
        int writes;
        bool doChange;
    } cases[] = {
        {"not wired", OverlayTap::NotWired, 0, 0, true},
        {"Cancel", OverlayTap::Cancel, 1, 0, false},
        {"same as Done", OverlayTap::Done, 1, 1, true},
        {"only closes", OverlayTap::CloseOnly, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closedBy.clear();
        hostTaps = 0;
        std::unique_ptr<TSubControllerProbe> popup = Open(0.9, c.tap);
        // The frame's background, away from its buttons.
        Tap(popup->Frame()->lblTitle);
        const ui::RectF frame = popup->View()->AbsoluteRect();
        TapPoint(QPointF((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
        EXPECT_TRUE(closedBy.empty());
        EXPECT_EQ(popup->writes, 0);

        TapOverlay(*popup);
        EXPECT_EQ(int(closedBy.size()), c.closes);
        if (c.closes) {
            EXPECT_EQ(closedBy.front(), popup.get());
        }
        EXPECT_EQ(popup->writes, c.writes);
        EXPECT_EQ(popup->dto->doChange, c.doChange);
        // The overlay kept the tap from the hostRect's own button.
        EXPECT_EQ(hostTaps, 0);
        // Nothing removes the pop-up but its owner.
        EXPECT_EQ(popup->Background()->Parent(), hostRect);
        EXPECT_TRUE(popup->Background()->Visible());
    }
}

TEST_F(SubControllerTest, DoneWritesOnceAndASecondTapDoesNothing) {
    std::unique_ptr<TSubControllerProbe> popup = Open(0.9, OverlayTap::Done);
    TKelvaneButton* done = popup->Frame()->btnDone;
    Tap(done);
    EXPECT_EQ(popup->writes, 1);
    EXPECT_EQ(popup->dto->result, QStringLiteral("written: Probe"));
    EXPECT_FALSE(done->Enabled());
    EXPECT_FALSE(popup->Background()->Enabled());
    Tap(done);
    TapOverlay(*popup);
    EXPECT_EQ(popup->writes, 1);
    EXPECT_EQ(closedBy.size(), 1u);
}

TEST_F(SubControllerTest, WithoutOnCloseDoneWritesAndThePopupStaysVisible) {
    std::unique_ptr<TSubControllerProbe> popup = Open(0.9, OverlayTap::NotWired, false);
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(popup->writes, 1);
    ASSERT_NE(popup->Background(), nullptr);
    EXPECT_EQ(popup->Background()->Parent(), hostRect);
    EXPECT_TRUE(popup->Background()->ParentedVisible());
    EXPECT_TRUE(popup->View()->ParentedVisible());
}

TEST_F(SubControllerTest, AReleaseFromInsideOnCloseFreesThePopupOnALaterTurn) {
    // The opener reads the results in OnClose, then lets the pop-up go while the pop-up's
    // own tap is still being dispatched; the overlay stays until the release runs.
    for (const OverlayTap tap : {OverlayTap::Cancel, OverlayTap::Done}) {
        SCOPED_TRACE(tap == OverlayTap::Cancel ? "the overlay cancels" : "Done");
        std::unique_ptr<TSubControllerProbe> popup = Open(0.9, tap, false);
        QString result;
        int stillOnHost = -1;
        popup->SetOnClose([&](rtl::TObject* sender) {
            result = static_cast<TSubControllerProbe*>(sender)->dto->result;
            ReleaseLater(std::move(popup));
            stillOnHost = hostRect->ChildrenCount();
        });
        ASSERT_EQ(hostRect->ChildrenCount(), 2);  // the host's button and the overlay
        if (tap == OverlayTap::Cancel) TapOverlay(*popup);
        else Tap(popup->Frame()->btnDone);
        EXPECT_EQ(result, tap == OverlayTap::Cancel ? QString() : QStringLiteral("written: Probe"));
        EXPECT_EQ(popup, nullptr);
        EXPECT_EQ(stillOnHost, 2);
        EXPECT_EQ(hostRect->ChildrenCount(), 2);
        EXPECT_TRUE(DrainQueue());
        EXPECT_EQ(hostRect->ChildrenCount(), 1);
    }
}

TEST_F(SubControllerTest, PresentedOnceAndAHostFreedFirstTakesTheOverlayAlong) {
    std::unique_ptr<TSubControllerProbe> popup = Open(0.9, OverlayTap::NotWired);
    EXPECT_THROW(popup->Present(hostRect), rtl::EInvalidOp);
    TSubControllerProbe unpresented(0.9, OverlayTap::NotWired);
    EXPECT_THROW(unpresented.Present(nullptr), rtl::EInvalidOp);

    delete hostRect;
    hostRect = nullptr;
    EXPECT_EQ(popup->Background(), nullptr);
    EXPECT_EQ(popup->View(), nullptr);
    popup.reset();  // frees nothing twice
}

TEST_F(SubControllerTest, AFillThatFailsLeavesNothingOnTheHostShowsTheErrorAndCloses) {
    // The host's button opens a pop-up whose fill fails half-way, as a tap would.
    std::unique_ptr<TSubControllerProbe> popup;
    hostButton->OnClick = [&](rtl::TObject*) {
        ++hostTaps;
        popup = std::make_unique<TSubControllerProbe>(0.9, OverlayTap::NotWired);
        popup->fillFailure = TSubControllerProbe::TFillFailure::Raises;
        popup->SetOnClose([this](rtl::TObject* sender) { closedBy.push_back(sender); });
        popup->Present(hostRect);
    };
    Tap(hostButton);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsPresented());
    EXPECT_EQ(popup->View(), nullptr);
    EXPECT_EQ(hostRect->ChildrenCount(), 1);  // the host's button alone
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].text, QStringLiteral("The stored history does not read"));
    EXPECT_EQ(dialogs.Records()[0].type, ui::MsgDlgType::Error);
    // Closed as a Cancel is, so the owner lets it go; nothing was written.
    ASSERT_EQ(closedBy.size(), 1u);
    EXPECT_EQ(closedBy[0], popup.get());
    EXPECT_EQ(popup->writes, 0);
    EXPECT_TRUE(DrainQueue());
    // The screen answers: the host's button takes the next tap.
    popup->fillFailure = TSubControllerProbe::TFillFailure::None;
    hostButton->OnClick = [this](rtl::TObject*) { ++hostTaps; };
    Tap(hostButton);
    EXPECT_EQ(hostTaps, 2);
    Screenshots(QStringLiteral("SubControllerFillFailed"));

    // A pop-up that takes itself off the host leaves the report to its opener.
    TSubControllerProbe self(0.9, OverlayTap::NotWired);
    self.fillFailure = TSubControllerProbe::TFillFailure::RemovesItselfAndRaises;
    self.SetOnClose([this](rtl::TObject* sender) { closedBy.push_back(sender); });
    EXPECT_THROW(self.Present(hostRect), rtl::Exception);
    EXPECT_FALSE(self.IsPresented());
    EXPECT_EQ(hostRect->ChildrenCount(), 1);
    EXPECT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(closedBy.size(), 1u);
}
