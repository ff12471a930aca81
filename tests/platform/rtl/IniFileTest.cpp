/*
 * Checks how TMemIniFile turns text into sections and keys and how its typed reads fall back to
 * the caller's default. The text kConfig collects well-formed and odd lines; it is parsed directly
 * with FromText and, in the last test, written to disk and read with FromFile. The objects are
 * only read after loading, so the order of the reads does not matter.
 */
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFile.h"
#include "tests/platform/rtl/support/RtlTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace rtl;
using namespace rtltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// The first three bytes are the UTF-8 byte order mark. The text repeats a key within [options],
// reopens [User] with blanks and another case in the header, and has one line without "=" and one
// with nothing before it. Changing a line affects the expected lists in several tests.
const char* const kConfig =
    "\xEF\xBB\xBF; settings written by the installer\r\n"
    "[User]\r\n"
    "URL=https://example.test/api?x=1&y=2\r\n"
    "name = auditor one \r\n"
    "pwd=\r\n"
    "WindowsVKMode=0\r\n"
    "\r\n"
    "[options]\r\n"
    "downloadPhotos=True\r\n"
    "isMultiInspectorMode=true\r\n"
    "downloadPhotos=False\r\n"
    "no key here\r\n"
    "=orphan\r\n"
    "ratio=1.5\r\n"
    "hex=0x1F\r\n"
    "flag=-1\r\n"
    "word=yes\r\n"
    "[ user ]\r\n"
    "company=ACME\r\n"
    "name=second\r\n";

}  // namespace

TEST(IniFile, SectionsKeysAndValues) {
    const TMemIniFile ini = TMemIniFile::FromText(QString::fromUtf8(kConfig));
    // The reopened "[ user ]" adds no second entry, and the section keeps the spelling it was
    // first met with.
    EXPECT_EQ(V(ini.Sections()), (std::vector<std::string>{"User", "options"}));
    // Keys come in the order they first appear. The second "name" is not listed again, and
    // "company" from the reopened section goes to the end.
    EXPECT_EQ(V(ini.Keys(u"USER"_s)), (std::vector<std::string>{"URL", "name", "pwd", "WindowsVKMode", "company"}));
    EXPECT_EQ(V(ini.Keys(u"missing"_s)), std::vector<std::string>{});

    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"user", "url", "https://example.test/api?x=1&y=2"},  // text after the first "="
        {"USER", "Name", "auditor one"},                       // inner blanks kept
        {"user", "pwd", ""},                                   // present but empty: not the default
        {"options", "DOWNLOADPHOTOS", "True"},                 // the first occurrence wins
        {"options", "isMultiInspectorMode", "true"},
        {"user", "company", "ACME"},                           // a repeated section continues the first
        {"user", "missing", "<default>"},
        {"nosection", "url", "<default>"},
        {"options", "no key here", "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The default is a text that no key holds, so a missing key can be told from one that is
        // present with an empty value, such as "pwd".
        EXPECT_EQ(S(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), u"<default>"_s)), c.value);
    }
    EXPECT_TRUE(ini.SectionExists(u"OPTIONS"_s));
    EXPECT_FALSE(ini.SectionExists(u"none"_s));
    EXPECT_TRUE(ini.ValueExists(u"user"_s, u"PWD"_s));
    EXPECT_FALSE(ini.ValueExists(u"user"_s, u"other"_s));
}

TEST(IniFile, TypedReads) {
    const TMemIniFile ini = TMemIniFile::FromText(QString::fromUtf8(kConfig));
    // The 0x prefix is read as hexadecimal: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger(u"options"_s, u"hex"_s, 0), 31);
    EXPECT_EQ(ini.ReadInteger(u"options"_s, u"word"_s, 7), 7);
    // A key that is present but empty gives the default for a number, whereas ReadString returns
    // the empty text.
    EXPECT_EQ(ini.ReadInteger(u"user"_s, u"pwd"_s, 7), 7);
    EXPECT_EQ(ini.ReadInteger(u"user"_s, u"absent"_s, 7), 7);
    // The defaults here are the opposite of the expected answers, so these results can only come
    // from the stored 0 and -1. Any number other than zero, even a negative one, is meant to count
    // as true.
    EXPECT_FALSE(ini.ReadBool(u"user"_s, u"WindowsVKMode"_s, true));
    EXPECT_TRUE(ini.ReadBool(u"options"_s, u"flag"_s, false));
    EXPECT_TRUE(ini.ReadBool(u"options"_s, u"word"_s, true));    // not a number: the default
    // The stored text is "True", yet the result is the default: ReadBool goes by numbers and does
    // not take the word.
    EXPECT_FALSE(ini.ReadBool(u"options"_s, u"downloadPhotos"_s, false));
    EXPECT_FALSE(ini.ReadBool(u"user"_s, u"absent"_s, false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"options"_s, u"ratio"_s, 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"options"_s, u"word"_s, 2.5), 2.5);
}

