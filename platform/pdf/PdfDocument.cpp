/*
 * Keeps one parsed qpdf document in memory, which reads, edits and saves work on, and a separate
 * poppler copy for drawing. Open fills the Impl and checks that both libraries accept the file.
 * AddText and AddPicture enter a resource on the page, then pass drawing operators to
 * AppendContent, which, like SetAnnotation, marks the poppler copy stale; the next Render rebuilds
 * it through Impl::Rendered. SaveAs writes the qpdf document and leaves the copy alone. Geometry,
 * the annotation methods and the two Add methods run inside Guarded, which turns library errors
 * into EPdfError.
 */
#include "platform/pdf/PdfDocument.h"

#include "platform/log/Log.h"
#include "platform/pdf/internal/ContentText.h"

#include <poppler-qt6.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <unistd.h>

namespace pdf {

namespace {

// poppler's complaints about a damaged document go to the log instead of stderr.
void LogPopplerMessage(const QString& message, const QVariant&) {
    LogMessage(ltDebug, QStringLiteral("PDF renderer: %1").arg(message));
}

// poppler's error function is one setting for the whole process, so the first Open installs it and
// later calls do nothing.
void RoutePopplerMessages() {
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(LogPopplerMessage, QVariant()); });
}

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The what() text of a QPDFExc also carries the file name and position; the detail alone is
// enough, as the callers put the file name into their messages themselves.
QString ErrorText(const std::exception& e) {
    if (const auto* qpdfError = dynamic_cast<const QPDFExc*>(&e)) return Utf8(qpdfError->getMessageDetail());
    return QString::fromUtf8(e.what());
}

// Names are compared with their slash, as qpdf returns them.
AnnotationSubtype SubtypeOf(const std::string& name) {
    if (name == "/Text") return AnnotationSubtype::Text;
    if (name == "/Square") return AnnotationSubtype::Square;
    if (name == "/Circle") return AnnotationSubtype::Circle;
    if (name == "/FreeText") return AnnotationSubtype::FreeText;
    return AnnotationSubtype::Other;
}

// A box array as a page rectangle; none when it is not four numbers.
std::optional<PageRect> RectOf(QPDFObjectHandle box) {
    if (!box.isArray() || box.getArrayNItems() != 4) return {};
    double v[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = box.getArrayItem(i);
        if (!item.isNumber()) return {};
        v[i] = item.getNumericValue();
    }
    // A PDF box lists x1 y1 x2 y2 while PageRect holds Left, Top, Right, Bottom, hence the order
    // 0, 3, 2, 1. The corners may come swapped: [200 50 100 10] becomes Left 100, Top 50, Right
    // 200, Bottom 10.
    return PageRect{v[0], v[3], v[2], v[1]}.Normalized();
}

// Streams what QPDFWriter writes into the save file.
class SaveFilePipeline : public Pipeline {
public:
    // The null next pipeline makes this the end of the chain. The file is held by reference and
    // must outlive the pipeline, so SaveAs declares it first.
    explicit SaveFilePipeline(QSaveFile& file) : Pipeline("save file", nullptr), m_file(file) {}
    void write(unsigned char const* data, size_t length) override {
        // A short write is remembered, not thrown: the writer runs on to its end, later data is
        // dropped, and SaveAs asks Failed() before it commits.
        if (m_failed) return;
        if (m_file.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) m_failed = true;
    }
    // Nothing is flushed here; SaveAs flushes and syncs once the writer is done.
    void finish() override {}
    bool Failed() const { return m_failed; }

private:
    QSaveFile& m_file;
    bool m_failed = false;
};

