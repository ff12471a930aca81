/*
 * Checks address text, hands it to the desktop's handler, and keeps the process-wide choice of
 * opener. Asking and opening share one parser in the desktop opener, so both refuse the same
 * malformed text. The choice is a single atomic pointer in which null stands for the built-in
 * desktop opener.
 */
#include "platform/device/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include <atomic>

namespace device {

namespace {

// The address as the desktop would take it; invalid when it is not a well-formed
// absolute address.
QUrl ParseAddress(const QString& address) {
    // Blanks around the text are dropped, but StrictMode refuses malformed text inside it instead
    // of repairing it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return QUrl();
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && url.host().isEmpty()) return QUrl();
    // A bare scheme with nothing after it names nothing to open.
    if (url.toString(QUrl::RemoveScheme).isEmpty()) return QUrl();
    return url;
}

std::atomic<IUrlOpener*> g_opener{nullptr};

DesktopUrlOpener& DefaultOpener() {
    static DesktopUrlOpener opener;
    return opener;
}

}  // namespace

// Judges the form of the address alone, so OpenURL may still answer false after a true here.
bool DesktopUrlOpener::CanOpenURL(const QString& address) { return ParseAddress(address).isValid(); }

bool DesktopUrlOpener::OpenURL(const QString& address) {
    const QUrl url = ParseAddress(address);
    if (!url.isValid()) return false;
    // The desktop answers false (with a warning of its own) where it has no handler
    // or no graphical session.
    return QDesktopServices::openUrl(url);
}

bool FakeUrlOpener::CanOpenURL(const QString& address) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({Call::CanOpen, address});
    return m_canOpen;
}

bool FakeUrlOpener::OpenURL(const QString& address) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({Call::Open, address});
    return m_opens;
}

std::vector<FakeUrlOpener::Record> FakeUrlOpener::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

QStringList FakeUrlOpener::Opened() const {
    std::lock_guard lock(m_mutex);
    QStringList opened;
    for (const Record& record : m_calls)
        if (record.call == Call::Open) opened << record.address;
    return opened;
}

void FakeUrlOpener::Reset() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void FakeUrlOpener::SetCanOpen(bool answer) {
    std::lock_guard lock(m_mutex);
    m_canOpen = answer;
}

void FakeUrlOpener::SetOpens(bool answer) {
    std::lock_guard lock(m_mutex);
    m_opens = answer;
}

IUrlOpener& UrlOpener() {
    // Loaded once, so the null test and the dereference see the same opener.
    IUrlOpener* opener = g_opener.load();
    return opener ? *opener : DefaultOpener();
}

void SetUrlOpener(IUrlOpener* opener) { g_opener.store(opener); }

// Swaps in one atomic step; nested scopes must close in reverse order, or a stale pointer is put
// back.
UrlOpenerScope::UrlOpenerScope(IUrlOpener* opener) : m_previous(g_opener.exchange(opener)) {}
UrlOpenerScope::~UrlOpenerScope() { g_opener.store(m_previous); }

}  // namespace device
