/*
 * Covers the file helpers: finding the documents folder, refusing unsafe names, joining paths,
 * creating folders, and reading and writing UTF-8 text. Tests that touch the disk work in a
 * TempFolder of their own, while the folder lookup depends on environment variables that its
 * fixture saves and puts back. Failures are checked through exceptions, with the message compared
 * where callers would show it.
 */
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "tests/platform/rtl/support/RtlTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace rtl;
using namespace rtltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the raw bytes without the code under test, so a byte order mark or a changed line ending
// would show. The marker text keeps a failed open from looking like an empty file.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Saves and restores the documents-folder inputs: the explicit path and the environment.
class DocumentsPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_explicit = DocumentsPath();
        // An unset variable and an empty one both read as an empty array, so whether it was set is
        // recorded separately.
        for (const char* name : kVars) m_env.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    void TearDown() override {
        SetDocumentsPath(m_explicit);
        for (const Saved& s : m_env) {
            // Writing back an empty value would leave the variable set, so one that was unset
            // before is removed.
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    // A test that changes another variable has to add it here, or the change leaks into later
    // tests.
    static constexpr const char* kVars[] = {"KELVANE_DOCUMENTS", "XDG_DATA_HOME", "HOME"};
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QString m_explicit;
    QVector<Saved> m_env;
};

}  // namespace

TEST_F(DocumentsPathTest, OptionThenEnvironmentThenXdgThenHome) {
    // All sources are set at the start and then removed from the strongest down, so each check
    // shows which one takes over.
    qputenv("HOME", "/home/tester");
    qputenv("XDG_DATA_HOME", "/data/xdg");
    qputenv("KELVANE_DOCUMENTS", "/env/docs");
    SetDocumentsPath(u"/option/docs"_s);
    EXPECT_EQ(S(DocumentsPath()), "/option/docs");
    SetDocumentsPath(QString());
    EXPECT_EQ(S(DocumentsPath()), "/env/docs");
    qunsetenv("KELVANE_DOCUMENTS");
    // The option and the documents variable are used as given; the XDG and home folders get the
    // application's own folder appended.
    EXPECT_EQ(S(DocumentsPath()), "/data/xdg/KelvaneOne");
    qputenv("XDG_DATA_HOME", "relative/path");  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(S(DocumentsPath()), "/home/tester/.local/share/KelvaneOne");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(S(DocumentsPath()), "/home/tester/.local/share/KelvaneOne");
}

TEST(SafeFileNames, PlainBaseNamesOnly) {
    struct Case {
        QString name;
        bool safe;
    };
    // The backslash is refused although Linux allows it in names. Three dots are an ordinary name,
    // unlike one or two. The row with an embedded NUL passes its length, because the conversion
    // would otherwise stop at the NUL.
    const Case cases[] = {
        {u"photo.jpg"_s, true},
        {u"..."_s, true},
        {u".hidden"_s, true},
        {u"a b"_s, true},
        {u"файл.pdf"_s, true},
        {u""_s, false},
        {u"."_s, false},
        {u".."_s, false},
        {u"a/b"_s, false},
        {u"../etc"_s, false},
        {u"/etc/passwd"_s, false},
        {u"a\\b"_s, false},
        {u"..\\x"_s, false},
        {QString::fromUtf16(u"a\0b", 3), false},
        {u"dir/"_s, false},
        // The file system takes 255 bytes of a name's UTF-8 form.
        {QString(255, u'n'), true},
        {QString(256, u'n'), false},
        {QString(300, u'n') + u".jpg"_s, false},
        {QString(127, u'\u00e9') + u"a"_s, true},  // 255 bytes
        {QString(128, u'\u00e9'), false},           // 128 characters, 256 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.name));
        EXPECT_EQ(IsSafeFileName(c.name), c.safe);
        // SafeJoin has to agree with IsSafeFileName on each row, raising rather than joining a
        // cleaned-up name.
        if (c.safe) {
            EXPECT_EQ(SafeJoin(u"/docs"_s, c.name), u"/docs/"_s + c.name);
        } else {
            EXPECT_EQ(ThrownMessage<EArgumentException>([&] { SafeJoin(u"/docs"_s, c.name); }),
                      "Unsafe file name: " + S(c.name));
        }
    }
}

TEST(PathCombine, JoinsWithOneSlash) {
    EXPECT_EQ(S(PathCombine(u"a"_s, u"b"_s)), "a/b");
    EXPECT_EQ(S(PathCombine(u"a/"_s, u"b"_s)), "a/b");
    // A leading slash on the second part does not make it absolute; the result stays below the
    // first.
    EXPECT_EQ(S(PathCombine(u"a"_s, u"/b"_s)), "a/b");
    EXPECT_EQ(S(PathCombine(u"/"_s, u"b"_s)), "/b");
    // An empty side adds no slash, so b stays relative instead of becoming /b.
    EXPECT_EQ(S(PathCombine(u""_s, u"b"_s)), "b");
    EXPECT_EQ(S(PathCombine(u"a"_s, u""_s)), "a");
    EXPECT_EQ(S(PathCombine(u"a"_s, u"TAVO/Logs"_s)), "a/TAVO/Logs");
}

