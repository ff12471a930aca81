/*
 * Builds small PDFs with qpdf, then examines PDFs and page images with command-line tools.
 * WriteFixture turns page descriptions into a file; RunTool starts the outside programs, and the
 * syntax check, the JSON reading, the rendering and the text extraction go through it. Rendered
 * pages come back as RGB32 images, PixelRect maps page rectangles onto them, and the pixel
 * counters measure those areas. Page arguments are zero-based, while the titles printed on the
 * fixture pages start at 1. RunWithoutCapabilities stands apart: it runs a piece of work on a
 * thread with fewer rights.
 */
#include "tests/platform/pdf/support/PdfFixtures.h"
#include "tests/support/BoundedWait.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <exception>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace pdftest {

namespace {

// PageRect lists left, top, right, bottom, but a PDF rectangle is written lower-left corner first,
// so the order changes here: kTextRect {72, 720, 96, 696} becomes [72 696 96 720].
QPDFObjectHandle Box(const pdf::PageRect& r) {
    return QPDFObjectHandle::newArray({QPDFObjectHandle::newReal(r.Left, 2), QPDFObjectHandle::newReal(r.Bottom, 2),
                                       QPDFObjectHandle::newReal(r.Right, 2), QPDFObjectHandle::newReal(r.Top, 2)});
}

QPDFObjectHandle Colour(double r, double g, double b) {
    return QPDFObjectHandle::newArray(
        {QPDFObjectHandle::newReal(r, 2), QPDFObjectHandle::newReal(g, 2), QPDFObjectHandle::newReal(b, 2)});
}

// A UTF-16 text string with its byte-order mark, as PDF writers store non-Latin text.
std::string Utf16String(const QString& text) {
    std::string bytes = "\xFE\xFF";
    // High byte first, to match the FE FF mark: U+0416 gives 04 16. Characters beyond 16 bits are
    // already two QChars, so their surrogates come out in the right order.
    for (const QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

// Builds the dictionary without an /AP entry, so a renderer has to draw the annotation from /C,
// /BS and /DA. The result is an indirect object, which AnnotationsByQpdfJson relies on when it
// follows /Annots.
QPDFObjectHandle AnnotationObject(QPDF& qpdf, const FixtureAnnotation& a) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/" + a.subtype));
    dict.replaceKey("/Rect", Box(a.rect));
    dict.replaceKey("/F", QPDFObjectHandle::newInteger(a.flags));
    // An author that is set but empty still writes /T; only std::nullopt leaves the key out.
    if (a.author)
        dict.replaceKey("/T", a.utf16Author ? QPDFObjectHandle::newString(Utf16String(*a.author))
                                            : QPDFObjectHandle::newUnicodeString(a.author->toStdString()));
    // Red borders and blue text: what the renderer draws for them tells them apart from
    // the black fills.
    dict.replaceKey("/C", Colour(1, 0, 0));
    dict.replaceKey("/BS", QPDFObjectHandle::parse("<< /W 3 /S /S >>"));
    if (a.subtype == "FreeText") {
        dict.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 14 Tf 0 0 1 rg"));
        dict.replaceKey("/Contents", QPDFObjectHandle::newUnicodeString("Free text note"));
    }
    if (a.subtype == "Text") dict.replaceKey("/Contents", QPDFObjectHandle::newUnicodeString("A note"));
    return qpdf.makeIndirectObject(dict);
}

// Gives an empty string when the program is not on the PATH, which is what ToolsPresent tests for.
QString Tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

}  // namespace

void WriteFixture(const QString& path, const std::vector<FixturePage>& pages) {
    QPDF qpdf;
    qpdf.emptyPDF();
    QPDFObjectHandle font = qpdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper pagesHelper(qpdf);
    int number = 0;
    for (const FixturePage& page : pages) {
        // The frame is a grey rectangle with a white one on top. On a 612 by 792 page they are 572
        // by 752 at (20, 20) and 564 by 744 at (24, 24), leaving a border 4 points wide; the
        // title's baseline starts at (40, 732). Fractions of a page size are cut off.
        ++number;
        // A grey frame inside the media box and the page's title at its top left.
        std::string content = "0.6 g 20 20 " + std::to_string(int(page.width) - 40) + " " +
                              std::to_string(int(page.height) - 40) + " re f 1 g 24 24 " +
                              std::to_string(int(page.width) - 48) + " " + std::to_string(int(page.height) - 48) +
                              " re f\n0 g BT /F1 24 Tf 40 " + std::to_string(int(page.height) - 60) + " Td (Page " +
                              std::to_string(number) + ") Tj ET\n" + page.content;
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        dict.replaceKey("/MediaBox", Box({0, page.height, page.width, 0}));
        if (page.cropBox) dict.replaceKey("/CropBox", Box(*page.cropBox));
        if (page.rotate) dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotate));
        dict.replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
        // getKey hands back a handle to the same dictionary, so this changes the page's own
        // /Resources. The pages share the single font object.
        dict.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        // The page's extra content runs after the title in the same stream, so it starts with
        // black as the fill colour.
        dict.replaceKey("/Contents", qpdf.newStream(content));
        QPDFObjectHandle annots = QPDFObjectHandle::newArray();
        for (const FixtureAnnotation& a : page.annotations) annots.appendItem(AnnotationObject(qpdf, a));
        if (!page.annotations.empty()) dict.replaceKey("/Annots", annots);
        // false appends the page at the end, keeping the order of the vector.
        pagesHelper.addPage(QPDFPageObjectHelper(qpdf.makeIndirectObject(dict)), false);
    }
    const std::string fileName = path.toStdString();  // the writer keeps the pointer
    QPDFWriter writer(qpdf, fileName.c_str());
    writer.write();
}

