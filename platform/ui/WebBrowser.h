#pragma once
// The web view of the control tree. A WebBrowser is a control whose content the
// platform's web view draws: a native view laid over the window where the control is,
// and shown only while the control is shown (the window host places every web view
// after each paint: PaintFormWithWebViews).
//
// A native view lies above everything the window draws, so whatever the control tree
// draws over the control's place (a message box or question, a pop-up and its
// overlay, a drop-down) would be hidden by it and could not be answered. While
// anything is drawn there the view gives way: its picture is taken as it shows, the
// native view is hidden, and the control draws that still picture in its place, under
// what covers it (nothing when the view showed nothing). Once nothing covers it the
// native view shows again. The page stays as it was (it is neither reloaded nor
// stopped: its script, scroll position and what was drawn on it are kept) and takes
// input again.
//
// No tap or key reaches the page while anything stands over the control, from the
// moment it is there: the native view asks the control at each input event, and the
// control then looks at what the form would draw now (not only at the last paint),
// so a question that has just opened holds the page's input off while the native view
// still shows, its picture not yet taken. Nor does input reach the page of a control
// that no longer shows. The keyboard focus goes to the window as the cover comes
// (keys then reach what covers the page) and returns to the page when the last cover
// goes, only if the page had it then or until the tap that brought the cover (a control
// of the window tapped while the page had the keyboard), with the element that had it
// focused again. The control loads a page from a file (never from
// a text: a page with the inline scripts of the report pages exceeds what the
// platform's text loading takes), an empty page, stops loading, and runs script in
// the page.
//
// The platform view comes from the web view factory installed for the program (the
// program installs the QtWebEngine one, platform/webview; tests install
// RecordingWebViewFactory). Without a factory the control draws nothing and loads
// nothing. Main thread only.

#include "platform/ui/Control.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace ui {

class Bitmap;
class Form;

struct WebViewOptions {
    // The name of the folder of the view's cache and storage, below the platform's
    // data folder; views of one name share them.
    QString cacheFolderName;
    // Pages loaded from files may read other files. Without it a page loaded from a
    // file reads no file but its own; either way it may refer to outside addresses.
    bool localFileAccess = true;
    // The page the program loads from a file talks to the local report server: the
    // requests of that page's own top-level frame carry the server's secret (never
    // those of its frames of other origins, nor of a page it leads to).
    bool localServerAccess = false;
};

// The platform's web view.
class IWebView {
public:
    using TScriptResult = std::function<void(const QVariant& result)>;

    virtual ~IWebView() = default;
    // The native view is a child of `window`, placed at `rect` (window coordinates,
    // logical pixels) and shown or hidden; null `window` takes it off any window.
    virtual void Place(QWidget* window, const QRect& rect, bool visible) = 0;
    virtual void LoadFile(const QString& path) = 0;
    virtual void LoadEmpty() = 0;
    virtual void Stop() = 0;
    // Runs the script in the page; `done` gets its result (the script's value as a
    // JSON-like variant) once it has run.
    virtual void RunJavaScript(const QString& script, TScriptResult done) = 0;
    // The view's picture as it shows now.
    virtual QImage Grab() = 0;
    // Takes the view's picture as it shows, on a later turn of the event loop (never
    // while the window paints), and gives it to `done`: null when the view does not
    // show. Dropped when the view goes first.
    virtual void TakePicture(std::function<void(const QImage& picture)> done) = 0;
    // Something stands over the view (true), or nothing any more (false). As the cover
    // comes, a view that holds the keyboard focus hands it to its window; once the
    // cover has gone and the view shows, it takes the focus back when it held it then,
    // or held it at the last press its window got (the tap that brought the cover).
    virtual void SetCovered(bool covered) = 0;

    // Raised when a load ends, with whether the page loaded.
    std::function<void(bool ok)> OnLoadFinished;
    // Asked at each input event that comes to the native view (a tap, a key, the
    // wheel, the pointer): false holds it off the page (a key goes to the window
    // instead). Unset: the page takes everything.
    std::function<bool()> TakesInput;
};

class IWebViewFactory {
public:
    virtual ~IWebViewFactory() = default;
    virtual std::unique_ptr<IWebView> CreateWebView(const WebViewOptions& options) = 0;
};

