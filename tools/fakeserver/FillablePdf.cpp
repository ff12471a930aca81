/*
 * Builds a two-page PDF byte by byte, from a fixed table of fields and fixed lines of text. The
 * field table is used twice: PageContent draws a box or a line on the page for the fields that
 * need one, and ServiceAgreementPdf writes an annotation for each field. The objects are gathered
 * in a list whose positions decide their PDF object numbers, then written out while their byte
 * offsets are noted for the cross-reference table. Both public functions build their result on the
 * first call and keep it for later ones.
 */
#include "tools/fakeserver/FillablePdf.h"

#include <QStringList>

namespace fakeserver {

namespace {

// A PDF literal string: backslashes and parentheses escaped.
QByteArray PdfString(const QString& text) {
    // Characters outside Latin-1 do not survive toLatin1. The escaping keeps a parenthesis in the
    // text from ending the literal early: a(b) becomes (a\(b\)).
    QByteArray out = "(";
    for (const char c : text.toLatin1()) {
        if (c == '\\' || c == '(' || c == ')') out += '\\';
        out += c;
    }
    return out + ")";
}

// Fixed notation, because PDF numbers have no exponent form: 190 becomes 190.00.
QByteArray Number(double value) { return QByteArray::number(value, 'f', 2); }

// The field's description as the documents screen reads it from the author text.
QString AnnotationJson(const PdfField& field, int index) {
    // The type and the name go in unescaped, so they must hold no quotes or backslashes. The index
    // counts over the whole document, not per page: "Terms Accepted", the first field of the
    // second page, gets annotationIndex 3 and pageIndex 1.
    return QStringLiteral(R"({"annotationType":"%1","name":"%2","linkedImageIndex":-1,"isCheckmarked":false,"text":"",)"
                          R"("textFont":"helvetica","textFontSize":%3,"textMaxCharactersPerLine":%4,"textMaxLines":%5,)"
                          R"("annotationIndex":%6,"pageIndex":%7})")
        .arg(field.annotationType, field.name)
        .arg(field.textFontSize)
        .arg(field.textMaxCharactersPerLine)
        .arg(field.textMaxLines)
        .arg(index)
        .arg(field.page);
}

// The text of a page: lines of (x, y, size, bold, text), and the lines under fields.
struct Line {
    double x, y, size;
    bool bold;
    const char* text;
};

QByteArray PageContent(const std::vector<Line>& lines, const std::vector<PdfField>& fields, int page) {
    QByteArray content;
    for (const Line& line : lines) {
        // Each line is a text object of its own. BT resets the text position, so the Td offsets
        // act as page coordinates; inside one shared BT block they would add up.
        content += "BT /" + QByteArray(line.bold ? "F2 " : "F1 ") + Number(line.size) + " Tf " + Number(line.x) + " " +
                   Number(line.y) + " Td " + PdfString(QString::fromLatin1(line.text)) + " Tj ET\n";
    }
    // Stroke colour and line width, set once for the shapes below. The text keeps its colour,
    // since it is painted with the fill colour.
    content += "0.4 0.4 0.4 RG 0.8 w\n";
    for (const PdfField& field : fields) {
        if (field.page != page) continue;
        // The re operator takes a width and a height, not a second corner: the field from 72,520
        // to 92,540 gives "72.00 520.00 20.00 20.00 re". A Square field matches neither branch and
        // shows only through its annotation.
        if (field.subtype == QLatin1String("Circle")) {
            // The box the check mark goes in.
            content += Number(field.left) + " " + Number(field.bottom) + " " + Number(field.right - field.left) + " " +
                       Number(field.top - field.bottom) + " re S\n";
        } else if (field.subtype == QLatin1String("Text")) {
            // The line the text is written on.
            content += Number(field.left) + " " + Number(field.bottom - 2) + " m " + Number(field.right) + " " +
                       Number(field.bottom - 2) + " l S\n";
        }
    }
    return content;
}

}  // namespace

const std::vector<PdfField>& ServiceAgreementFields() {
    // The order matters: a field's position becomes its annotationIndex and decides its object
    // number. After the name come page, left, bottom, right, top, font size, characters per line
    // and lines. The page must be 0 or 1, as it indexes a two-element array below.
    static const std::vector<PdfField> fields = {
        {QStringLiteral("Text"), QStringLiteral("text"), QStringLiteral("Customer Name"), 0, 190, 500, 520, 522, 12, 40, 1},
        {QStringLiteral("Text"), QStringLiteral("text"), QStringLiteral("Date"), 0, 190, 462, 340, 484, 12, 12, 1},
        {QStringLiteral("Square"), QStringLiteral("signature"), QStringLiteral("Customer Signature"), 0, 190, 360, 470, 430, 0, 0, 0},
        {QStringLiteral("Circle"), QStringLiteral("checkmark"), QStringLiteral("Terms Accepted"), 1, 72, 520, 92, 540, 0, 0, 0},
        {QStringLiteral("Text"), QStringLiteral("text"), QStringLiteral("Remarks"), 1, 72, 380, 540, 470, 11, 70, 4},
    };
    return fields;
}

QByteArray ServiceAgreementPdf() {
    static const QByteArray document = [] {
        const std::vector<PdfField>& fields = ServiceAgreementFields();
        const std::vector<Line> page1 = {
            {72, 720, 20, true, "Service Agreement"},
            {72, 692, 11, false, "Commercial Lighting Retrofit - energy assessment and installation"},
            {72, 650, 11, false, "The program contractor will assess the building named below, propose energy saving"},
            {72, 636, 11, false, "measures and, once the customer accepts a proposal, install them at the agreed prices."},
            {72, 612, 11, false, "Incentives are paid by the funding source named in the proposal and shown on the report."},
            {72, 506, 12, true, "Customer name:"},
            {72, 468, 12, true, "Date:"},
            {72, 366, 12, true, "Signature:"},
            {72, 100, 9, false, "Page 1 of 2"},
        };
        const std::vector<Line> page2 = {
            {72, 720, 16, true, "Terms"},
            {72, 690, 11, false, "1. Work is done during the hours agreed with the customer."},
            {72, 674, 11, false, "2. Removed lamps and ballasts are recycled by the contractor."},
            {72, 658, 11, false, "3. An inspector of the program may visit after the installation."},
            {100, 524, 12, false, "I have read and accept the terms above."},
            {72, 486, 12, true, "Remarks:"},
            {72, 100, 9, false, "Page 2 of 2"},
        };
        // Objects: 1 catalog, 2 pages, 3-4 fonts, then per page its page and content,
        // then one per annotation.
        QList<QByteArray> objects;
        objects << "<< /Type /Catalog /Pages 2 0 R >>";
        objects << QByteArray();  // the page tree, filled in below
        objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
        objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";
        // Object n is objects[n - 1], so these numbers hold only while exactly four objects come
        // before the pages and each page adds two. Page p is object 5 + 2p, its content 6 + 2p,
        // and field i is object 9 + i, which gives 9 to 13 for the five fields.
        const int firstPage = 5;
        const int firstAnnotation = firstPage + 4;
        QList<int> annotationsOfPage[2];
        for (int i = 0; i < int(fields.size()); ++i) annotationsOfPage[fields[size_t(i)].page] << firstAnnotation + i;
        for (int page = 0; page < 2; ++page) {
            QByteArray annots = "[";
            for (int number : annotationsOfPage[page]) annots += QByteArray::number(number) + " 0 R ";
            annots += "]";
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                       "/Contents " +
                           QByteArray::number(firstPage + page * 2 + 1) + " 0 R /Annots " + annots + " >>";
            const QByteArray content = PageContent(page == 0 ? page1 : page2, fields, page);
            // The length covers the bytes from after "stream" and its line break up to
            // "endstream". PageContent ends its output with a line break, so "endstream" starts a
            // line of its own.
            objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream";
        }
        objects[1] = "<< /Type /Pages /Kids [" + QByteArray::number(firstPage) + " 0 R " + QByteArray::number(firstPage + 2) +
                     " 0 R] /Count 2 >>";
        for (int i = 0; i < int(fields.size()); ++i) {
            const PdfField& field = fields[size_t(i)];
            // The JSON may pass through a PDF string because PdfString escapes it. Flag 4 lets the
            // annotation print. /P must name the page whose /Annots array lists this object.
            QByteArray annotation = "<< /Type /Annot /Subtype /" + field.subtype.toLatin1() + " /Rect [" + Number(field.left) +
                                    " " + Number(field.bottom) + " " + Number(field.right) + " " + Number(field.top) +
                                    "] /F 4 /T " + PdfString(AnnotationJson(field, i)) + " /Contents " +
                                    PdfString(field.name) + " /P " + QByteArray::number(firstPage + field.page * 2) + " 0 R";
            if (field.subtype == QLatin1String("Text")) annotation += " /Name /Comment /Open false";
            else annotation += " /C [0 0.35 0.8] /BS << /W 1 >>";
            objects << annotation + " >>";
        }

        // The four bytes above 127 tell programs that handle the file to treat it as binary.
        QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        QList<qsizetype> offsets;
        for (int i = 0; i < objects.size(); ++i) {
            // Taken before the object is appended, so that it points at the first digit of the
            // object's number.
            offsets << pdf.size();
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        // Object 0 is the head of the free list and counts too, so 13 objects give 14 entries. An
        // entry must be exactly 20 bytes long, hence the padding to ten digits and the blank
        // before the line break.
        pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               QByteArray::number(xref) + "\n%%EOF\n";
        return pdf;
    }();
    return document;
}

}  // namespace fakeserver