// Counts the image objects a content stream draws: inline images, and Do operators
// whose XObject is an image.
class ImageCounter : public QPDFObjectHandle::ParserCallbacks {
public:
    explicit ImageCounter(QPDFObjectHandle xobjects) : m_xobjects(std::move(xobjects)) {}
    // Operands arrive before their operator, so m_name holds a name only while that name is the
    // last operand seen. With /Im1 Do the lookup uses /Im1; with /Im1 5 Do the number has cleared
    // it and nothing counts. An image drawn twice counts twice.
    void handleObject(QPDFObjectHandle object) override {
        if (object.isInlineImage()) {
            ++m_count;
        } else if (object.isOperator()) {
            if (object.getOperatorValue() == "Do" && !m_name.empty() && m_xobjects.isDictionary()) {
                QPDFObjectHandle xobject = m_xobjects.getKey(m_name);
                // A form XObject fails this test, and its own content is not entered.
                if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Image")) ++m_count;
            }
            m_name.clear();
        } else if (object.isName()) {
            m_name = object.getName();
        } else {
            m_name.clear();
        }
    }
    void handleEOF() override {}
    int Count() const { return m_count; }

private:
    // May be null or no dictionary at all when the page has no XObject resources; then just inline
    // images count.
    QPDFObjectHandle m_xobjects;
    std::string m_name;
    int m_count = 0;
};

// Runs `work`; a failure of the PDF library inside (a damaged object read only now)
// comes out as EPdfError, the system's own exceptions as they are.
template <class Work>
auto Guarded(const QString& fileName, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const rtl::Exception&) {
        // This handler has to stand before the general one, so that an EListError from Page or an
        // EArgumentException reaches the caller with its own type and text.
        throw;
    } catch (const std::exception& e) {
        throw EPdfError(QStringLiteral("The PDF document %1 cannot be read: %2").arg(fileName, ErrorText(e)));
    }
}

}  // namespace

// Members are destroyed in reverse order: the object handles in fonts and pages go first, then the
// QPDF, and after it the bytes it reads from. Keep source declared above qpdf.
struct Document::Impl {
    QString fileName;
    // The file's bytes: the parser reads from them for the life of the document.
    std::string source;
    std::unique_ptr<QPDF> qpdf;
    // Filled once by Open and not resized afterwards, so the references that Page returns stay
    // valid.
    std::vector<QPDFPageObjectHelper> pages;
    // The renderer's copy, made again from the changed document before the next render.
    mutable std::unique_ptr<Poppler::Document> rendered;
    // Set by each change that has to show and cleared once a rebuild has succeeded; mutable
    // because Render is const.
    mutable bool renderedStale = false;
    // Pages whose earlier content has been wrapped in q/Q, so added content draws in the
    // page's own coordinates whatever graphics state the earlier content leaves.
    std::set<int> wrappedPages;
    // The font objects added, by base font.
    std::map<QString, QPDFObjectHandle> fonts;

    // Raises before the cast to size_t, which would turn -1 into a huge index. The methods that
    // change a page come through here first, so a bad page number leaves the document untouched.
    QPDFPageObjectHelper& Page(int page) {
        if (page < 0 || page >= int(pages.size()))
            throw rtl::EListError(QStringLiteral("PDF page index out of bounds (%1)").arg(page));
        return pages[size_t(page)];
    }

    // The page's annotation dictionaries, in order.
    std::vector<QPDFObjectHandle> AnnotationObjects(int page) {
        std::vector<QPDFObjectHandle> result;
        QPDFObjectHandle annots = Page(page).getObjectHandle().getKey("/Annots");
        if (!annots.isArray()) return result;
        // Items that are not dictionaries take no number: in [null A B], A is 0 and B is 1. The
        // handles refer to the document's own objects, so replacing a key through one changes the
        // document.
        for (QPDFObjectHandle item : annots.aitems())
            if (item.isDictionary()) result.push_back(item);
        return result;
    }

    // Counts through the same list as Annotations, so an Index taken from there finds the same
    // dictionary here.
    QPDFObjectHandle AnnotationObject(int page, int index) {
        std::vector<QPDFObjectHandle> annotations = AnnotationObjects(page);
        if (index < 0 || index >= int(annotations.size()))
            throw rtl::EListError(QStringLiteral("PDF annotation index out of bounds (%1)").arg(index));
        return annotations[size_t(index)];
    }