// The installed factory, or null.
IWebViewFactory* WebViewFactory();
// Installs a factory for the scope and restores the previous one.
class WebViewFactoryScope {
public:
    explicit WebViewFactoryScope(IWebViewFactory* factory);
    ~WebViewFactoryScope();
    WebViewFactoryScope(const WebViewFactoryScope&) = delete;
    WebViewFactoryScope& operator=(const WebViewFactoryScope&) = delete;

private:
    IWebViewFactory* m_previous;
};

class WebBrowser : public Control {
public:
    // The platform view is made at once with the options (none without a factory).
    explicit WebBrowser(Component* owner, const WebViewOptions& options = {});
    ~WebBrowser() override;
    QString ClassName() const override { return QStringLiteral("TWebBrowser"); }

    const WebViewOptions& Options() const { return m_options; }
    // Loads the page of the file (an absolute path).
    void LoadFromFile(const QString& path);
    void LoadEmpty();
    void Stop();
    void RunJavaScript(const QString& script, IWebView::TScriptResult done);
    // The platform view, or null without a factory.
    IWebView* View() const { return m_view.get(); }

    // Places the platform view over `window` where the control shows, or hides it;
    // `covered`: something the window drew after the control lies over its place.
    void SyncNativeView(QWidget* window, bool covered);
    // Something the window draws lies over the control's place: its native view gives
    // way (hidden once its picture was taken) and the control draws the picture.
    bool Covered() const { return m_covered; }
    // The picture the control draws while covered (null: none).
    const QImage& Still() const;
    // Whether the page may take input now: the control shows and nothing stands over
    // it in what the form would draw now. Finding a cover that the last paint did not
    // see begins the give-way at once (the native view's picture is asked for).
    bool TakesInput();

    void Paint(Canvas& canvas) override;

    // Raised when a load ends.
    std::function<void(bool ok)> OnLoadFinished;

private:
    // Something came over the place: the view gives way (its picture taken first when
    // it showed there).
    void BeginCover(bool shown);
    // Whether the form, painted now, draws something over the control's place (the
    // last answer kept until the form changes).
    bool CoveredNow();

    WebViewOptions m_options;
    std::unique_ptr<IWebView> m_view;
    // The form's change count at the last CoveredNow, and its answer.
    quint64 m_coverageChanges = 0;
    bool m_coverageKnown = false;
    bool m_coveredNow = false;
    // Where the view was last placed (null once that window has gone), and whether
    // shown there.
    QPointer<QWidget> m_window;
    QRect m_rect;
    bool m_shown = false;
    // Covered, and the picture drawn meanwhile once it has come (m_pictured).
    bool m_covered = false;
    bool m_pictured = false;
    std::unique_ptr<Bitmap> m_still;
    // Tells a picture asked for in an earlier covering from the current one's.
    int m_cover = 0;
};

// Paints the form on `canvas` and then places the web views of its tree over `window`,
// each given way where something drawn after it lies over its place (the window
// host's paint).
void PaintFormWithWebViews(Form& form, Canvas& canvas, QWidget* window);

// ---- a web view for tests ------------------------------------------------------------

// Records what the control asks of it; draws nothing, runs no script (a script's
// result is the one the test gave for it, else an invalid variant).
class RecordingWebView : public IWebView {
public:
    void Place(QWidget* window, const QRect& rect, bool visible) override;
    void LoadFile(const QString& path) override;
    void LoadEmpty() override;
    void Stop() override { ++stops; }
    void RunJavaScript(const QString& script, TScriptResult done) override;
    QImage Grab() override { return picture; }
    // Gives `picture` at once (while the window paints: the control repaints later).
    void TakePicture(std::function<void(const QImage& picture)> done) override;
    void SetCovered(bool c) override { covered = c; }

    WebViewOptions options;
    QWidget* window = nullptr;
    QRect geometry;
    bool visible = false;
    // Every load in order: the file's path, or "about:blank" for an empty page.
    QStringList loads;
    int stops = 0;
    QStringList scripts;
    QVariant scriptResult;
    // What the view shows (null by default: it draws nothing), and how often its
    // picture was taken.
    QImage picture;
    int pictures = 0;
    // What the control last told: something stands over the view.
    bool covered = false;
};

class RecordingWebViewFactory : public IWebViewFactory {
public:
    std::unique_ptr<IWebView> CreateWebView(const WebViewOptions& options) override;
    // The views made, in order; a view the control freed is null here.
    std::vector<RecordingWebView*> Views() const;
    // The last view made that still exists, or null.
    RecordingWebView* Last() const;

private:
    struct Entry;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

}  // namespace ui
