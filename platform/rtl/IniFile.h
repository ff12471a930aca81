#pragma once
// Read-only INI file: sections and keys ignore case, a value is the text after the
// first "=" to the end of the line (not trimmed of inner text, only of the line break).

#include <QHash>
#include <QString>
#include <QStringList>

namespace rtl {

class TMemIniFile {
public:
    TMemIniFile() = default;
    // Reads the file as UTF-8 (a BOM is skipped). A missing file gives an empty INI.
    static TMemIniFile FromFile(const QString& path);
    static TMemIniFile FromText(const QString& text);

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
};

}  // namespace rtl
