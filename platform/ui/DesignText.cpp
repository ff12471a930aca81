/*
 * Scans a caption once, left to right, skipping the second ampersand of each pair: "&&&" comes out
 * as "&&".
 */
#include "platform/ui/DesignText.h"

namespace ui {

QString DesignText(const QString& formText) {
    QString shown;
    shown.reserve(formText.size());
    for (qsizetype i = 0; i < formText.size(); ++i) {
        shown += formText[i];
        if (formText[i] == QLatin1Char('&') && i + 1 < formText.size() && formText[i + 1] == QLatin1Char('&')) ++i;
    }
    return shown;
}

}  // namespace ui
