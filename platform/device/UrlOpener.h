#pragma once
// The URL opener: hands a web address (a map search, a help page) to whatever the
// device opens such addresses with. Screens ask whether an address can be opened,
// then open it; both answers come from the platform and neither raises. On the
// desktop it is the desktop's default handler (DesktopUrlOpener); tests install a
// FakeUrlOpener, which records the calls and answers as told.
//
// Addresses are passed as the caller built them (already encoded); the opener does
// not encode them again.

#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

namespace device {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Whether the device has something that opens this address.
    virtual bool CanOpenURL(const QString& address) = 0;
    // Opens the address; false when the device refused it.
    virtual bool OpenURL(const QString& address) = 0;
};

// The desktop's default handler (the browser for web addresses), on the main thread.
// An address it can open is a well-formed absolute address (a scheme, and a host for
// web addresses); anything else is refused without asking the desktop. Opening
// returns the desktop's answer: false when it refuses (no handler for the scheme, no
// graphical session), never an exception.
class DesktopUrlOpener : public IUrlOpener {
public:
    bool CanOpenURL(const QString& address) override;
    bool OpenURL(const QString& address) override;
};

// A recording opener for tests. Thread-safe.
class FakeUrlOpener : public IUrlOpener {
public:
    enum class Call { CanOpen, Open };
    struct Record {
        Call call;
        QString address;
    };

    bool CanOpenURL(const QString& address) override;
    bool OpenURL(const QString& address) override;

    // Every call in order.
    std::vector<Record> Calls() const;
    // The addresses passed to OpenURL, in order.
    QStringList Opened() const;
    // Clears the record (the answers stay).
    void Reset();

    // The answers of CanOpenURL and OpenURL (both true at first).
    void SetCanOpen(bool answer);
    void SetOpens(bool answer);

private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_calls;
    bool m_canOpen = true;
    bool m_opens = true;
};

// The opener the application uses: the installed one, else the desktop's.
IUrlOpener& UrlOpener();
// Installs the opener (not owned); null goes back to the desktop's.
void SetUrlOpener(IUrlOpener* opener);

// Installs an opener for a scope and restores the previous one (tests).
class UrlOpenerScope {
public:
    explicit UrlOpenerScope(IUrlOpener* opener);
    ~UrlOpenerScope();
    UrlOpenerScope(const UrlOpenerScope&) = delete;
    UrlOpenerScope& operator=(const UrlOpenerScope&) = delete;

private:
    IUrlOpener* m_previous;
};

}  // namespace device
