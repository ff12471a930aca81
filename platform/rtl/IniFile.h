#pragma once
// Read-only INI file: sections and keys ignore case, a value is the text after the
// first "=" to the end of the line (not trimmed of inner text, only of the line break).

#include <QHash>
#include <QString>
#include <QStringList>

namespace rtl {

class TMemIniFile {
public:
    // The largest INI file read: a configuration file is a few lines.
    static constexpr qint64 kSizeLimit = 1024 * 1024;

    TMemIniFile() = default;
    // Reads the file as UTF-8 (a BOM is skipped). A missing file gives an empty INI;
    // a larger one than kSizeLimit, or one that cannot be read, raises EInOutError.
    static TMemIniFile FromFile(const QString& path);
    static TMemIniFile FromText(const QString& text);

    // The file held bytes that are not valid UTF-8 (read as U+FFFD): the reader of a
    // file from outside logs it with the file's name.
    bool HasInvalidEncoding() const { return m_invalidEncoding; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;                       // in file order
    QStringList Keys(const QString& section) const;     // in file order
    QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;  // "0" is false, other numbers true
    double ReadFloat(const QString& section, const QString& key, double def) const;

private:
    struct Section {
        QString name;
        QStringList keys;                // original spelling, file order
        QHash<QString, QString> values;  // folded key -> value (first occurrence wins)
    };
    QVector<Section> m_sections;
    QHash<QString, int> m_index;  // folded section name -> index
    bool m_invalidEncoding = false;
};

}  // namespace rtl
