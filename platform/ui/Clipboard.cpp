/*
 * Chooses which clipboard callers get: an installed service first, then the system's through Qt.
 * The choice is one global pointer that is not owned, so an installed service must outlive its
 * use.
 */
#include "platform/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ui {
namespace {

class SystemClipboard : public IClipboardService {
public:
    QString GetText() const override { return QGuiApplication::clipboard()->text(); }
    void SetText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
};

IClipboardService* g_service = nullptr;

}  // namespace

IClipboardService* Clipboard::Service() {
    if (g_service) return g_service;
    static SystemClipboard system;
    // The cast gives null without an application object or with a non-GUI one.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? &system : nullptr;
}

void Clipboard::SetService(IClipboardService* service) { g_service = service; }

// Remembers the service it replaces, so scopes can nest if they end in reverse order.
ClipboardServiceScope::ClipboardServiceScope(IClipboardService& service) : m_previous(g_service) { g_service = &service; }
ClipboardServiceScope::~ClipboardServiceScope() { g_service = m_previous; }

}  // namespace ui
