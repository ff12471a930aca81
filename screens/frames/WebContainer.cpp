/*
 * Builds one self-contained HTML page from named script and style resources and a body text,
 * writes it to a file and has the web view load that file. LoadHTML drives the path: BuildPage
 * joins the base links, scripts, style and body, and the bytes are committed to PageFile before
 * the load. Script and style texts come through ScriptResourceText, whose cache is shared by the
 * whole process and guarded by a mutex. The page is a snapshot, so the body must be set before
 * LoadHTML runs.
 */
#include "screens/frames/WebContainer.h"

#include "model/ApplicationFolders.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <mutex>

namespace {

// Ties a resource name to its file. A name listed for the page but without a row here yields an
// empty text and a log line, so the table and the name lists must change together.
struct ResourceFile {
    const char* name;
    const char* path;  // below the resource folder
};

// The packages' files, at the versions package-lock.json pins.
constexpr ResourceFile kResources[] = {
    {"KEL_JQUERY_JS", "jquery/dist/jquery.min.js"},
    {"KEL_HTML_2_PDF_JS", "html2pdf.js/dist/html2pdf.bundle.min.js"},
    {"KEL_BOOTSTRAP_JS", "bootstrap/dist/js/bootstrap.min.js"},
    {"KEL_CHART_JS", "chart.js/dist/chart.umd.min.js"},
    {"KEL_SIGNATURE_PAD_JS", "signature_pad/dist/signature_pad.umd.min.js"},
    {"KEL_POPPER_JS", "@popperjs/core/dist/umd/popper.min.js"},
    {"KEL_XML_To_JSON", "x2js/x2js.js"},
    {"KEL_BOOTSTRAP_CSS", "bootstrap/dist/css/bootstrap.min.css"},
};

}  // namespace

const QStringList& WebContainerScriptNames() {
    static const QStringList names = {
        QStringLiteral("KEL_JQUERY_JS"),        QStringLiteral("KEL_HTML_2_PDF_JS"), QStringLiteral("KEL_BOOTSTRAP_JS"),
        QStringLiteral("KEL_CHART_JS"),         QStringLiteral("KEL_SIGNATURE_PAD_JS"), QStringLiteral("KEL_POPPER_JS"),
        QStringLiteral("KEL_XML_To_JSON")};
    return names;
}

QString WebContainerStyleName() { return QStringLiteral("KEL_BOOTSTRAP_CSS"); }

QString ScriptResourceFolder() {
    const QString configured = qEnvironmentVariable("KELVANE_SCRIPT_RESOURCES");
    // An unset variable and an empty one both fall back to the folder fixed at build time.
    if (!configured.isEmpty()) return configured;
    return QStringLiteral(KELVANE_SCRIPT_RESOURCES_DIR);
}

QString ScriptResourceText(const QString& name) {
    static std::mutex mutex;
    static QHash<QString, QString> texts;
    // Held during the file read as well, so two threads asking for the same name cannot both read
    // it.
    std::lock_guard lock(mutex);
    const auto cached = texts.constFind(name);
    if (cached != texts.constEnd()) return *cached;
    QString text;
    const ResourceFile* resource = nullptr;
    for (const ResourceFile& r : kResources)
        if (name == QLatin1String(r.name)) resource = &r;
    if (!resource) {
        LogMessage(ltExcept, QStringLiteral("Script resource not known: ") + name);
    } else {
        QFile file(QDir(ScriptResourceFolder()).filePath(QString::fromLatin1(resource->path)));
        if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
        else LogMessage(ltExcept, QStringLiteral("Script resource %1 cannot be read: %2").arg(name, file.fileName()));
    }
    // A failure is stored too, as an empty text: it is logged once per name, and a file that turns
    // up later is not noticed until the next start.
    texts.insert(name, text);
    return text;
}

TKelvaneWebContainer::TKelvaneWebContainer(ui::Component* owner, const QString& cacheFolderName)
    : ui::WebBrowser(owner, ui::WebViewOptions{cacheFolderName, false, false}) {}

QString TKelvaneWebContainer::BaseLinks() const {
    return QStringLiteral("<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
}

QStringList TKelvaneWebContainer::ScriptLinks() const {
    QStringList links;
    for (const QString& name : WebContainerScriptNames()) {
        // A resource that could not be read still gives an empty script element, so the list keeps
        // one entry per name.
        QString script = ScriptResourceText(name);
        // An inline script ends at the first "</script": none may stand inside it.
        script.replace(QLatin1String("</script"), QLatin1String("<\\/script"), Qt::CaseInsensitive);
        links << QStringLiteral("<script>") + script + QStringLiteral("</script>\n");
    }
    return links;
}

QString TKelvaneWebContainer::CustomStyle() const { return ScriptResourceText(WebContainerStyleName()) + u'\r'; }

QString TKelvaneWebContainer::BuildPage() const {
    QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n") + BaseLinks();
    for (const QString& link : ScriptLinks()) page += link;
    QString style = CustomStyle();
    // The style element ends at its first closing tag just as a script does, so the same escape is
    // applied here.
    style.replace(QLatin1String("</style"), QLatin1String("<\\/style"), Qt::CaseInsensitive);
    page += QStringLiteral("<style>\n") + style + QStringLiteral("</style>\n</head>\n<body>\n");
    page += Body();
    page += QStringLiteral("\n</body>\n</html>\n");
    return page;
}

QString TKelvaneWebContainer::PageFile() const {
    QString name = CacheFolderName().isEmpty() ? QStringLiteral("WebContainer") : CacheFolderName();
    return QDir(GetHTMLTempFolder()).filePath(name + QStringLiteral(".html"));
}

bool TKelvaneWebContainer::LoadHTML() {
    const QString path = PageFile();
    QSaveFile file(path);
    const QByteArray bytes = BuildPage().toUtf8();
    // QSaveFile replaces the target only in commit, so a failure in any of the three steps leaves
    // an earlier page file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        LogMessage(ltExcept, QStringLiteral("The page file %1 cannot be written: %2").arg(path, file.errorString()));
        LoadEmpty();
        return false;
    }
    LoadFromFile(path);
    return true;
}
