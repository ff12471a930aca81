#pragma once
// Handing an address to the device: OpenURL opens a web address in the browser (or
// whatever the device opens it with), OpenGeoCode opens the map search for a client's
// address. Both go through the device's URL opener (platform/device/UrlOpener.h) and
// never raise.

#include <QString>

class TIBF_ClientInfo;

// The address percent-encoded once as a whole: characters that may stand in an
// address (letters, digits, "-._~", the delimiters ":/?#[]@!$&'()*+,;=") and escapes
// already in it ("%" and two hex digits) are kept; every other character, a lone "%"
// included, becomes its UTF-8 bytes as "%XX".
QString EncodeUrl(const QString& address);

// Encodes the address, asks the opener whether it can open it and, when it can, opens
// it and returns the opener's answer. When it cannot: false, after the message
// "Error: Opening "<address as given>" not supported." when `showError` is set.
bool OpenURL(const QString& address, bool showError);

// The map search's web address before its query, a setting: the query "q=" and the
// client's address are appended to it ("?" or, when it holds a query already, "&").
// A public map search at first.
QString MapSearchAddress();
void SetMapSearchAddress(const QString& address);
inline const QString kDefaultMapSearchAddress = QStringLiteral("https://www.google.com/maps");

// Logs "OpenGeoCode launching external web browser for directions..." and opens the
// map search for the client's StreetAddress1, City, Zip and State joined by "+", in
// this order and as stored (an empty field leaves its "+" signs next to each other),
// without the error message. In a field, "%", "#" and "&" are written as their escapes
// first, so the field stays in the query; the whole address is then encoded once by
// OpenURL. Nothing for no client. Returns what OpenURL returns.
bool OpenGeoCode(const TIBF_ClientInfo* client);
