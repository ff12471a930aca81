// The QtWebEngine view behind the control tree's web browser: a step page written by
// the web container is loaded from its file, its scripts answer through script (the
// pinned versions), its body is the step's HTML, and a grab of the view goes to the
// screenshots folder; the loopback test of the interceptor's host rule.

#include "platform/rtl/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/webview/WebEngineView.h"
#include "screens/case/WebContainer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QVariant Evaluate(ui::WebBrowser& browser, const QString& script) {
    QVariant result;
    bool done = false;
    browser.RunJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    testsupport::PumpUntil([&] { return done; }, 30000);
    return result;
}

TEST(WebEngineView, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LOCALHOST", "[::1]", "::1"})
        EXPECT_TRUE(webview::IsLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char* host : {"example.com", "10.0.0.1", "127.0.0.1.example.com", ""})
        EXPECT_FALSE(webview::IsLoopbackHost(QString::fromLatin1(host))) << host;
}

TEST(WebEngineView, StepPageFromItsFileCarriesThePinnedScripts) {
    webview::WebEngineViewFactory factory(webview::LocalServerAccess{}, QString());
    ui::WebViewFactoryScope scope(&factory);
    ui::Form form;
    form.SetSize(600, 500);
    ui::WindowHost host(form);
    auto* container = new TKelvaneWebContainer(&form, QStringLiteral("EdgeCache_AuditStep"));
    container->SetAlign(ui::AlignLayout::Client);
    container->SetParent(&form);
    container->SetHTML(QStringLiteral("<h1 id=\"t\">Lighting survey</h1><p>Count every lamp.</p>"));
    bool loaded = false, ok = false;
    container->OnLoadFinished = [&](bool success) {
        loaded = true;
        ok = success;
    };
    host.Show();
    ASSERT_TRUE(container->LoadHTML());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return loaded; }, 60000)) << "the page did not load";
    ASSERT_TRUE(ok);
    host.Grab();  // places the view over its control
    EXPECT_EQ(Evaluate(*container, QStringLiteral("jQuery.fn.jquery")).toString(), QStringLiteral("3.7.1"));
    EXPECT_EQ(Evaluate(*container, QStringLiteral("Chart.version")).toString(), QStringLiteral("4.5.1"));
    EXPECT_EQ(Evaluate(*container, QStringLiteral("typeof SignaturePad")).toString(), QStringLiteral("function"));
    EXPECT_EQ(Evaluate(*container, QStringLiteral("typeof html2pdf")).toString(), QStringLiteral("function"));
    EXPECT_EQ(Evaluate(*container, QStringLiteral("typeof bootstrap.Modal")).toString(), QStringLiteral("function"));
    EXPECT_EQ(Evaluate(*container, QStringLiteral("document.body.innerHTML.trim()")).toString(),
              QStringLiteral("<h1 id=\"t\">Lighting survey</h1><p>Count every lamp.</p>"));
    testsupport::PumpUntil([] { return false; }, 500);  // let it paint
    const QImage grab = container->View()->Grab();
    EXPECT_FALSE(grab.isNull());
    QDir().mkpath(QStringLiteral(KELVANE_SCREENSHOT_DIR));
    grab.save(QStringLiteral(KELVANE_SCREENSHOT_DIR) + QStringLiteral("/webview_step_page.png"));
    delete container;
}

}  // namespace