// The authors cover three cases: no /T at all, a filled one and an empty one. Results read back in
// /Annots order follow this order.
FixturePage FieldsPage() {
    FixturePage page;
    page.annotations = {
        {"Text", kTextRect, 4, std::nullopt},
        {"Square", kSquareRect, 4, QStringLiteral("sq")},
        {"Circle", kCircleRect, 4, QString()},
        {"FreeText", kFreeTextRect, 4, QStringLiteral("free")},
    };
    return page;
}

ToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(Tool(program.toLatin1().constData()), arguments);
    ToolRun run;
    // A program that is missing, crashes or runs past 60 seconds ends up here. exitCode then keeps
    // its -1, so callers that compare it with 0 see a failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // Waits for the killed process to go before the QProcess object is destroyed.
        process.waitForFinished();
        run.err = "did not end";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

bool ToolsPresent() {
    return !Tool("qpdf").isEmpty() && !Tool("pdftoppm").isEmpty() && !Tool("pdftotext").isEmpty();
}

::testing::AssertionResult PassesQpdfCheck(const QString& path) {
    const ToolRun run = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // Both conditions are needed: qpdf also uses its exit code for warnings, and the sentence
    // confirms that the check ran through.
    if (run.exitCode == 0 && run.out.contains("No syntax or stream encoding errors found"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << path.toStdString() << " exit " << run.exitCode << ":\n"
                                         << run.out.toStdString() << run.err.toStdString();
}

std::vector<JsonAnnotation> AnnotationsByQpdfJson(const QString& path, int page) {
    const ToolRun run = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=pages"),
                                                         QStringLiteral("--json-key=qpdf"), path});
    std::vector<JsonAnnotation> result;
    const QJsonObject root = QJsonDocument::fromJson(run.out).object();
    // The "qpdf" value is an array whose second element maps object names to objects. Missing keys
    // and indexes give empty values, so unreadable output ends as an empty list.
    const QJsonObject objects = root.value(u"qpdf").toArray().at(1).toObject();
    const QString pageRef = root.value(u"pages").toArray().at(page).toObject().value(u"object").toString();
    // Looks up a reference such as "5 0 R" under the key "obj:5 0 R" and returns its dictionary,
    // or an empty one when there is none.
    const auto valueOf = [&](const QString& ref) {
        return objects.value(QStringLiteral("obj:") + ref).toObject().value(u"value").toObject();
    };
    // Expects /Annots as an array directly in the page dictionary, with references as its entries,
    // which is how WriteFixture lays it out.
    for (const QJsonValue ref : valueOf(pageRef).value(u"/Annots").toArray()) {
        const QJsonObject annotation = valueOf(ref.toString());
        JsonAnnotation a;
        a.hasAuthor = annotation.contains(u"/T");
        // Text strings show as "u:" and the text; binary ones as "b:" and hex digits.
        const QString author = annotation.value(u"/T").toString();
        // "u:sq" becomes "sq", while a binary string keeps its "b:" prefix. An empty /T and a
        // missing one both give an empty author; hasAuthor tells them apart.
        a.author = author.startsWith(u"u:") ? author.mid(2) : author;
        a.flags = annotation.value(u"/F").toInt();
        result.push_back(a);
    }
    return result;
}

