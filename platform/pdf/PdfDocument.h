#pragma once
// An open PDF document: its pages rendered, its annotations read and changed, text and
// pictures drawn into its pages, and the whole document saved safely.
//
// The document is read into memory when it opens; every change is made to that copy and
// reaches the disk only through SaveAs, which writes the whole document afresh to a
// temporary file beside the target and renames it over the target in one step, so a
// failed save leaves the target as it was. Rendering always shows the changed copy: the
// first Render after a change reads the whole changed document again (its cost grows
// with the document's size; a render without changes in between does not).
//
// Pages are counted from 0; annotations by their position among the annotation
// dictionaries of the page's /Annots array, from 0. Coordinates are page units (see
// PageGeometry.h). Everything runs on one thread (the main thread); a document is not
// shared between threads.
//
// Errors: a document that cannot be opened, rendered or saved raises EPdfError with a
// message for the user; a page or annotation index out of range raises rtl::EListError;
// an empty picture or a size that is not positive raises rtl::EArgumentException.

#include "platform/pdf/PageGeometry.h"
#include "platform/rtl/Exception.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QtGui/qrgb.h>
#include <memory>
#include <vector>

namespace pdf {

// The exception root under a local name (RTL_EXCEPTION names the base twice).
using Exception = rtl::Exception;

// A document that cannot be opened, shown or saved; the message is for the user.
RTL_EXCEPTION(EPdfError, Exception)

// Annotation subtypes the application tells apart; every other one is Other (its name
// stays in SubtypeName).
enum class AnnotationSubtype { Text, Square, Circle, FreeText, Other };

// Annotation flag bits (/F).
constexpr int afHidden = 0x02;
constexpr int afPrint = 0x04;
// A viewer does not show the annotation on screen (printing may still show it).
constexpr int afNoView = 0x20;

struct Annotation {
    int Index = -1;  // position on its page
    AnnotationSubtype Subtype = AnnotationSubtype::Other;
    QString SubtypeName;   // as written in /Subtype, without the slash ("Square")
    PageRect Rectangle;    // /Rect, normalised
    int Flags = 0;         // /F
    QString AuthorText;    // /T, decoded to text; empty when missing
};

// The characters of `text` that AddText cannot draw in the standard fonts (it would draw
// each of them as "?"), each once, in the order they first occur; empty when every
// character can be drawn. Line breaks count as undrawable: AddText draws one line.
QString UndrawableCharacters(const QString& text);

class Document {
public:
    // Opens the PDF file. Raises EPdfError when the file cannot be read, is not a PDF or
    // needs a password.
    static std::unique_ptr<Document> Open(const QString& fileName);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The file the document was opened from (SaveAs does not change it).
    const QString& FileName() const;
    int PageCount() const;
    // The shown box and rotation of a page.
    PageGeometry Geometry(int page) const;
    // The page as shown, in points (rotation applied).
    QSizeF PageSize(int page) const { return Geometry(page).Size(); }

    // Annotations of a page, in order.
    int AnnotationCount(int page) const;
    std::vector<Annotation> Annotations(int page) const;
    Annotation GetAnnotation(int page, int index) const;
    // Writes the annotation's author text (/T) and flags (/F) as given; its other fields
    // are not written. Keep the flag bits that are not meant to change:
    // `a.Flags |= afNoView`.
    void SetAnnotation(int page, int index, const Annotation& annotation);

    // Draws one line of text into the page's content: its baseline starts at (x, y) and
    // runs at `angle` degrees counter-clockwise, in `colour` (alpha ignored), in one of
    // the standard Latin fonts named by `fontName` (Helvetica, Times-Roman, Courier and
    // their -Bold, -Oblique/-Italic and -BoldOblique/-BoldItalic forms, any letter case;
    // an empty name draws Helvetica, any other name too, with a log line) with the
    // WinAnsi encoding. U+2033 is drawn as a
    // quotation mark; any other character outside the encoding as "?", logged once per
    // call with `logName` naming what was drawn (the pop-up passes the field's name).
    // Returns the characters that were drawn as "?", empty when none.
    QString AddText(int page, const QString& text, const QString& fontName, double fontSize, double x, double y,
                    QRgb colour = 0xFF000000, double angle = 0, const QString& logName = QString());
    // Draws the picture, its alpha channel kept as a soft mask, into the rectangle of
    // the page with the bottom-left corner (x, y). Returns its index among the page's
    // images (ImageCount(page) - 1).
    int AddPicture(int page, const QImage& picture, double x, double y, double width, double height);
    // The number of image objects the page's content draws (image XObjects and inline
    // images; images inside form XObjects are not counted). A picture just added is
    // the last of them.
    int ImageCount(int page) const;
    // The same count under the name the pop-up uses for the pictures it adds.
    int BitmapCount(int page) const { return ImageCount(page); }

    // Renders a page with its annotations (those flagged NoView or Hidden left out) on
    // white paper at `scale` device pixels per point; with `area` (in the pixels of the
    // whole rendered page) only that part. Raises EPdfError when nothing can be drawn.
    QImage Render(int page, double scale, const QRect& area = QRect()) const;

    // Writes the whole document with its changes to `fileName` through a temporary file
    // in the same folder and an atomic rename over the target. On failure the target is
    // left as it was, the temporary file is removed and EPdfError says why.
    void SaveAs(const QString& fileName) const;

private:
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

}  // namespace pdf
