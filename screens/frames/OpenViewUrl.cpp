/*
 * Percent-encodes an address and hands it to the device's URL opener. A map search takes the same
 * way: OpenGeoCode escapes the client's fields for the query, joins them to the map search address
 * and passes the whole to OpenURL. The two encoding steps fit together because EncodeUrl leaves
 * finished escapes alone. The map search address is shared state behind a mutex.
 */
#include "screens/frames/OpenViewUrl.h"

#include "model/FileInfo.h"
#include "platform/device/UrlOpener.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"

#include <mutex>

namespace {

std::mutex mapSearchMutex;
// Takes no lock itself: the caller holds mapSearchMutex for as long as it uses the reference.
QString& MapSearchSetting() {
    static QString address = kDefaultMapSearchAddress;
    return address;
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

bool IsKeptInUrl(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    static const QString kept = QStringLiteral("-._~:/?#[]@!$&'()*+,;=");
    return kept.contains(QChar(c));
}

void AppendEscaped(QString& out, const QByteArray& bytes) {
    static const char* const hex = "0123456789ABCDEF";
    for (const char b : bytes) {
        // Where char is signed, a byte above 0x7F would be negative and the shift would index
        // outside hex; 0xC3 gives "%C3".
        const auto byte = static_cast<unsigned char>(b);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[byte >> 4]);
        out += QLatin1Char(hex[byte & 0x0F]);
    }
}

// A field of the map query: the characters that would end it or start an escape are
// written as escapes, the rest stays for OpenURL's encoding.
QString QueryField(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        // "A&B" becomes "A%26B", which EncodeUrl later keeps; a bare "&" would start a new
        // parameter.
        if (c == u'%' || c == u'#' || c == u'&') AppendEscaped(out, QString(c).toUtf8());
        else out += c;
    }
    return out;
}

}  // namespace

QString EncodeUrl(const QString& address) {
    QString out;
    out.reserve(address.size());
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t c = address[i].unicode();
        // "%20" is copied whole, while "50%" has no digits after the sign and becomes "50%25".
        if (c == u'%' && i + 2 < address.size() && IsHexDigit(address[i + 1].unicode()) &&
            IsHexDigit(address[i + 2].unicode())) {
            out += address.mid(i, 3);
            i += 2;
        } else if (IsKeptInUrl(c)) {
            out += QChar(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < address.size() && address[i + 1].isLowSurrogate()) {
            // Both halves are converted together, since one half alone has no valid UTF-8 form.
            AppendEscaped(out, address.mid(i, 2).toUtf8());
            ++i;
        } else {
            AppendEscaped(out, QString(QChar(c)).toUtf8());
        }
    }
    return out;
}

bool OpenURL(const QString& address, bool showError) {
    const QString encoded = EncodeUrl(address);
    try {
        device::IUrlOpener& opener = device::UrlOpener();
        // When the opener accepts the address but then fails to open it, false is returned here
        // without the message below.
        if (opener.CanOpenURL(encoded)) return opener.OpenURL(encoded);
    } catch (const std::exception& e) {
        // The opener answers without raising; should one raise, the address counts as
        // one it cannot open.
        LogMessage(ltExcept, QStringLiteral("OpenURL: ") + rtl::MessageOf(e));
    }
    if (showError) ui::Dialogs::ShowMessage(QStringLiteral("Error: Opening \"%1\" not supported.").arg(address));
    return false;
}

QString MapSearchAddress() {
    std::lock_guard<std::mutex> lock(mapSearchMutex);
    return MapSearchSetting();
}

void SetMapSearchAddress(const QString& address) {
    std::lock_guard<std::mutex> lock(mapSearchMutex);
    MapSearchSetting() = address;
}

bool OpenGeoCode(const TIBF_ClientInfo* client) {
    LogMessage(ltInfo, QStringLiteral("OpenGeoCode launching external web browser for directions..."));
    if (!client) return false;
    const QString query = QueryField(client->StreetAddress1()) + u'+' + QueryField(client->City()) + u'+' +
                          QueryField(client->Zip()) + u'+' + QueryField(client->State());
    // One copy serves both the test for "?" and the joining, so a setting changed meanwhile cannot
    // mix two addresses.
    const QString base = MapSearchAddress();
    return OpenURL(base + (base.contains(u'?') ? QStringLiteral("&q=") : QStringLiteral("?q=")) + query, false);
}
