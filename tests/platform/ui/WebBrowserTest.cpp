// The web view of the control tree in a window on the offscreen platform, with the
// recording web view: the window places the view over its control after each paint,
// and while the form draws anything over the control's place (a question, a pop-up's
// overlay, a neighbour drawn over it) the view gives way: its picture is taken, the
// view hidden, and the control draws the picture under what covers it. Once nothing
// covers it the view shows again, neither reloaded nor stopped.

#include "platform/ui/WebBrowser.h"

#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <vector>

using namespace ui;

namespace {

constexpr TAlphaColor kPage = 0xFF2080C0;  // what the recording view "shows"

// A form with a header and a web browser filling the rest, in a shown window.
struct WebViewWindow : ::testing::Test {
    RecordingWebViewFactory factory;
    WebViewFactoryScope factoryScope{&factory};
    Form form;
    Rectangle* header = nullptr;
    WebBrowser* browser = nullptr;
    RecordingWebView* view = nullptr;
    WindowHost host{form};

    WebViewWindow() {
        form.SetSize(400, 300);
        header = new Rectangle(&form);
        header->SetAlign(AlignLayout::Top);
        header->SetHeight(40);
        header->SetFillColor(0xFF336633);
        header->SetParent(&form);
        browser = new WebBrowser(&form);
        browser->SetAlign(AlignLayout::Client);
        browser->SetParent(&form);
        view = factory.Last();
        view->picture = QImage(360, 260, QImage::Format_ARGB32_Premultiplied);
        view->picture.fill(QColor::fromRgba(kPage));
        browser->LoadFromFile(QStringLiteral("/pages/report.html"));
        host.Show();
        host.Widget()->resize(400, 300);
        Flush();
    }
    // Paints what is pending, once the window's events have been handled.
    void Flush() {
        QCoreApplication::processEvents();
        host.Flush();
    }
    // A press and a release at a point of the window, through its events.
    void TapAt(PointF at) {
        const QPointF p(at.x, at.y);
        QMouseEvent down(QEvent::MouseButtonPress, p, host.Widget()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, p, host.Widget()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(host.Widget(), &down);
        QApplication::sendEvent(host.Widget(), &up);
    }
    // Taps the shown dialog's button with that caption through the window; its answer
    // comes with the main thread's queued calls, then the window paints.
    void AnswerByTap(FormDialogs& dialogs, const QString& caption) {
        Control* button = Named(dialogs.Current(), QStringLiteral("dialogbutton"), caption);
        ASSERT_NE(button, nullptr) << caption.toStdString();
        TapAt(button->AbsoluteRect().Center());
        rtl::MainThread::CheckSynchronize();
        Flush();
    }
    // The shown dialog's control whose name and text are these, or null.
    static Control* Named(Control* root, const QString& name, const QString& text) {
        if (!root) return nullptr;
        if (auto* t = dynamic_cast<Text*>(root); t && t->Name() == name && t->GetText() == text) return t;
        for (Control* c : root->Controls())
            if (Control* found = Named(c, name, text)) return found;
        return nullptr;
    }
};

TEST_F(WebViewWindow, AQuestionOverTheViewHidesItItsPictureShowsDimmedAndATapAnswersIt) {
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->visible);
    EXPECT_EQ(view->window, host.Widget());
    EXPECT_EQ(view->geometry, QRect(0, 40, 400, 260));
    EXPECT_FALSE(browser->Covered());

