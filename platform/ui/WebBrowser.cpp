#include "platform/ui/WebBrowser.h"

#include "platform/ui/Form.h"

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

void WebBrowser::SyncNativeView(QWidget* window) {
    if (!m_view) return;
    const bool visible = ParentedVisible() && Width() > 0 && Height() > 0;
    const RectF r = AbsoluteRect();
    const QRect rect(int(std::lround(r.left)), int(std::lround(r.top)), int(std::lround(r.right - r.left)),
                     int(std::lround(r.bottom - r.top)));
    m_view->Place(window, rect, visible);
}

void SyncNativeViews(Form& form, QWidget* window) {
    // Copied: placing a view never frees a control, but stay safe against re-entry.
    const std::vector<WebBrowser*> browsers(LiveBrowsers().begin(), LiveBrowsers().end());
    for (WebBrowser* browser : browsers)
        if (LiveBrowsers().count(browser) && browser->RootForm() == &form) browser->SyncNativeView(window);
}

// ---- a web view for tests ------------------------------------------------------------

void RecordingWebView::Place(QWidget* w, const QRect& rect, bool v) {
    window = w;
    geometry = rect;
    visible = v && w;
}

void RecordingWebView::LoadFile(const QString& path) { loads << path; }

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