QString ScreenshotDir() {
    const QString dir = QStringLiteral(KELVANE_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

QImage RenderWithPdftoppm(const QString& path, int page, int dpi, const QString& name) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // pdftoppm counts pages from 1, so page 0 is asked for as 1 to 1. -singlefile keeps the page
    // number out of the file name, so the image is exactly prefix plus ".png".
    const ToolRun run = RunTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page + 1),
                                 QStringLiteral("-l"), QString::number(page + 1), QStringLiteral("-png"),
                                 QStringLiteral("-cropbox"), QStringLiteral("-singlefile"), path, prefix});
    if (run.exitCode != 0) {
        ADD_FAILURE() << "pdftoppm failed: " << run.err.toStdString();
        return {};
    }
    // The image is loaded into memory here because the temporary folder is deleted on return.
    QImage image(prefix + QStringLiteral(".png"));
    if (!name.isEmpty()) image.save(ScreenshotDir() + u'/' + name + QStringLiteral(".png"));
    return image.convertToFormat(QImage::Format_RGB32);
}

QString TextOfPage(const QString& path, int page) {
    // The final "-" sends the text to standard output, where RunTool collects it.
    const ToolRun run = RunTool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-f"), QString::number(page + 1), QStringLiteral("-l"),
                                 QString::number(page + 1), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                 QStringLiteral("-")});
    return QString::fromUtf8(run.out).remove(u'\f');
}

QRect PixelRect(const pdf::PageGeometry& geometry, const QImage& image, const pdf::PageRect& rect) {
    const QSizeF view = image.size();
    const QPointF a = geometry.PageToDevice(view, QPointF(rect.Left, rect.Top));
    const QPointF b = geometry.PageToDevice(view, QPointF(rect.Right, rect.Bottom));
    // Mapping can swap the corners, as page y grows upwards and image y downwards, hence
    // normalized(). toAlignedRect rounds outwards to whole pixels: 10.2 to 20.7 covers pixels 10
    // to 20.
    return QRectF(a, b).normalized().toAlignedRect();
}

int DarkPixels(const QImage& image, const QRect& area, int threshold) {
    int count = 0;
    // Clipping keeps pixel() inside the image. With no overlap the rectangle is empty, its bottom
    // lies above its top, and the count is 0. QRect's right and bottom are the last pixels inside,
    // so the loops include them.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // At the default threshold of 100 black text counts, but the grey frame (about 153 per
            // channel), red borders and blue text do not.
            if (qRed(p) < threshold && qGreen(p) < threshold && qBlue(p) < threshold) ++count;
        }
    return count;
}

int RedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Pure red counts, but an edge pixel blended half with white, about (255, 128, 128),
            // does not.
            if (qRed(p) > 180 && qGreen(p) < 120 && qBlue(p) < 120) ++count;
        }
    return count;
}

int DifferentPixelsOutside(const QImage& a, const QImage& b, const std::vector<QRect>& except) {
    // Images of different sizes cannot be compared pixel by pixel, so the whole area of the first
    // is reported, whatever the exceptions are.
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool skipped = false;
            for (const QRect& r : except) skipped = skipped || r.contains(x, y);
            if (!skipped && a.pixel(x, y) != b.pixel(x, y)) ++count;
        }
    return count;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FolderEntries(const QString& folder) {
    // System adds entries such as broken links and sockets that would otherwise be left out.
    // Sorting by name lets two listings be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void RunWithoutCapabilities(std::initializer_list<int> capabilities, const std::function<void()>& work) {
    // Both variables are written on the other thread and read only after Join.
    std::exception_ptr failure;
    bool dropped = false;
    testsupport::TestThread thread("the work without the capabilities", [&] {
        // Capabilities belong to each thread: dropping them here leaves the others as
        // they are, and they go with the thread.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 spreads the capability bits over two 32-bit words, so the kernel reads and
        // fills two elements.
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0) return;
        // Capability 1 is bit 1 of data[0], and 39 would be bit 7 of data[1]. Only the effective
        // set is cleared, as that is the one permission checks use.
        for (const int cap : capabilities) data[cap / 32].effective &= ~(1u << (cap % 32));
        if (syscall(SYS_capset, &header, data) != 0) return;
        // Set only after both system calls succeed. On an early return the work does not run, and
        // the caller's thread records a test failure.
        dropped = true;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    thread.Join();
    if (!dropped) {
        ADD_FAILURE() << "the capabilities could not be dropped";
        return;
    }
    // Rethrown on the calling thread, so the caller can catch it as if it had run the work itself.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace pdftest