    // The page's resource subdictionary of `kind` (/Font, /XObject), made the page's own
    // so that what is added there does not reach other pages.
    QPDFObjectHandle OwnResources(int page, const char* kind) {
        QPDFObjectHandle pageObject = Page(page).getObjectHandle();
        // The true asks qpdf to give the page its own copy when the resources are inherited or
        // held by reference; otherwise a name added here would show up on other pages too.
        QPDFObjectHandle resources = Page(page).getAttribute("/Resources", true);
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            pageObject.replaceKey("/Resources", resources);
        }
        QPDFObjectHandle sub = resources.getKey(kind);
        if (!sub.isDictionary()) {
            sub = QPDFObjectHandle::newDictionary();
        } else if (sub.isIndirect()) {
            // An indirect subdictionary may serve several pages, so a direct copy takes its place.
            // On the next call it is already direct and is used as it stands.
            sub = sub.shallowCopy();
        }
        // Handles share the dictionary they refer to, so an entry the caller later adds to sub
        // lands in the page's resources.
        resources.replaceKey(kind, sub);
        return sub;
    }

    // A resource name for `object` in `dictionary`: the one it already has there, else
    // `prefix` with the first free number.
    static std::string ResourceName(QPDFObjectHandle dictionary, QPDFObjectHandle object, const std::string& prefix) {
        // Reusing the name lets several Helvetica texts on one page share one font entry. A newly
        // made image stream is not listed yet and gets a fresh name.
        for (const auto& [key, value] : dictionary.getDictAsMap())
            if (value.isIndirect() && value.getObjGen() == object.getObjGen()) return key;
        for (int n = 1;; ++n) {
            // With /FillF1 and /FillF2 taken the result is /FillF3. Testing each name also steps
            // past any that the file brought along.
            const std::string name = prefix + std::to_string(n);
            if (!dictionary.hasKey(name)) return name;
        }
    }

    // Adds a new stream instead of editing an old one. After two texts the page reads: q, earlier
    // content, Q, first text, second text.
    void AppendContent(int page, const std::string& content) {
        QPDFPageObjectHelper& helper = Page(page);
        // Wrapping once is enough, because the content that AddText and AddPicture pass in
        // restores the graphics state with its own closing Q.
        if (!wrappedPages.count(page)) {
            helper.addPageContents(qpdf->newStream("q\n"), true);
            // The newline in front keeps Q apart from the last token of the earlier content.
            helper.addPageContents(qpdf->newStream("\nQ\n"), false);
            wrappedPages.insert(page);
        }
        helper.addPageContents(qpdf->newStream(content), false);
        renderedStale = true;
    }

    // Makes one font object per base font for the whole document, so a second page that asks for
    // Helvetica gets the same object.
    QPDFObjectHandle FontObject(const QString& baseFont) {
        auto it = fonts.find(baseFont);
        if (it != fonts.end()) return it->second;
        QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
        font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
        font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
        font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + baseFont.toStdString()));
        // Has to match the bytes that EncodeWinAnsi produces for AddText, or accented letters and
        // typographic signs would show as other characters.
        font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
        // Being indirect gives the font the object number by which ResourceName recognises it.
        font = qpdf->makeIndirectObject(font);
        fonts.emplace(baseFont, font);
        return font;
    }

    // The renderer's copy of the document as it is now.
    Poppler::Document& Rendered() const {
        // Until the first change the file's own bytes are loaded; after one, qpdf writes its
        // present state to memory instead. The returned reference is good until a later rebuild
        // replaces the document.
        if (renderedStale || !rendered) {
            QByteArray bytes;
            if (renderedStale) {
                QPDFWriter writer(*qpdf);
                writer.setOutputMemory();
                // Streams pass through as they are: no decoding, compressing or
                // encrypting for a copy that only the renderer reads.
                writer.setDecodeLevel(qpdf_dl_none);
                writer.setCompressStreams(false);
                writer.setPreserveEncryption(false);
                writer.write();
                std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
                bytes = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
            } else {
                bytes = QByteArray(source.data(), qsizetype(source.size()));
            }
            std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
            // Throwing here leaves the stale mark and any older copy as they were, so the next
            // call tries again. A locked document is one still waiting for a password.
            if (!document || document->isLocked())
                throw EPdfError(QStringLiteral("The PDF document %1 cannot be shown.").arg(fileName));
            document->setRenderHint(Poppler::Document::Antialiasing);
            document->setRenderHint(Poppler::Document::TextAntialiasing);
            rendered = std::move(document);
            renderedStale = false;
        }
        return *rendered;
    }
};