    FormDialogs dialogs(form);
    DialogServiceScope scope(dialogs);
    std::vector<TModalResult> answers;
    Dialogs::MessageDlg(QStringLiteral("Do you want to delete the current Proposal?"), MsgDlgType::Confirmation, mbYesNo,
                        mbYes, [&](TModalResult r) { answers.push_back(r); });
    Flush();
    // The picture of the view as it showed, then the view out of the way.
    EXPECT_EQ(view->pictures, 1);
    EXPECT_TRUE(browser->Covered());
    EXPECT_FALSE(view->visible);
    EXPECT_EQ(view->geometry, QRect(0, 40, 400, 260));
    Flush();
    const QImage shot = host.Grab();
    shot.save(uitest::ScreenshotDir() + QStringLiteral("/WebViewUnderAQuestion.png"));
    // The picture under the dimming layer, the box white above it, the header dimmed.
    const TAlphaColor dimmedPage = uitest::PixelAt(shot, 20, 60);
    EXPECT_TRUE(uitest::Near(dimmedPage, 0xFF104060, 3)) << std::hex << dimmedPage;
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 20, 20), 0xFF1A331A, 3));
    Control* question = Named(dialogs.Current(), QStringLiteral("dialogtext"),
                              QStringLiteral("Do you want to delete the current Proposal?"));
    ASSERT_NE(question, nullptr);
    const RectF box = question->Parent()->AbsoluteRect();
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, box.left + 5, box.top + 5), Colors::White));
    EXPECT_FALSE(uitest::InkBox(shot, QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)), Colors::White).isEmpty());
    EXPECT_EQ(view->pictures, 1) << "one picture while it stays covered";

    ASSERT_NO_FATAL_FAILURE(AnswerByTap(dialogs, QStringLiteral("No")));
    EXPECT_EQ(answers, std::vector<TModalResult>{mrNo});
    EXPECT_FALSE(browser->Covered());
    EXPECT_TRUE(view->visible);
    EXPECT_TRUE(browser->Still().isNull());
    // The page as it was: loaded once, never stopped or reloaded.
    EXPECT_EQ(view->loads, QStringList{QStringLiteral("/pages/report.html")});
    EXPECT_EQ(view->stops, 0);
}

