#pragma once
// zlib streams (RFC 1950): inflation of compressed data received from outside, with
// a limit on the size it may inflate to.

#include "platform/rtl/Exception.h"

#include <QByteArray>

namespace net {

// The data is not a complete zlib stream, or inflates beyond the limit.
class EZlibError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EZlibError"); }
};

// The data inflates beyond the limit (what it holds so far reads).
class EZlibTooLarge : public EZlibError {
public:
    using EZlibError::EZlibError;
    QString ClassName() const override { return QStringLiteral("EZlibTooLarge"); }
};

// The inflated bytes of a zlib stream; bytes after the stream's end are ignored.
// Raises EZlibError for damaged or truncated data and, before holding more than
// maxOutput bytes, EZlibTooLarge for data that inflates beyond maxOutput.
QByteArray ZlibInflate(const QByteArray& data, qint64 maxOutput);

}  // namespace net
