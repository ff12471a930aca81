#include "platform/ui/WebBrowser.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "platform/ui/internal/WebViewCoverage.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace ui {

namespace {

IWebViewFactory* g_factory = nullptr;

// The web browsers that exist, for the window host to place (main thread only).
std::unordered_set<WebBrowser*>& LiveBrowsers() {
    static std::unordered_set<WebBrowser*> browsers;
    return browsers;
}

}  // namespace

IWebViewFactory* WebViewFactory() { return g_factory; }

WebViewFactoryScope::WebViewFactoryScope(IWebViewFactory* factory) : m_previous(g_factory) { g_factory = factory; }

WebViewFactoryScope::~WebViewFactoryScope() { g_factory = m_previous; }

WebBrowser::WebBrowser(Component* owner, const WebViewOptions& options) : Control(owner), m_options(options) {
    if (IWebViewFactory* factory = WebViewFactory()) m_view = factory->CreateWebView(options);
    if (m_view) m_view->OnLoadFinished = [this](bool ok) {
        if (OnLoadFinished) OnLoadFinished(ok);
    };
    LiveBrowsers().insert(this);
}

WebBrowser::~WebBrowser() {
    LiveBrowsers().erase(this);
    if (m_view) {
        m_view->OnLoadFinished = nullptr;
        m_view->Place(nullptr, QRect(), false);
    }
}

void WebBrowser::LoadFromFile(const QString& path) {
    if (m_view) m_view->LoadFile(path);
}

void WebBrowser::LoadEmpty() {
    if (m_view) m_view->LoadEmpty();
}

void WebBrowser::Stop() {
    if (m_view) m_view->Stop();
}

void WebBrowser::RunJavaScript(const QString& script, IWebView::TScriptResult done) {
    if (m_view) m_view->RunJavaScript(script, std::move(done));
}

const QImage& WebBrowser::Still() const {
    static const QImage none;
    return m_covered && m_still ? m_still->Image() : none;
}

void WebBrowser::Paint(Canvas& canvas) {
    // The still picture first: it is the view's own drawing, which covers nothing.
    if (m_covered && m_still && !m_still->IsEmpty()) {
        const RectF source(0, 0, float(m_still->Width()), float(m_still->Height()));
        canvas.DrawBitmap(*m_still, source, LocalRect(), AbsoluteOpacity());
    }
    if (internal::WebViewCoverage* coverage = internal::WebViewCoverage::Of(canvas))
        coverage->WebViewPainted(this, LocalRect());
}

void WebBrowser::SyncNativeView(QWidget* window, bool covered) {
    if (!m_view) return;
    const bool visible = ParentedVisible() && Width() > 0 && Height() > 0;
    const RectF r = AbsoluteRect();
    const QRect rect(int(std::lround(r.left)), int(std::lround(r.top)), int(std::lround(r.right - r.left)),
                     int(std::lround(r.bottom - r.top)));
    const bool wasShown = m_shown && m_window == window;
    m_window = window;
    m_rect = rect;
    if (!visible || !covered || !window) {
        // Nothing over it (or the control is hidden): the native view as the control is.
        if (m_covered) {
            m_covered = false;
            m_pictured = false;
            m_still.reset();
            ++m_cover;
        }
        m_shown = visible && window;
        m_view->Place(window, rect, visible);
        return;
    }
    if (m_covered) {
        // Still covered: hidden once the picture came, shown until then.
        m_shown = !m_pictured;
        m_view->Place(window, rect, m_shown);
        return;
    }
    m_covered = true;
    const int cover = ++m_cover;
    if (!wasShown) {
        // It showed nothing here: nothing to picture.
        m_pictured = true;
        m_shown = false;
        m_view->Place(window, rect, false);
        return;
    }
    // The view shows on until its picture is taken, then gives way to what covers it.
    m_pictured = false;
    m_shown = true;
    m_view->Place(window, rect, true);
    m_view->TakePicture([this, cover](const QImage& picture) {
        if (cover != m_cover || !m_covered) return;  // uncovered meanwhile
        m_pictured = true;
        m_still = picture.isNull() ? nullptr : std::make_unique<Bitmap>(picture);
        m_shown = false;
        m_view->Place(m_window, m_rect, false);
        Repaint();
    });
}

void PaintFormWithWebViews(Form& form, Canvas& canvas, QWidget* window) {
    internal::WebViewCoverage coverage(canvas);
    form.PaintTo(coverage);
    // The web views follow their controls: a move, a resize or a hiding of a control,
    // and whatever comes or goes above one, repaints the form. Copied: placing a view
    // never frees a control, but stay safe against re-entry.
    const std::vector<WebBrowser*> browsers(LiveBrowsers().begin(), LiveBrowsers().end());
    for (WebBrowser* browser : browsers)
        if (LiveBrowsers().count(browser) && browser->RootForm() == &form)
            browser->SyncNativeView(window, coverage.Covered(browser));
}

// ---- a web view for tests ------------------------------------------------------------

void RecordingWebView::Place(QWidget* w, const QRect& rect, bool v) {
    window = w;
    geometry = rect;
    visible = v && w;
}

void RecordingWebView::LoadFile(const QString& path) { loads << path; }

void RecordingWebView::TakePicture(std::function<void(const QImage& picture)> done) {
    ++pictures;
    if (done) done(visible ? picture : QImage());
}

void RecordingWebView::LoadEmpty() { loads << QStringLiteral("about:blank"); }

void RecordingWebView::RunJavaScript(const QString& script, TScriptResult done) {
    scripts << script;
    if (done) done(scriptResult);
}

struct RecordingWebViewFactory::Entry {
    RecordingWebView* view = nullptr;
};

namespace {
// A recording view that tells its factory entry when it goes.
class TrackedRecordingWebView : public RecordingWebView {
public:
    explicit TrackedRecordingWebView(std::shared_ptr<void> entry, std::function<void()> gone)
        : m_entry(std::move(entry)), m_gone(std::move(gone)) {}
    ~TrackedRecordingWebView() override { m_gone(); }

private:
    std::shared_ptr<void> m_entry;
    std::function<void()> m_gone;
};
}  // namespace

std::unique_ptr<IWebView> RecordingWebViewFactory::CreateWebView(const WebViewOptions& options) {
    auto entry = std::make_shared<Entry>();
    std::weak_ptr<Entry> weak = entry;
    auto view = std::make_unique<TrackedRecordingWebView>(entry, [weak] {
        if (const std::shared_ptr<Entry> e = weak.lock()) e->view = nullptr;
    });
    view->options = options;
    entry->view = view.get();
    m_entries.push_back(entry);
    return view;
}

std::vector<RecordingWebView*> RecordingWebViewFactory::Views() const {
    std::vector<RecordingWebView*> views;
    for (const std::shared_ptr<Entry>& entry : m_entries) views.push_back(entry->view);
    return views;
}

RecordingWebView* RecordingWebViewFactory::Last() const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if ((*it)->view) return (*it)->view;
    return nullptr;
}

}  // namespace ui
