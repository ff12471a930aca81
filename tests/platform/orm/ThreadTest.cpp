// Two threads saving, loading, changing, flushing and removing through one
// manager corrupt nothing. Every manager operation (lazy loads included) takes the
// store's lock by itself; a thread that changes held objects, or reads objects the
// other thread changes, holds that lock while it does (the rule for callers).

#include "tests/platform/orm/support/OrmTestFixture.h"

#include "tests/support/HeldRead.h"
#include "tests/support/BoundedWait.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>

namespace {

class ThreadTest : public OrmFixture {};

struct Tally {
    int saved = 0;
    int removed = 0;
    QString error;
};

TEST_F(ThreadTest, TwoThreadsThroughOneManagerCorruptNothing) {
    orm::TObjectManager* om = manager.get();
    std::recursive_mutex& store = connection->Mutex();
    std::atomic<bool> stop{false};

    auto work = [&](int thread, Tally& tally) {
        try {
            int round = 0;
            while (!stop.load()) {
                ++round;
                // A new graph of this thread's own, saved with its cascades.
                auto* file = new TOrmFile();
                file->SetTitle(QStringLiteral("t%1 r%2").arg(thread).arg(round));
                for (int a = 0; a < 3; ++a) {
                    auto* area = new TOrmArea();
                    area->SetName(QStringLiteral("a%1").arg(a));
                    file->Areas()->Add(area);
                }
                om->Save(file);
                const rtl::TGUID id = file->ID;
                ++tally.saved;
                // Change held objects under the lock, then flush.
                {
                    std::lock_guard lock(store);
                    file->SetCount(round);
                    auto* late = new TOrmArea();
                    late->SetName(QStringLiteral("late"));
                    file->Areas()->Add(late);
                }
                om->Flush();
                if (om->HasChanges(file)) throw std::runtime_error("changes left after the flush");
                // Read back through queries and lazy lists, the other thread's objects included.
                if (om->Find<TOrmFile>(id) != file) throw std::runtime_error("identity map lost the file");
                {
                    std::lock_guard lock(store);
                    for (TOrmFile* f : om->FindAll<TOrmFile>()) {
                        // 3 between the other thread's save and its flush.
                        const int areas = f->Areas()->Count();
                        if (areas != 3 && areas != 4) throw std::runtime_error("a file with " + std::to_string(areas) + " areas");
                        if (f->Areas()->First()->_File() != f) throw std::runtime_error("an area lost its file");
                    }
                }
                om->CreateCriteria<TOrmArea>().Where(QStringLiteral("Name"), QStringLiteral("late")).RowCount();
                // Now and then remove a file of this thread, and drop what is loaded.
                if (round % 3 == 0) {
                    om->Remove(file);
                    ++tally.removed;
                }
            }
        } catch (const std::exception& e) {
            tally.error = QString::fromUtf8(e.what());
            stop = true;
        }
    };

    Tally first, second;
    testsupport::TestThread a("the first thread's saves", [&] { work(1, first); });
    testsupport::TestThread b("the second thread's saves", [&] { work(2, second); });
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 && !stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    a.Join();
    b.Join();

    EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    EXPECT_GT(first.saved, 0);
    EXPECT_GT(second.saved, 0);
    const int files = first.saved + second.saved - first.removed - second.removed;
    EXPECT_EQ(Count(QStringLiteral("ORM_FILE")), files);
    EXPECT_EQ(Count(QStringLiteral("ORM_AREA")), 4 * files);
    EXPECT_EQ(Sql(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Sql(QStringLiteral("PRAGMA foreign_key_check")), QString());
    manager = NewManager();
    for (TOrmFile* f : manager->FindAll<TOrmFile>()) EXPECT_EQ(f->Areas()->Count(), 4);
}

// A text of 100,000 characters of `fill` that ends in `last`.
QString LongText(QChar fill, QChar last) { return testsupport::TextEndingIn(100000, fill, last); }

// A save that compares a held object's long text with the text it recorded, held at
// the seam with the text in hand, while a helper thread replaces the text (the
// screens edit without the store's lock). The test does not wait for the helper while
// the save is held: only until the helper has replaced the text or waits for the
// save. Once released, the save reads no freed text (the address sanitizer would say
// so) and stores the text it compared or the replacement; the next save stores the
// replacement. Latin-1 texts and others are compared by different code.
TEST_F(ThreadTest, ATextReplacedWhileASaveComparesItIsStoredByThatSaveOrTheNext) {
    const struct Case {
        const char* name;
        QChar fill;
    } cases[] = {{"Latin-1", QLatin1Char('a')}, {"beyond Latin-1", QChar(0x03A9)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* file = new TOrmFile();
        file->SetTitle(LongText(c.fill, QLatin1Char('0')));
        manager->Save(file);
        // The edit the save compares: the file holds the only copy of its characters.
        file->SetTitle(LongText(c.fill, QLatin1Char('1')));
        const void* compared = file->Title().utf16();
        ASSERT_TRUE(testsupport::ReadHeldWhileReplaced(
            orm::StoredTextSeam, compared, file, [&] { manager->Flush(); },
            [&] { file->SetTitle(LongText(c.fill, QLatin1Char('2'))); }))
            << "the save did not compare the text";
        QString stored = NewManager()->Find<TOrmFile>(file->ID)->Title();
        EXPECT_TRUE(stored == LongText(c.fill, QLatin1Char('1')) || stored == LongText(c.fill, QLatin1Char('2')))
            << "ends in " << stored.right(1).toStdString();
        manager->Flush();
        stored = NewManager()->Find<TOrmFile>(file->ID)->Title();
        EXPECT_TRUE(stored == LongText(c.fill, QLatin1Char('2'))) << "ends in " << stored.right(1).toStdString();
    }
}

}  // namespace
