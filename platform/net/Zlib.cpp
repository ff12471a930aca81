/*
 * Inflates a zlib stream held in memory through a fixed 64 KiB buffer, adding each piece to the
 * result only after checking it against the caller's limit. The stream must reach its end marker,
 * otherwise the bytes gathered so far are dropped and an error is raised.
 */
#include "platform/net/Zlib.h"

#include <zlib.h>


namespace net {

QByteArray ZlibInflate(const QByteArray& data, qint64 maxOutput) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw EZlibError(QStringLiteral("The zlib stream could not be set up"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[64 * 1024];
    int rc = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const qint64 produced = qint64(sizeof chunk - stream.avail_out);
        // Checked before appending: with a limit of 100000, the first 65536 bytes are kept and a
        // second full chunk, making 131072, raises. Output of exactly the limit passes.
        if (out.size() + produced > maxOutput) {
            inflateEnd(&stream);
            throw EZlibTooLarge(QStringLiteral("The compressed data inflates to more than %1 bytes").arg(maxOutput));
        }
        out.append(chunk, qsizetype(produced));
        // No progress with input left and room to write: the stream is damaged.
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0) {
            rc = Z_BUF_ERROR;
            break;
        }
    } while (rc != Z_STREAM_END);
    const char* reason = stream.msg;
    inflateEnd(&stream);
    // Empty or truncated input ends here as Z_BUF_ERROR, for which zlib may leave no message,
    // hence the text of its own.
    if (rc != Z_STREAM_END) {
        const QString detail = reason ? QString::fromLatin1(reason)
                                      : (rc == Z_BUF_ERROR ? QStringLiteral("unexpected end of data") : QStringLiteral("error %1").arg(rc));
        throw EZlibError(QStringLiteral("The data is not a valid zlib stream: %1").arg(detail));
    }
    return out;
}

}  // namespace net
