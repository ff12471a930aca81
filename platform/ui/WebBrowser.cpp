#include "platform/ui/WebBrowser.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "platform/ui/internal/WebViewCoverage.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ui {

namespace {

IWebViewFactory* g_factory = nullptr;

// The web browsers that exist, for the window host to place (main thread only).
std::unordered_set<WebBrowser*>& LiveBrowsers() {
    static std::unordered_set<WebBrowser*> browsers;
    return browsers;
}

// A canvas that draws nothing: the form painted on it through a coverage canvas tells
// only what lies over its web views.
class NullCanvas : public Canvas {
public:
    float Scale() const override { return 1; }
    void Clear(TAlphaColor) override {}
    int SaveState() override {
        m_saved.emplace_back(m_matrix, m_blending);
        return int(m_saved.size());
    }
    void RestoreState(int token) override {
        if (token < 1) return;
        while (int(m_saved.size()) >= token) {
            m_matrix = m_saved.back().first;
            m_blending = m_saved.back().second;
            m_saved.pop_back();
        }
    }
    void IntersectClipRect(const RectF&) override {}
    void SetBlending(bool on) override { m_blending = on; }
    bool Blending() const override { return m_blending; }
    Matrix GetMatrix() const override { return m_matrix; }
    void SetMatrix(const Matrix& m) override { m_matrix = m; }
    void FillRect(const RectF&, float, float, Corners, float, const Brush&, CornerType) override {}
    void DrawRect(const RectF&, float, float, Corners, float, const Stroke&, CornerType) override {}
    void DrawRectSides(const RectF&, float, float, Corners, float, Sides, const Stroke&) override {}
    void FillEllipse(const RectF&, float, const Brush&) override {}
    void DrawEllipse(const RectF&, float, const Stroke&) override {}
    void DrawLine(PointF, PointF, float, const Stroke&) override {}
    void FillPath(const PathData&, float, const Brush&) override {}
    void DrawPath(const PathData&, float, const Stroke&) override {}
    void DrawBitmap(const Bitmap&, const RectF&, const RectF&, float, bool) override {}
    void DrawTextLayout(const TextLayout&, PointF, float) override {}

private:
    Matrix m_matrix;
    bool m_blending = true;
    std::vector<std::pair<Matrix, bool>> m_saved;
};

}  // namespace

IWebViewFactory* WebViewFactory() { return g_factory; }

WebViewFactoryScope::WebViewFactoryScope(IWebViewFactory* factory) : m_previous(g_factory) { g_factory = factory; }

WebViewFactoryScope::~WebViewFactoryScope() { g_factory = m_previous; }

WebBrowser::WebBrowser(Component* owner, const WebViewOptions& options) : Control(owner), m_options(options) {
    if (IWebViewFactory* factory = WebViewFactory()) m_view = factory->CreateWebView(options);
    if (m_view) {
        m_view->OnLoadFinished = [this](bool ok) {
            if (OnLoadFinished) OnLoadFinished(ok);
        };
        m_view->TakesInput = [this] { return TakesInput(); };
    }
    LiveBrowsers().insert(this);
}

WebBrowser::~WebBrowser() {
    LiveBrowsers().erase(this);
    if (m_view) {
        m_view->OnLoadFinished = nullptr;
        m_view->TakesInput = nullptr;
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
        const bool uncovered = m_covered;
        if (m_covered) {
            m_covered = false;
            m_pictured = false;
            m_still.reset();
            ++m_cover;
        }
        m_shown = visible && window;
        m_view->Place(window, rect, visible);
        // Placed first: a view that shows takes its focus back.
        if (uncovered) m_view->SetCovered(false);
        return;
    }
    if (m_covered) {
        // Still covered: hidden once the picture came, shown until then.
        m_shown = !m_pictured;
        m_view->Place(window, rect, m_shown);
        return;
    }
    BeginCover(wasShown);
}

bool WebBrowser::TakesInput() {
    if (!m_view || !ParentedVisible() || !RootForm()) return false;
    // Came over it since the last paint: the give-way begins now.
    if (!m_covered && CoveredNow()) BeginCover(m_shown && m_window);
    return !m_covered;
}

bool WebBrowser::CoveredNow() {
    Form* form = RootForm();
    if (!form) return false;
    if (m_coverageKnown && m_coverageChanges == form->ChangeCount()) return m_coveredNow;
    m_coverageChanges = form->ChangeCount();
    NullCanvas nothing;
    internal::WebViewCoverage coverage(nothing);
    form->PaintTo(coverage);
    m_coveredNow = coverage.Covered(this);
    m_coverageKnown = true;
    return m_coveredNow;
}

void WebBrowser::BeginCover(bool shown) {
    m_covered = true;
    const int cover = ++m_cover;
    m_view->SetCovered(true);
    if (!shown) {
        // It showed nothing here: nothing to picture.
        m_pictured = true;
        m_shown = false;
        m_view->Place(m_window, m_rect, false);
        return;
    }
    // The view shows on until its picture is taken, then gives way to what covers it.
    m_pictured = false;
    m_shown = true;
    m_view->Place(m_window, m_rect, true);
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
