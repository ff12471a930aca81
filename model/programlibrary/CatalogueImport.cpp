// Catalogue items from the catalogue files.

#include "model/programlibrary/CatalogueImport.h"

#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/programlibrary/CatalogueFiles.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

#include <QFile>
#include <QVector>

namespace {

// The item's JSON in a catalogue row: everything after column 4, without the
// quotes around it. The column's start comes from the scanner that split the row,
// so text of column 4 met earlier in the row cannot misplace it.
bool RowJson(const QString& line, const QVector<int>& fieldStarts, QString& json) {
    if (fieldStarts.size() < 6) return false;
    json = line.mid(fieldStarts[5]);
    if (json.startsWith(QLatin1Char('"'))) {
        json.remove(0, 1);
        if (json.endsWith(QLatin1Char('"'))) json.chop(1);
    }
    return true;
}

}  // namespace

QString GetLibraryCSVFilePath(const QString& name) { return GetCSVFilePath(name); }

std::unique_ptr<TIBF_AreaItem> LoadLibraryAreaItemFromCSV(const rtl::TGUID& identifier, const QString& className) {
    QString path;
    try {
        path = GetLibraryCSVFilePath(className);
    } catch (const rtl::EArgumentException&) {
        return nullptr;  // refused and logged
    }
    if (!QFile::exists(path)) {
        LogFormat(ltInfo, QStringLiteral("Catalogue file %s does not exist"), {path});
        return nullptr;
    }

    const QString key = identifier.ToString();
    QString text;
    try {
        text = ReadCatalogueFile(path, kCatalogueFileSizeLimit);
    } catch (const rtl::EInOutError& e) {
        LogFormat(ltExcept, QStringLiteral("Catalogue file %s could not be read: %s"), {path, e.Message()});
        throw;
    }
    QVector<int> fieldStarts;
    for (QStringView rawLine : QStringView(text).split(QLatin1Char('\n'))) {
        const QString line = (rawLine.endsWith(QLatin1Char('\r')) ? rawLine.chopped(1) : rawLine).toString();
        const QStringList fields = rtl::SplitDelimited(line, QLatin1Char(','), QLatin1Char('"'), &fieldStarts);
        if (fields.isEmpty() || rtl::AsciiUpperCase(fields[0]) != key) continue;

        QString json;
        if (!RowJson(line, fieldStarts, json)) {
            LogFormat(ltInfo, QStringLiteral("Catalogue row of %s in %s has no item JSON"), {key, className});
            return nullptr;
        }
        return TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(rtl::EncodeBase64(json.toUtf8()));
    }
    return nullptr;
}
