#pragma once
// TKelvaneWebContainer: the web control that shows one HTML body with the scripts and
// the style sheet the step and report pages use, so that those pages need no network:
// jQuery, html2pdf (with jsPDF), Bootstrap's script, Chart.js, Signature Pad, Popper
// and an XML-to-JSON converter inline in this order, then Bootstrap's style sheet,
// then the body. The page is written to a file in the HTMLTemp folder and loaded from
// there (a page of this size cannot be loaded from a text).
//
// The scripts and the style sheet are the application's resources, read by name as
// UTF-8 text from the folder the setup installs them into (node_modules of the
// checkout, or the folder named by KELVANE_SCRIPT_RESOURCES); a resource that cannot
// be read is logged and left out.

#include "platform/ui/WebBrowser.h"

#include <QString>
#include <QStringList>

// The resource names of the inline scripts, in page order.
const QStringList& WebContainerScriptNames();
// The resource name of the style sheet.
QString WebContainerStyleName();
// The folder the resources are read from.
QString ScriptResourceFolder();
// The text of a resource ("KEL_JQUERY_JS" ...); empty, with a log line, when it cannot
// be read. Read once per process.
QString ScriptResourceText(const QString& name);

class TKelvaneWebContainer : public ui::WebBrowser {
public:
    // A web view whose cache lies in `cacheFolderName`. Its pages (HTML from the program
    // or the file, as the server sent it) read no local file and never talk to the
    // report server with its secret; they may refer to outside addresses.
    TKelvaneWebContainer(ui::Component* owner, const QString& cacheFolderName);
    QString ClassName() const override { return QStringLiteral("TKelvaneWebContainer"); }

    const QString& HTML() const { return FHTML; }
    void SetHTML(const QString& html) { FHTML = html; }
    bool LocalFileAccess() const { return Options().localFileAccess; }
    const QString& CacheFolderName() const { return Options().cacheFolderName; }

    // The page's parts: the base links, one inline script per resource in order, the
    // style sheet followed by one CR, and the body.
    QString BaseLinks() const;
    QStringList ScriptLinks() const;
    QString CustomStyle() const;
    QString Body() const { return FHTML; }
    // The whole page.
    QString BuildPage() const;
    // The file the page is written to: HTMLTemp/<cache folder name>.html.
    QString PageFile() const;
    // Writes the page to its file (UTF-8) and loads it; false, with a log line, when the
    // file cannot be written (an empty page shows then).
    bool LoadHTML();

private:
    QString FHTML;
};
