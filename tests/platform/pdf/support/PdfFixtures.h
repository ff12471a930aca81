#pragma once
// Fixture PDF documents built with qpdf, and the command-line tools that check what the
// PDF layer writes: qpdf (--check, --json), pdftoppm (renders) and pdftotext (text).

#include "platform/pdf/PageGeometry.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pdftest {

struct FixtureAnnotation {
    std::string subtype;        // "Text", "Square", "Circle", "FreeText"
    pdf::PageRect rect;
    int flags = 4;              // Print
    std::optional<QString> author;  // /T; none: no key
    bool utf16Author = false;   // /T written as UTF-16 even when PDFDocEncoding would do
};

struct FixturePage {
    double width = 612;
    double height = 792;
    int rotate = 0;
    std::optional<pdf::PageRect> cropBox;
    std::vector<FixtureAnnotation> annotations;
    // Extra content drawn after the page's grey frame and title.
    std::string content;
};

// Writes the pages as a PDF file.
void WriteFixture(const QString& path, const std::vector<FixturePage>& pages);

// A page with one annotation of each kind the tests use: Text, Square (author "sq"),
// Circle, FreeText, at the rectangles below.
FixturePage FieldsPage();
inline constexpr pdf::PageRect kTextRect{72, 720, 96, 696};
inline constexpr pdf::PageRect kSquareRect{100, 600, 300, 540};
inline constexpr pdf::PageRect kCircleRect{350, 600, 410, 540};
inline constexpr pdf::PageRect kFreeTextRect{100, 460, 300, 420};

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a command-line tool to its end (a minute at most).
ToolRun RunTool(const QString& program, const QStringList& arguments);
// Whether qpdf and the poppler tools are installed; the tests that need them fail with
// the setup's name otherwise.
bool ToolsPresent();

// `qpdf --check` of the file passes: exit code 0 and no error reported.
::testing::AssertionResult PassesQpdfCheck(const QString& path);

// The annotation dictionaries of a page as `qpdf --json` shows them: their /T as text
// and /F, in /Annots order.
struct JsonAnnotation {
    QString author;
    bool hasAuthor = false;
    int flags = 0;
};
std::vector<JsonAnnotation> AnnotationsByQpdfJson(const QString& path, int page);

// A page rendered by pdftoppm at `dpi`, its crop box as viewers show it; the PNG is also kept as <name>.png in the
// screenshot folder when a name is given.
QImage RenderWithPdftoppm(const QString& path, int page, int dpi, const QString& name = QString());
// The text pdftotext reads from a page (annotations' appearances included), without
// the page break.
QString TextOfPage(const QString& path, int page);

// The rectangle of a page rectangle on an image of the whole page.
QRect PixelRect(const pdf::PageGeometry& geometry, const QImage& image, const pdf::PageRect& rect);
// Pixels of `area` darker than `threshold` in every channel.
int DarkPixels(const QImage& image, const QRect& area, int threshold = 100);
// Pixels of `area` whose colour is mostly red (an annotation's border in the fixtures).
int RedPixels(const QImage& image, const QRect& area);
// Pixels that differ between the images outside every rectangle of `except`.
int DifferentPixelsOutside(const QImage& a, const QImage& b, const std::vector<QRect>& except);

// A file's bytes (empty when it cannot be read).
QByteArray FileBytes(const QString& path);
// The names in a folder, hidden ones too.
QStringList FolderEntries(const QString& folder);

// Runs `work` on a thread of its own without the capabilities named (CAP_DAC_OVERRIDE,
// CAP_FOWNER ...): that thread is refused what the file permissions refuse, as a user's
// would be, while the tests run as root. An exception of `work` comes out here.
void RunWithoutCapabilities(std::initializer_list<int> capabilities, const std::function<void()>& work);

// The screenshot folder of the build (made when missing).
QString ScreenshotDir();

}  // namespace pdftest
