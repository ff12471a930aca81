#pragma once
// A document written again keeps the text it is stored with while its content stays:
// a text the file came with (the server's form, "6" where this program writes "6.0",
// members in another order) is not rewritten for its form alone, so a visit that
// changes nothing leaves the file as it was.

#include "platform/rtl/Nullable.h"

#include <QString>
#include <QStringView>

// The two JSON texts hold the same value: numbers equal as numbers, objects with the
// same member names (in any order) and equal values, arrays with equal elements in the
// same order, strings with the same characters. Equal texts are the same; otherwise a
// text that is no JSON holds no value like any other.
bool SameJsonContent(QStringView a, QStringView b);

// Whether a document's stored text stays when the document is written again. It
// remembers the last stored text found to hold a written text's content, so a document
// written again and again compares texts only; both texts are read only when the
// stored text is new to it and differs from the written one.
class TStoredDocumentForm {
public:
    // True when `stored` is to stay: it is `written`, or holds its content.
    bool Keeps(const rtl::Nullable<QString>& stored, const QString& written);
    // `written` was stored in place of the text before.
    void Stored(const QString& written);
    // Keeps, and when the stored text does not stay, notes `written` as stored (the
    // caller stores it).
    bool KeepsElseStored(const rtl::Nullable<QString>& stored, const QString& written) {
        if (Keeps(stored, written)) return true;
        Stored(written);
        return false;
    }

private:
    // knownStored holds the content of knownWritten, which this program wrote.
    QString knownStored;
    QString knownWritten;
    bool known = false;
};
