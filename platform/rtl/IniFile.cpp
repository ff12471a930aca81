/*
 * Parses INI text once into sections held in file order and answers lookups from memory. m_index
 * maps a section's folded name to its position in m_sections, and each section keeps its keys as
 * written beside a map from folded key to value. Lookups must fold names through AsciiLowerCase
 * just as FromText does, or they miss. The typed readers all start from ReadString and convert its
 * text on each call.
 */
#include "platform/rtl/IniFile.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QFileInfo>

namespace rtl {

TMemIniFile TMemIniFile::FromFile(const QString& path) {
    // A missing file reads as an empty set of settings, while one that exists but cannot be read
    // raises EInOutError.
    if (!QFileInfo::exists(path)) return TMemIniFile();
    const TTextFileContent content = ReadTextFileContent(path, kSizeLimit);
    TMemIniFile ini = FromText(content.Text);
    // FromText sees only decoded text, so the flag has to be carried over here.
    ini.m_invalidEncoding = content.InvalidEncoding;
    return ini;
}

TMemIniFile TMemIniFile::FromText(const QString& text) {
    TMemIniFile ini;
    QStringView rest(text);
    if (rest.startsWith(QChar(0xFEFF))) rest = rest.mid(1);
    int current = -1;
    qsizetype pos = 0;
    // With <= an empty last line is still visited; the loop ends because pos then becomes size +
    // 1.
    while (pos <= rest.size()) {
        // Lines end with CR LF, LF or CR.
        qsizetype end = pos;
        while (end < rest.size() && rest[end] != QLatin1Char('\r') && rest[end] != QLatin1Char('\n')) ++end;
        const QString line = Trim(rest.mid(pos, end - pos).toString());
        if (end < rest.size() && rest[end] == QLatin1Char('\r') && end + 1 < rest.size() && rest[end + 1] == QLatin1Char('\n'))
            ++end;
        // Steps past the terminator. In "a\r\nb" end moves from 1 to 2 above, so the next line
        // starts at 3 and CR LF counts once.
        pos = end + 1;

        // Only a leading ";" makes a comment; one after a value stays part of that value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            const QString name = Trim(line.mid(1, line.size() - 2));
            const QString folded = AsciiLowerCase(name);
            // A section that appears twice continues the first one.
            auto it = ini.m_index.constFind(folded);
            if (it != ini.m_index.constEnd()) {
                // Later keys join the first section, which keeps its own spelling and place in the
                // order.
                current = it.value();
            } else {
                current = ini.m_sections.size();
                ini.m_sections.append(Section{name, {}, {}});
                // The map stores positions, not pointers, so it stays valid when m_sections grows.
                ini.m_index.insert(folded, current);
            }
            continue;
        }
        if (current < 0) continue;  // lines before the first section belong to none
        // The first "=" divides the line: "a=b=c" gives key "a" and value "b=c".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;      // no key
        // The key and the value lose the blanks around "="; the value is otherwise the
        // rest of the line as written.
        const QString key = Trim(line.left(eq));
        if (key.isEmpty()) continue;
        const QString value = Trim(line.mid(eq + 1));
        Section& section = ini.m_sections[current];
        const QString foldedKey = AsciiLowerCase(key);
        // Skipping before the append keeps the key list and the value map in step, with no key
        // listed twice.
        if (section.values.contains(foldedKey)) continue;  // the first occurrence wins
        section.keys.append(key);
        section.values.insert(foldedKey, value);
    }
    return ini;
}

bool TMemIniFile::SectionExists(const QString& section) const { return m_index.contains(AsciiLowerCase(section)); }

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const {
    auto it = m_index.constFind(AsciiLowerCase(section));
    return it != m_index.constEnd() && m_sections[it.value()].values.contains(AsciiLowerCase(key));
}

QStringList TMemIniFile::Sections() const {
    QStringList names;
    for (const Section& s : m_sections) names << s.name;
    return names;
}

QStringList TMemIniFile::Keys(const QString& section) const {
    auto it = m_index.constFind(AsciiLowerCase(section));
    return it == m_index.constEnd() ? QStringList() : m_sections[it.value()].keys;
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    auto it = m_index.constFind(AsciiLowerCase(section));
    if (it == m_index.constEnd()) return def;
    const Section& s = m_sections[it.value()];
    auto v = s.values.constFind(AsciiLowerCase(key));
    // The default stands in for a missing section or key only; a line "k=" returns its empty
    // value.
    return v == s.values.constEnd() ? def : v.value();
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    return StrToIntDef(ReadString(section, key), def);
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any non-zero number is true, so "2" reads as true; a word such as "yes" is no integer and
    // gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    return StrToFloatDef(ReadString(section, key), def);
}

}  // namespace rtl
