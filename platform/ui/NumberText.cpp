#include "platform/ui/NumberText.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"

namespace ui {

namespace {

const QChar kComma = QLatin1Char(',');
const QChar kPoint = QLatin1Char('.');
// What a whole-number field's filter ends with: the comma, then the point it lets
// through only to refuse it. A field of decimals has its point among its own
// characters, before the comma.
const QString kWholeTail = QStringLiteral(",.");

}  // namespace

void SetNumberFilter(Edit& edit, const QString& chars) {
    QString filter = chars;
    filter.remove(kComma);
    if (filter.contains(kPoint)) filter += kComma;
    else filter += kWholeTail;
    edit.SetFilterChar(filter);
}

QString NumberTextError(const QString& caption, const QString& text, bool whole) {
    if (whole) {
        if (!text.contains(kComma) && !text.contains(kPoint)) return {};
        return QStringLiteral("%1: \"%2\" is not a whole number; whole numbers are written with digits only")
            .arg(caption, text);
    }
    const qsizetype commas = text.count(kComma);
    if (commas == 0) return {};
    // One comma and no point is a decimal comma; a point, or several commas, make the
    // commas separators of thousands.
    QString written = text.trimmed();
    if (commas == 1 && !text.contains(kPoint)) written.replace(kComma, kPoint);
    else written.remove(kComma);
    return QStringLiteral("%1: \"%2\" is not a number; decimals are written with a point (%3)")
        .arg(caption, text, written);
}

bool CheckNumberText(const QString& caption, const QString& text, bool whole) {
    const QString error = NumberTextError(caption, text, whole);
    if (error.isEmpty()) return true;
    Dialogs::ShowMessage(error);
    return false;
}

bool IsWholeNumberField(const Edit& edit) { return edit.FilterChar().endsWith(kWholeTail); }

bool CheckNumberField(const QString& caption, const Edit& edit) {
    return CheckNumberText(caption, edit.GetText(), IsWholeNumberField(edit));
}

}  // namespace ui
