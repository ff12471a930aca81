#pragma once
// The fillable document of the fixture: a two-page service agreement whose fields are
// annotations as the documents screen fills them: Text annotations for text, Square
// ones for signatures and a Circle one for a check mark, each carrying its field
// description (the annotation JSON) in its author text.

#include <QByteArray>
#include <QString>
#include <vector>

namespace fakeserver {

struct PdfField {
    QString subtype;         // "Text", "Square" or "Circle"
    QString annotationType;  // "text", "signature" or "checkmark"
    QString name;
    int page = 0;            // from 0
    double left = 0, bottom = 0, right = 0, top = 0;  // points, origin bottom left
    double textFontSize = 0;
    int textMaxCharactersPerLine = 0;
    int textMaxLines = 0;
};

// The fields of the service agreement, in document order.
const std::vector<PdfField>& ServiceAgreementFields();
// The document's bytes (the same on every call).
QByteArray ServiceAgreementPdf();

}  // namespace fakeserver
