// libFuzzer target for the catalogue files that the catalogue download unpacks
// (scripts/fuzz fuzz_catalogue_files [seconds]). Each input is written into the
// catalogue folder twice, as the search index (searchIndex.csv) and as the class file
// of the class LED (LED.csv), and read as the program reads them:
//  - the catalogue search loads the index on its worker thread and filters it by a
//    text typed a character at a time and deleted again: no crash, the load completes,
//    and each filter gives the rows whose search text holds every word, whether
//    reached by typing, by deleting or asked for at once;
//  - the catalogue item of the first row whose first column is a GUID is read from the
//    class file: it raises nothing but the object-graph reader's errors.

#include "casefile/AreaItemLookup.h"
#include "casefile/ItemLookup.h"
#include "model/ApplicationFolders.h"
#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "model/programlibrary/CatalogueImport.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/StrUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void Setup() {
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_catalogue_files";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        rtl::MainThread::Initialize();
        rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
        // In memory where the system offers it: every input is written twice.
        static QTemporaryDir documents(QDir(QStringLiteral("/dev/shm")).exists()
                                           ? QStringLiteral("/dev/shm/fuzz_catalogue_files-XXXXXX")
                                           : QDir::tempPath() + QStringLiteral("/fuzz_catalogue_files-XXXXXX"));
        rtl::SetDocumentsPath(documents.path());
        RegisterModelTypes();
        logging::SetDebugOutputSink([](const QString&) {});
        return true;
    }();
    (void)done;
}

void Write(const QString& name, const QByteArray& bytes) {
    QFile file(GetCSVFolder() + QLatin1Char('/') + name);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(file.write(bytes) == bytes.size());
    // One modification time for every input: the reader logs bytes that are not UTF-8
    // once per path, size and time, and remembers which it has logged; with the time
    // fixed, what it remembers grows only with the sizes met (a run that allocates what
    // it does not free is checked for leaks, which costs the time of several runs).
    file.close();
    Check(file.open(QIODevice::ReadWrite));
    Check(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime));
}

// The rows the filter should give for `text`: those whose search text (with the class
// identifier) holds every word.
std::vector<const TBOSearchItem*> Expected(const std::vector<const TBOSearchItem*>& rows, const QString& text) {
    const QStringList words = SearchWords(rtl::AsciiLowerCase(text));
    std::vector<const TBOSearchItem*> expected;
    for (const TBOSearchItem* row : rows) {
        const QString key = rtl::AsciiLowerCase(row->filterString);
        bool all = true;
        for (const QString& word : words) all = all && key.contains(word);
        if (all) expected.push_back(row);
    }
    return expected;
}

// The threads of the process (the load's worker frees what the run allocated for it,
// its thread data, only when the thread ends).
int ThreadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

void Filter(TAreaItemLookup& lookup, const QString& text) {
    lookup.Filter(text, nullptr, QString(), true, true, QString(), nullptr, TCatalogueFundingFilter(), false, false);
}

void Search(const QByteArray& bytes) {
    Write(QStringLiteral("searchIndex.csv"), bytes);
    const int threads = ThreadCount();
    TAreaItemLookup lookup;
    lookup.Initialize();
    // A load that never ends is reported by libFuzzer's time-out. The worker's thread and
    // the wake-up events it posted are waited for to their end, so that the run has freed
    // all it allocated (libFuzzer checks a run that has not for leaks, which costs the
    // time of several runs).
    while (lookup.IsThreadRunning()) {
        rtl::MainThread::CheckSynchronize(1);
        QCoreApplication::processEvents();
    }
    while (ThreadCount() > threads) std::this_thread::yield();
    QCoreApplication::processEvents();
    Check(lookup.IsListAvailable());
    const std::vector<TBOSearchItem>& rows = lookup.UnfilteredItems();
    if (rows.empty()) return;

    Filter(lookup, QString());
    const std::vector<const TBOSearchItem*> all = lookup.FilteredList();
    Check(all.size() == rows.size());
    // A text from the first row: its first characters, then a word of the last row.
    const QString text = rows.front().filterString.left(6) + QLatin1Char(' ') + rows.back().objectCaption.left(3);
    std::vector<std::vector<const TBOSearchItem*>> typed;
    for (qsizetype n = 1; n <= text.size(); ++n) {
        Filter(lookup, text.left(n));
        typed.push_back(lookup.FilteredList());
        Check(typed.back() == Expected(all, text.left(n)));
    }
    // Deleting character by character gives the lists of typing again.
    for (qsizetype n = text.size() - 1; n >= 1; --n) {
        Filter(lookup, text.left(n));
        Check(lookup.FilteredList() == typed[size_t(n - 1)]);
    }
    lookup.ClearFilter();
    Filter(lookup, text);
    Check(lookup.FilteredList() == typed.back());
}

void ClassFile(const QByteArray& bytes) {
    Write(QStringLiteral("LED.csv"), bytes);
    rtl::TGUID identifier;
    for (const QByteArray& line : bytes.split('\n')) {
        const QStringList fields = rtl::SplitDelimited(QString::fromUtf8(line), QLatin1Char(','), QLatin1Char('"'));
        if (!fields.isEmpty() && rtl::TGUID::TryParse(fields[0], identifier)) break;
    }
    try {
        (void)LoadLibraryAreaItemFromCSV(identifier, QStringLiteral("LED"));
    } catch (const EJsonSerializationException&) {
    } catch (const rtl::EConvertError&) {
    } catch (const rtl::EListError&) {
    } catch (const rtl::EInvalidOp&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Search(bytes);
    ClassFile(bytes);
    return 0;
}
