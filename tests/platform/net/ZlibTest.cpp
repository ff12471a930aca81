// Inflation of zlib streams: the round trip, damaged and truncated data, and the
// limit on the inflated size.

#include "platform/net/Zlib.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using net::EZlibError;
using net::ZlibInflate;

// A zlib stream: qCompress writes four bytes of length before one.
QByteArray Deflate(const QByteArray& data) { return qCompress(data).mid(4); }

TEST(ZlibTest, InflatesAStream) {
    const QByteArray text = QByteArray(R"({"fundingSources":[]})").repeated(1000);
    EXPECT_EQ(ZlibInflate(Deflate(text), text.size()), text);
    EXPECT_EQ(ZlibInflate(QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8), 0), QByteArray());
    // Bytes after the end of the stream are ignored.
    EXPECT_EQ(ZlibInflate(Deflate("abc") + "trailing", 3), QByteArray("abc"));
}

TEST(ZlibTest, RefusesDataThatIsNotAStream) {
    const QByteArray stream = Deflate(QByteArray("some text to compress").repeated(50));
    QByteArray damaged = stream;
    damaged[10] = char(damaged[10] ^ 0x55);
    for (const QByteArray& data : {QByteArray("plain text"), QByteArray(), stream.left(stream.size() / 2), damaged})
        EXPECT_THROW(ZlibInflate(data, 1 << 20), EZlibError) << data.toHex().toStdString();
}

TEST(ZlibTest, RefusesToInflateBeyondTheLimit) {
    const QByteArray bomb = Deflate(QByteArray(10 * 1024 * 1024, '\0'));
    ASSERT_LT(bomb.size(), 20000);
    try {
        ZlibInflate(bomb, 1024 * 1024);
        FAIL() << "no error";
    } catch (const EZlibError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The compressed data inflates to more than 1048576 bytes"));
    }
}

}  // namespace