QString UndrawableCharacters(const QString& text) {
    QString replaced;
    detail::EncodeWinAnsi(text, &replaced);
    QString unique;
    // Goes by whole code points, so a character that takes two UTF-16 units is not split. The
    // contains test keeps the first occurrence of each.
    for (const char32_t c : replaced.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (!unique.contains(character)) unique += character;
    }
    return unique;
}

Document::Document(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}
// Defined here because deleting the unique_ptr needs the complete Impl, which the header only
// declares.
Document::~Document() = default;

std::unique_ptr<Document> Document::Open(const QString& fileName) {
    RoutePopplerMessages();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPdfError(QStringLiteral("The PDF file %1 cannot be read: %2").arg(fileName, file.errorString()));
    // A read that breaks off still returns the bytes it got, so error() has to be asked as well.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EPdfError(QStringLiteral("The PDF file %1 cannot be read: %2").arg(fileName, file.errorString()));

    auto impl = std::make_unique<Impl>();
    impl->fileName = fileName;
    // Has to be filled before processMemoryFile and left alone afterwards, since qpdf goes on
    // reading from this buffer.
    impl->source.assign(bytes.constData(), size_t(bytes.size()));
    impl->qpdf = std::make_unique<QPDF>();
    // Stops qpdf from printing its warnings; they are still collected, and the loop below logs
    // them.
    impl->qpdf->setSuppressWarnings(true);
    try {
        impl->qpdf->processMemoryFile(fileName.toUtf8().constData(), impl->source.data(), impl->source.size());
        // Stays inside the try because a file can parse and still have a broken page tree.
        impl->pages = QPDFPageDocumentHelper(*impl->qpdf).getAllPages();
    } catch (const std::exception& e) {
        throw EPdfError(QStringLiteral("The file %1 is not a PDF document that can be opened: %2").arg(fileName, ErrorText(e)));
    }
    for (const QPDFExc& warning : impl->qpdf->getWarnings())
        LogMessage(ltInfo, QStringLiteral("PDF %1: %2").arg(fileName, Utf8(warning.getMessageDetail())));
    // The renderer must be able to read it as well (a password it lacks, for one).
    impl->Rendered();
    // The constructor is private, out of reach for make_unique.
    return std::unique_ptr<Document>(new Document(std::move(impl)));
}

const QString& Document::FileName() const { return m->fileName; }

int Document::PageCount() const { return int(m->pages.size()); }

PageGeometry Document::Geometry(int page) const {
    return Guarded(m->fileName, [&] {
        QPDFPageObjectHelper& helper = m->Page(page);
        // A media box that is missing or not four numbers falls back to 612 by 792 points, US
        // Letter.
        PageRect box = RectOf(helper.getMediaBox()).value_or(PageRect{0, 792, 612, 0});
        // The crop box shows only within the media box.
        if (const std::optional<PageRect> crop = RectOf(helper.getAttribute("/CropBox", false))) {
            // Takes the overlap of the two boxes: media 0 to 612 and crop -10 to 600 across give 0
            // to 600. If they do not overlap, or only touch, the crop box is ignored and the whole
            // media box shows.
            const PageRect clipped{std::max(box.Left, crop->Left), std::min(box.Top, crop->Top),
                                   std::min(box.Right, crop->Right), std::max(box.Bottom, crop->Bottom)};
            if (clipped.Width() > 0 && clipped.Height() > 0) box = clipped;
        }
        QPDFObjectHandle rotate = helper.getAttribute("/Rotate", false);
        // A missing or non-integer /Rotate counts as 0; the PageGeometry constructor brings other
        // values into range.
        return PageGeometry(box, rotate.isInteger() ? rotate.getIntValueAsInt() : 0);
    });
}