TEST(Files, ForceDirectories) {
    testsupport::TempFolder folder;
    const QString deep = folder.File(u"TAVO/Photos/2024"_s);
    ForceDirectories(deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    ForceDirectories(deep);  // existing: fine

    WriteTextFile(folder.File(u"plain"_s), u"x"_s);
    // A plain file stands where a parent folder is needed. In the next check the path itself
    // exists but is a file, so mere existence does not count as success.
    EXPECT_THROW(ForceDirectories(folder.File(u"plain/sub"_s)), EInOutError);
    EXPECT_THROW(ForceDirectories(folder.File(u"plain"_s)), EInOutError);
    EXPECT_EQ(ThrownMessage<EInOutError>([] { ForceDirectories(QString()); }), "Unable to create directory \"\"");
}

TEST(Files, TextRoundTripInUtf8WithoutBom) {
    testsupport::TempFolder folder;
    const QString path = folder.File(u"note.txt"_s);
    // Mixes multi-byte letters, a Windows line ending and a character that takes two QChars, so
    // that newline translation or a split pair would be noticed.
    const QString text = u"Grüße, 東京\r\nline 2 \U0001F600"_s;
    WriteTextFile(path, text);
    EXPECT_EQ(ReadBytes(path), text.toUtf8());
    EXPECT_EQ(ReadTextFile(path), text);

    WriteTextFile(path, u"short"_s);  // replaces the whole file
    EXPECT_EQ(S(ReadTextFile(path)), "short");
    // Hidden files are listed too, so a temporary file left behind by writing would be found.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"note.txt"_s});

    QFile bom(folder.File(u"bom.txt"_s));
    ASSERT_TRUE(bom.open(QIODevice::WriteOnly));
    // The hex escape ends after BF because h is not a hex digit.
    bom.write("\xEF\xBB\xBFhello");
    bom.close();
    EXPECT_EQ(S(ReadTextFile(folder.File(u"bom.txt"_s))), "hello");

    WriteTextFile(folder.File(u"empty.txt"_s), QString());
    EXPECT_EQ(S(ReadTextFile(folder.File(u"empty.txt"_s))), "");
}

// Text from outside: a size cap, checked before reading (also for files whose size
// is not known ahead, such as a device), and a mark for bytes that are not valid.
TEST(Files, TextFilesHaveASizeCapAndReportInvalidBytes) {
    testsupport::TempFolder folder;
    const QString path = folder.File(u"list.csv"_s);
    WriteTextFile(path, u"1,a\n2,b\n"_s);  // 8 bytes
    // The cap is inclusive: 8 bytes pass a limit of 8 and fail a limit of 7.
    EXPECT_EQ(S(ReadTextFile(path, 8)), "1,a\n2,b\n");
    EXPECT_EQ(ThrownMessage<EInOutError>([&] { ReadTextFile(path, 7); }),
              "File \"" + S(path) + "\" is larger than 7 bytes and is not read");
    // This device has no useful size and never ends, so the bytes must also be counted while
    // reading.
    EXPECT_EQ(ThrownMessage<EInOutError>([] { ReadTextFile(u"/dev/zero"_s, 4096); }),
              "File \"/dev/zero\" is larger than 4096 bytes and is not read");

    EXPECT_FALSE(ReadTextFileContent(path).InvalidEncoding);
    QFile latin1(path);
    ASSERT_TRUE(latin1.open(QIODevice::WriteOnly));
    latin1.write("Gr\xFCn \xE2\x82");  // a Latin-1 letter, a cut-off sequence
    latin1.close();
    const TTextFileContent content = ReadTextFileContent(path);
    EXPECT_TRUE(content.InvalidEncoding);
    // The bad byte becomes one replacement character and decoding goes on with the n after it.
    EXPECT_TRUE(content.Text.startsWith(u"Gr\uFFFDn "_s)) << S(content.Text);
    EXPECT_TRUE(content.Text.endsWith(QChar(0xFFFD))) << S(content.Text);  // the cut-off end is not dropped
}

TEST(Files, FailuresRaiseInOutErrors) {
    testsupport::TempFolder folder;
    const std::string missing = ThrownMessage<EInOutError>([&] { ReadTextFile(folder.File(u"missing.txt"_s)); });
    // Searching backwards from position 0 makes this a prefix test; the rest of the message is
    // left open.
    EXPECT_EQ(missing.rfind("Cannot open file \"" + S(folder.File(u"missing.txt"_s)) + "\".", 0), 0u) << missing;
    EXPECT_THROW(ReadTextFile(folder.Path()), EInOutError);
    // Writing does not create missing parent folders; callers need ForceDirectories first.
    EXPECT_THROW(WriteTextFile(folder.File(u"no/such/dir.txt"_s), u"x"_s), EInOutError);
    EXPECT_THROW(WriteTextFile(folder.Path(), u"x"_s), EInOutError);
}