TEST(IniFile, LineEndingsAndEdgeCases) {
    // One text mixes the three line endings: LF, a lone CR after "[b]", and CR LF.
    const TMemIniFile lf = TMemIniFile::FromText(u"[a]\nk=1\n[b]\rk=2\r\n"_s);
    EXPECT_EQ(S(lf.ReadString(u"a"_s, u"k"_s)), "1");
    EXPECT_EQ(S(lf.ReadString(u"b"_s, u"k"_s)), "2");
    // A key ahead of the first header belongs to no section and is dropped, so "s" is the only
    // section. The last line needs no line break to count.
    const TMemIniFile orphan = TMemIniFile::FromText(u"k=before\n[s]\n;k=comment\nk=after"_s);
    EXPECT_EQ(S(orphan.ReadString(u"s"_s, u"k"_s)), "after");
    EXPECT_EQ(orphan.Sections().size(), 1);
    EXPECT_TRUE(TMemIniFile::FromText(QString()).Sections().isEmpty());
    // "[]" opens a section whose name is empty. "[x" lacks its closing bracket, so it is neither a
    // header nor, without "=", a key, and the line after it still belongs to the section opened by
    // "[]".
    const TMemIniFile odd = TMemIniFile::FromText(u"[]\nk=v\n[x\nj=w"_s);
    EXPECT_EQ(S(odd.ReadString(u""_s, u"k"_s)), "v");
    EXPECT_EQ(S(odd.ReadString(u""_s, u"[x"_s, u"none"_s)), "none");
    EXPECT_EQ(S(odd.ReadString(u""_s, u"j"_s)), "w");
}

TEST(IniFile, FromFile) {
    testsupport::TempFolder folder;
    const QString path = folder.File(u"config.xml"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kConfig);
    // Closing flushes the buffered bytes, so that FromFile, which opens the path on its own, sees
    // the whole text.
    file.close();
    const TMemIniFile ini = TMemIniFile::FromFile(path);
    EXPECT_EQ(S(ini.ReadString(u"user"_s, u"name"_s)), "auditor one");
    EXPECT_EQ(S(ini.Sections().first()), "User");  // the BOM is not part of the first line

    // A missing file is not an error; it reads as a file without sections.
    EXPECT_TRUE(TMemIniFile::FromFile(folder.File(u"missing.xml"_s)).Sections().isEmpty());
    EXPECT_FALSE(ini.HasInvalidEncoding());

    // Bytes that are not UTF-8 are read and marked; a file beyond the cap is not read.
    QFile odd(folder.File(u"odd.xml"_s));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    // The byte 0xFC cannot start a UTF-8 sequence, so it is replaced by U+FFFD while the letters
    // around it survive.
    odd.write("[user]\nname=Gr\xFCn\n");
    odd.close();
    const TMemIniFile marked = TMemIniFile::FromFile(odd.fileName());
    EXPECT_TRUE(marked.HasInvalidEncoding());
    EXPECT_EQ(marked.ReadString(u"user"_s, u"name"_s), u"Gr\uFFFDn"_s);
    // Growing the file to one byte past the limit is enough to be refused, and the refusal is an
    // exception, unlike the empty result for a missing file.
    ASSERT_TRUE(odd.resize(TMemIniFile::kSizeLimit + 1));
    EXPECT_THROW(TMemIniFile::FromFile(odd.fileName()), EInOutError);
}