int Document::AnnotationCount(int page) const {
    return Guarded(m->fileName, [&] { return int(m->AnnotationObjects(page).size()); });
}

std::vector<Annotation> Document::Annotations(int page) const {
    return Guarded(m->fileName, [&] {
        std::vector<Annotation> result;
        int index = 0;
        // A missing or wrongly typed entry does not fail the list: the field keeps its default,
        // and an unusable /Rect gives a rectangle of zeros.
        for (QPDFObjectHandle object : m->AnnotationObjects(page)) {
            Annotation a;
            a.Index = index++;
            QPDFObjectHandle subtype = object.getKey("/Subtype");
            if (subtype.isName()) {
                a.Subtype = SubtypeOf(subtype.getName());
                // Cuts off the slash, so /Square becomes Square.
                a.SubtypeName = Utf8(subtype.getName().substr(1));
            }
            a.Rectangle = RectOf(object.getKey("/Rect")).value_or(PageRect{});
            QPDFObjectHandle flags = object.getKey("/F");
            a.Flags = flags.isInteger() ? flags.getIntValueAsInt() : 0;
            QPDFObjectHandle author = object.getKey("/T");
            // PDF text strings may be held in UTF-16 or PDFDocEncoding; getUTF8Value turns either
            // into UTF-8.
            if (author.isString()) a.AuthorText = Utf8(author.getUTF8Value());
            result.push_back(std::move(a));
        }
        return result;
    });
}

// Builds the page's whole list to return one entry, so a loop over a page is cheaper with
// Annotations.
Annotation Document::GetAnnotation(int page, int index) const {
    std::vector<Annotation> annotations = Annotations(page);
    if (index < 0 || index >= int(annotations.size()))
        throw rtl::EListError(QStringLiteral("PDF annotation index out of bounds (%1)").arg(index));
    return annotations[size_t(index)];
}

// The index parameter picks the target; annotation.Index is not looked at. An empty AuthorText is
// written as an empty /T, even where the key was missing before.
void Document::SetAnnotation(int page, int index, const Annotation& annotation) {
    return Guarded(m->fileName, [&] {
        QPDFObjectHandle object = m->AnnotationObject(page, index);
        object.replaceKey("/T", QPDFObjectHandle::newUnicodeString(annotation.AuthorText.toStdString()));
        object.replaceKey("/F", QPDFObjectHandle::newInteger(annotation.Flags));
        // The flags decide whether an annotation is drawn, so the renderer's copy no longer
        // matches.
        m->renderedStale = true;
    });
}

