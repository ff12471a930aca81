// The text face: every family the screens name draws with the face loaded from the
// set-up's font files, whatever the machine's font configuration maps the name to
// (with the URW fonts installed it maps "Helvetica" to Nimbus Sans); the measured
// advances are those of the file; the icon font family stays itself.

#include "platform/ui/Font.h"

#include "platform/ui/TextLayout.h"
#include "platform/ui/internal/QtConvert.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(Font, EveryTextFamilyDrawsWithTheLoadedFace) {
    struct Case {
        const char* family;
        FontStyles style;
    };
    // Names the screens use, letter case as typed, and names the system would map to
    // other faces.
    const Case cases[] = {
        {"", 0},           {"Helvetica", 0},   {"Helvetica", FontBold}, {"helvetica", FontItalic},
        {"Arial", FontBold | FontItalic},      {"Nimbus Sans", 0},      {"Times", 0},
        {"DejaVu Sans", 0},
    };
    for (const Case& c : cases) {
        const QFontInfo info(internal::ToQFont({QString::fromLatin1(c.family), 14, c.style}));
        EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans")) << c.family;
        EXPECT_EQ(info.bold(), (c.style & FontBold) != 0) << c.family;
        EXPECT_EQ(info.italic(), (c.style & FontItalic) != 0) << c.family;
    }

    const QStringList files = TextFaceFiles();
    ASSERT_EQ(files.size(), 4) << files.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(files.first()).fileName(), QStringLiteral("LiberationSans-Regular.ttf"));
    for (const QString& file : files) EXPECT_TRUE(QFileInfo(file).isAbsolute()) << file.toStdString();
}

TEST(Font, TextIsMeasuredWithTheAdvancesOfTheFontFile) {
    RenderedFontFamily(DefaultFontFamily());  // loads the face
    const QStringList files = TextFaceFiles();
    ASSERT_FALSE(files.isEmpty());
    const QRawFont raw(files.first(), 16, QFont::PreferNoHinting);
    ASSERT_TRUE(raw.isValid());
    const QFontMetricsF metrics(internal::ToQFont({DefaultFontFamily(), 16, 0}));
    for (const QChar ch : QStringLiteral("Wim.1")) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(ch));
        ASSERT_EQ(glyphs.size(), 1);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        EXPECT_NEAR(metrics.horizontalAdvance(ch), advances.first().x(), 0.01) << QString(ch).toStdString();
    }
    // The layout the controls use measures the same way.
    TextLayout layout;
    layout.SetFont({QStringLiteral("Helvetica"), 16, 0});
    layout.SetText(QStringLiteral("Wim"));
    EXPECT_NEAR(layout.TextSize().width, metrics.horizontalAdvance(QStringLiteral("Wim")), 0.5);
}

TEST(Font, TheIconFontFamilyKeepsItsOwnDrawings) {
    for (const char* family : {"TAVO", "tavo", "Tavo"})
        EXPECT_EQ(RenderedFontFamily(QString::fromLatin1(family)), QString::fromLatin1(family)) << family;
    EXPECT_EQ(RenderedFontFamily(QStringLiteral("Helvetica")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(RenderedFontFamily(QString()), QStringLiteral("Liberation Sans"));
}

}  // namespace