// What lies over the view's place and what does not: a later control that draws there
// covers it; one that draws nothing, draws beside it, lies under it or is clipped away
// does not.
TEST_F(WebViewWindow, OnlyWhatIsDrawnAfterTheViewOnItsPlaceCoversIt) {
    struct Case {
        const char* what;
        std::function<Control*(WebViewWindow&)> make;
        bool covers;
    };
    const Case cases[] = {
        {"a filled rectangle over part of it",
         [](WebViewWindow& w) {
             auto* r = new Rectangle(&w.form);
             r->SetBounds(300, 200, 80, 60);
             r->SetFillColor(0xFFFFFFFF);
             r->SetParent(&w.form);
             return r;
         },
         true},
        {"a half-transparent overlay over the whole form",
         [](WebViewWindow& w) {
             auto* r = new Rectangle(&w.form);
             r->SetAlign(AlignLayout::Contents);
             r->SetFillColor(0x80808080);
             r->SetStrokeKind(BrushKind::None);
             r->SetParent(&w.form);
             return r;
         },
         true},
        {"a text over it",
         [](WebViewWindow& w) {
             auto* t = new Text(&w.form);
             t->SetBounds(100, 100, 200, 30);
             t->SetText(QStringLiteral("Saved"));
             t->SetParent(&w.form);
             return t;
         },
         true},
        {"a layout over the whole form that draws nothing",
         [](WebViewWindow& w) {
             auto* l = new Layout(&w.form);
             l->SetAlign(AlignLayout::Contents);
             l->SetParent(&w.form);
             return l;
         },
         false},
        {"a rectangle without fill or stroke over it",
         [](WebViewWindow& w) {
             auto* r = new Rectangle(&w.form);
             r->SetAlign(AlignLayout::Contents);
             r->SetFillKind(BrushKind::None);
             r->SetStrokeKind(BrushKind::None);
             r->SetParent(&w.form);
             return r;
         },
         false},
        {"a rectangle drawn up to its edge",
         [](WebViewWindow& w) {
             auto* r = new Rectangle(&w.form);
             r->SetBounds(0, 0, 400, 40.4f);
             r->SetFillColor(0xFFAA0000);
             r->SetParent(&w.form);
             return r;
         },
         false},
        {"a rectangle clipped away by its parent",
         [](WebViewWindow& w) {
             auto* clip = new Layout(&w.form);
             clip->SetBounds(0, 0, 400, 40);
             clip->SetClipChildren(true);
             clip->SetParent(&w.form);
             auto* r = new Rectangle(&w.form);
             r->SetBounds(0, 0, 400, 200);
             r->SetFillColor(0xFFAA0000);
             r->SetParent(clip);
             return clip;
         },
         false},
        {"a rectangle under it",
         [](WebViewWindow& w) {
             auto* r = new Rectangle(&w.form);
             r->SetAlign(AlignLayout::Contents);
             r->SetFillColor(0xFFAA0000);
             r->SetParent(&w.form);
             w.browser->BringToFront();
             return r;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int pictures = view->pictures;
        Control* added = c.make(*this);
        // Before any paint the page's input already sees what the paint will: what
        // covers it holds input off and begins the give-way.
        EXPECT_EQ(view->TakesInput(), !c.covers);
        EXPECT_EQ(view->covered, c.covers);
        EXPECT_EQ(view->pictures, pictures + (c.covers ? 1 : 0));
        Flush();
        EXPECT_EQ(browser->Covered(), c.covers);
        EXPECT_EQ(view->visible, !c.covers);
        EXPECT_EQ(view->pictures, pictures + (c.covers ? 1 : 0));
        delete added;
        Flush();
        EXPECT_FALSE(browser->Covered());
        EXPECT_TRUE(view->visible);
        EXPECT_TRUE(view->TakesInput());
        EXPECT_FALSE(view->covered);
    }
}

// From the moment a question stands over the page, before the window paints, the page
// takes no tap or key: the view is told it is covered (it hands the keyboard to the
// window) and gives way at once, its picture taken. Answered, and the window painted,
// the page takes input again and the view is told the cover has gone. A page whose
// control no longer shows takes none either.
TEST_F(WebViewWindow, APageTakesNoInputFromTheMomentAQuestionStandsOverIt) {
    ASSERT_TRUE(view->TakesInput());
    FormDialogs dialogs(form);
    DialogServiceScope scope(dialogs);
    std::vector<TModalResult> answers;
    Dialogs::MessageDlg(QStringLiteral("Do you want to delete the current Proposal?"), MsgDlgType::Confirmation, mbYesNo,
                        mbYes, [&](TModalResult r) { answers.push_back(r); });
    EXPECT_TRUE(view->visible) << "nothing painted yet";
    EXPECT_EQ(view->pictures, 0);
    EXPECT_FALSE(view->TakesInput());
    EXPECT_TRUE(view->covered);
    EXPECT_EQ(view->pictures, 1);
    EXPECT_FALSE(view->visible) << "given way with its picture";
    EXPECT_FALSE(view->TakesInput());
    Flush();
    EXPECT_TRUE(browser->Covered());
    EXPECT_EQ(view->pictures, 1) << "one picture for the cover";
    EXPECT_FALSE(browser->Still().isNull());

    ASSERT_NO_FATAL_FAILURE(AnswerByTap(dialogs, QStringLiteral("No")));
    EXPECT_EQ(answers, std::vector<TModalResult>{mrNo});
    EXPECT_TRUE(view->TakesInput());
    EXPECT_FALSE(view->covered);
    EXPECT_TRUE(view->visible);

    browser->SetVisible(false);
    EXPECT_FALSE(view->TakesInput());
    EXPECT_FALSE(view->covered) << "hidden, not covered";
    browser->SetVisible(true);
    Flush();
    EXPECT_TRUE(view->TakesInput());
}

// A view whose control comes into sight while a question already stands over its
// place showed nothing there: it stays hidden, without a picture, until the question
// goes; a covered view follows its control while hidden.
TEST_F(WebViewWindow, AViewShownUnderAQuestionStaysHiddenAndFollowsItsControl) {
    browser->SetVisible(false);
    Flush();
    ASSERT_FALSE(view->visible);
    FormDialogs dialogs(form);
    dialogs.ShowMessage(QStringLiteral("Could not delete proposal. There must be at least one proposal"), {});
    browser->SetVisible(true);
    Flush();
    EXPECT_TRUE(browser->Covered());
    EXPECT_FALSE(view->visible);
    EXPECT_EQ(view->pictures, 0);
    EXPECT_TRUE(browser->Still().isNull());

    header->SetHeight(60);
    Flush();
    EXPECT_FALSE(view->visible);
    EXPECT_EQ(view->geometry, QRect(0, 60, 400, 240));

    dialogs.Close(mrOk);
    rtl::MainThread::CheckSynchronize();
    Flush();
    EXPECT_TRUE(view->visible);
    EXPECT_EQ(view->geometry, QRect(0, 60, 400, 240));
}

}  // namespace