QString Document::AddText(int page, const QString& text, const QString& fontName, double fontSize, double x, double y,
                          QRgb colour, double angle, const QString& logName) {
    return Guarded(m->fileName, [&] {
        // Raises for a bad page before any font or resource is added.
        m->Page(page);
        // Written as a negation so that NaN is refused too.
        if (!(fontSize > 0)) throw rtl::EArgumentException(QStringLiteral("The font size must be above 0"));
        QString baseFont = detail::StandardFontName(fontName);
        // An empty name asks for the default and is not logged; a name that was given but not
        // recognised is.
        if (baseFont.isEmpty() && !fontName.trimmed().isEmpty()) {
            LogMessage(ltInfo, QStringLiteral("PDF text of %1: the font \"%2\" is not a standard font; Helvetica drawn instead")
                                   .arg(logName, fontName));
        }
        if (baseFont.isEmpty()) baseFont = QStringLiteral("Helvetica");
        QString replaced;
        const QByteArray encoded = detail::EncodeWinAnsi(text, &replaced);
        if (!replaced.isEmpty())
            LogMessage(ltInfo, QStringLiteral("PDF text of %1: characters outside the font's encoding drawn as \"?\": %2")
                                   .arg(logName, replaced));

        // The order matters: the page needs its own font dictionary before a name is looked up in
        // it, and the entry has to exist before the content refers to that name.
        QPDFObjectHandle fonts = m->OwnResources(page, "/Font");
        QPDFObjectHandle font = m->FontObject(baseFont);
        const std::string name = Impl::ResourceName(fonts, font, "/FillF");
        fonts.replaceKey(name, font);

        const double radians = angle * M_PI / 180.0;
        const double c = std::cos(radians), s = std::sin(radians);
        using detail::Number;
        std::string content = "q\n";
        // The rg operator takes components from 0 to 1, so an orange of 255, 128, 0 becomes about
        // 1, 0.502, 0.
        content += Number(qRed(colour) / 255.0) + " " + Number(qGreen(colour) / 255.0) + " " + Number(qBlue(colour) / 255.0) +
                   " rg\nBT\n" + name + " " + Number(fontSize) + " Tf\n";
        // The text matrix turns the line about its start point. At 0 degrees it is 1 0 0 1 x y; at
        // 90 degrees it is in effect 0 1 -1 0 x y, and the line runs up the page.
        content += Number(c) + " " + Number(s) + " " + Number(-s) + " " + Number(c) + " " + Number(x) + " " + Number(y) +
                   " Tm\n";
        // The closing Q undoes the fill colour, so content added later does not inherit it.
        content += detail::StringLiteral(encoded) + " Tj\nET\nQ\n";
        m->AppendContent(page, content);
        return replaced;
    });
}

int Document::AddPicture(int page, const QImage& picture, double x, double y, double width, double height) {
    return Guarded(m->fileName, [&] {
        m->Page(page);
        if (picture.isNull()) throw rtl::EArgumentException(QStringLiteral("The picture to draw is empty"));
        // As with the font size, the negations refuse NaN as well.
        if (!(width > 0) || !(height > 0))
            throw rtl::EArgumentException(QStringLiteral("The picture's width and height must be above 0"));
        // This format keeps colours unmultiplied by alpha, in one QRgb per pixel as the loop below
        // reads them. The soft mask applies the alpha when drawing, so premultiplied colours would
        // come out too dark.
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        std::string colours, alpha;
        colours.reserve(size_t(image.width()) * size_t(image.height()) * 3);
        alpha.reserve(size_t(image.width()) * size_t(image.height()));
        // Splits the pixels into two streams, top row first as PDF image data runs. A 2 by 1
        // picture gives 6 colour bytes and 2 alpha bytes.
        for (int row = 0; row < image.height(); ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
            for (int col = 0; col < image.width(); ++col) {
                colours += char(qRed(line[col]));
                colours += char(qGreen(line[col]));
                colours += char(qBlue(line[col]));
                alpha += char(qAlpha(line[col]));
            }
        }
        // The picture and its mask differ in colour space alone, so one helper keeps their sizes
        // and bit depths the same.
        const auto imageDictionary = [&](QPDFObjectHandle stream, const char* colourSpace) {
            QPDFObjectHandle dict = stream.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width()));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height()));
            dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colourSpace));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        };
        QPDFObjectHandle mask = m->qpdf->newStream(alpha);
        imageDictionary(mask, "/DeviceGray");
        QPDFObjectHandle xobject = m->qpdf->newStream(colours);
        imageDictionary(xobject, "/DeviceRGB");
        xobject.getDict().replaceKey("/SMask", mask);

        // As in AddText, the resource entry is made before the content that names it.
        QPDFObjectHandle xobjects = m->OwnResources(page, "/XObject");
        const std::string name = Impl::ResourceName(xobjects, xobject, "/FillIm");
        xobjects.replaceKey(name, xobject);
        using detail::Number;
        // An image fills the unit square, so the matrix stretches it and moves it into place:
        // width 200, height 100 at (50, 60) covers x 50 to 250 and y 60 to 160.
        m->AppendContent(page, "q\n" + Number(width) + " 0 0 " + Number(height) + " " + Number(x) + " " + Number(y) +
                                   " cm\n" + name + " Do\nQ\n");
        // Parses the page's whole content again, so adding many pictures to one page costs more
        // with each.
        return ImageCount(page) - 1;
    });
}

