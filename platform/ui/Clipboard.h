#pragma once
// The clipboard service: plain text in and out. The system clipboard serves when a GUI
// application runs; tests install an in-memory clipboard. A caller asks whether the
// platform offers one (Clipboard::Service() is null otherwise).

#include <QString>

namespace ui {

class IClipboardService {
public:
    virtual ~IClipboardService() = default;
    virtual QString GetText() const = 0;
    virtual void SetText(const QString& text) = 0;
};

// A clipboard of its own (tests).
class MemoryClipboard : public IClipboardService {
public:
    QString GetText() const override { return m_text; }
    void SetText(const QString& text) override { m_text = text; }

private:
    QString m_text;
};

namespace Clipboard {
// The installed service, else the system clipboard, else null.
IClipboardService* Service();
void SetService(IClipboardService* service);
}  // namespace Clipboard

class ClipboardServiceScope {
public:
    explicit ClipboardServiceScope(IClipboardService& service);
    ~ClipboardServiceScope();
    ClipboardServiceScope(const ClipboardServiceScope&) = delete;
    ClipboardServiceScope& operator=(const ClipboardServiceScope&) = delete;

private:
    IClipboardService* m_previous;
};

}  // namespace ui