int Document::ImageCount(int page) const {
    QPDFPageObjectHelper& helper = m->Page(page);
    QPDFObjectHandle resources = helper.getAttribute("/Resources", false);
    ImageCounter counter(resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull());
    // Damaged content is no error here: the images met before the break are counted, and the break
    // is logged.
    try {
        helper.parseContents(&counter);
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("PDF %1: the content of page %2 cannot be read to the end: %3")
                               .arg(m->fileName)
                               .arg(page + 1)
                               .arg(ErrorText(e)));
    }
    return counter.Count();
}

QImage Document::Render(int page, double scale, const QRect& area) const {
    // Checked before poppler is asked, so a bad index raises EListError and not the message about
    // a page that cannot be shown.
    m->Page(page);
    if (!(scale > 0)) throw rtl::EArgumentException(QStringLiteral("The render scale must be above 0"));
    std::unique_ptr<Poppler::Page> rendered;
    try {
        rendered = m->Rendered().page(page);
    } catch (const EPdfError&) {
        // Already carries its message for the user, so it must not be wrapped a second time below.
        throw;
    } catch (const std::exception& e) {
        throw EPdfError(QStringLiteral("The PDF document %1 cannot be shown: %2").arg(m->fileName, ErrorText(e)));
    }
    if (!rendered) throw EPdfError(QStringLiteral("Page %1 of %2 cannot be shown.").arg(page + 1).arg(m->fileName));
    // A point is 1/72 inch: scale 2 gives 144 dpi, and a page 612 points wide comes out 1224
    // pixels wide.
    const double dpi = scale * 72.0;
    // The default QRect is invalid and so means the whole page, as does a rectangle with no width
    // or height.
    QImage image = area.isValid() ? rendered->renderToImage(dpi, dpi, area.x(), area.y(), area.width(), area.height())
                                  : rendered->renderToImage(dpi, dpi);
    if (image.isNull()) throw EPdfError(QStringLiteral("Page %1 of %2 cannot be shown.").arg(page + 1).arg(m->fileName));
    return image;
}

void Document::SaveAs(const QString& fileName) const {
    // The target may be the very file that was opened, because qpdf reads from the bytes in memory
    // and not from the disk.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EPdfError(QStringLiteral("The PDF file %1 cannot be written: %2").arg(fileName, file.errorString()));
    SaveFilePipeline pipeline(file);
    try {
        QPDFWriter writer(*m->qpdf);
        writer.setOutputPipeline(&pipeline);
        writer.write();
    } catch (const std::exception& e) {
        file.cancelWriting();  // the save file removes its temporary file when it goes
        throw EPdfError(QStringLiteral("The PDF file %1 cannot be written: %2").arg(fileName, ErrorText(e)));
    }
    // On the disk before it replaces the old file, so a power cut leaves one of the two.
    if (pipeline.Failed() || !file.flush() || ::fsync(file.handle()) != 0) {
        // Read before cancelWriting, which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();  // the save file removes its temporary file when it goes
        throw EPdfError(QStringLiteral("The PDF file %1 cannot be written: %2").arg(fileName, reason));
    }
    // The rename happens here; up to this point an existing target has not been touched.
    if (!file.commit())
        throw EPdfError(QStringLiteral("The PDF file %1 cannot be written: %2").arg(fileName, file.errorString()));
}

}  // namespace pdf
