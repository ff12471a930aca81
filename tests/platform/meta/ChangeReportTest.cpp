// Change reports: the marks a write leaves, and the guard that keeps a thread reading
// an object's stored values apart from another thread writing them. The other thread
// is held at the guard's seams, so nothing here depends on timing.

#include "platform/meta/ChangeReport.h"
#include "platform/rtl/TestSeam.h"
#include "tests/support/BoundedWait.h"

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

namespace {

// A stored text written as the generated setters write one.
class TTracked : public meta::TChangeTracked {
public:
    QString Text() const { return FText; }
    void SetText(const QString& value) {
        const meta::TChangeWrite changing(this);
        FText = value;
    }
    QString FText;
};

// A write on a thread of its own; `done` once its value is in place. The thread is
// joined when the writer goes, whatever a check found: declare the writer before the
// seam holds and reads it may wait for, so that they are let go first.
struct Writer {
    std::atomic<bool> done{false};
    testsupport::TestThread thread;
    void Start(TTracked& obj, QString value) {
        thread = testsupport::TestThread("the write of \"" + value.toStdString() + "\"", [this, &obj, value] {
            obj.SetText(value);
            done = true;
        });
    }
};

const meta::TChangeTracked* Tracked(const TTracked& obj) { return &obj; }

TEST(ChangeReportTest, AWriteMarksTheObjectBeforeAndAfterItsValue) {
    TTracked obj;
    EXPECT_TRUE(obj.TakeChangeMark());  // new: marked
    EXPECT_FALSE(obj.IsMarkedChanged());
    // A save takes the mark between the first mark and the value: the second leaves
    // the object marked for the next.
    Writer writer;
    rtl::TSeamHold hold(meta::ChangeWriteSeam, Tracked(obj));
    writer.Start(obj, QStringLiteral("new"));
    ASSERT_TRUE(hold.WaitForArrival());
    EXPECT_TRUE(obj.TakeChangeMark());
    hold.Release();
    writer.thread.Join();
    EXPECT_TRUE(obj.TakeChangeMark());
    EXPECT_EQ(obj.Text(), QStringLiteral("new"));
}

// A write of an object waits while another thread reads it, then goes on; a read of
// another object keeps no write waiting.
TEST(ChangeReportTest, AWriteWaitsForAReadOfItsObjectOnAnotherThread) {
    TTracked read, other;
    read.SetText(QStringLiteral("old"));
    Writer writer;
    {
        meta::TChangeRead reading(Tracked(read));
        const QString& seen = read.FText;  // the value in hand, not a copy
        rtl::TSeamHold waiting(meta::ChangeWaitSeam, Tracked(read));
        writer.Start(read, QStringLiteral("new"));
        ASSERT_TRUE(waiting.WaitForArrival());
        Writer another;
        another.Start(other, QStringLiteral("free"));
        another.thread.Join();
        EXPECT_EQ(other.Text(), QStringLiteral("free"));
        waiting.Release();
        EXPECT_FALSE(writer.done);
        EXPECT_EQ(seen, QStringLiteral("old"));
        reading.Release();  // the read ends: the write goes on
        writer.thread.Join();
    }
    EXPECT_EQ(read.Text(), QStringLiteral("new"));
    EXPECT_TRUE(read.IsMarkedChanged());
}

// A read waits for a write under way to end: it never sees a value being replaced.
TEST(ChangeReportTest, AReadWaitsForAWriteUnderWay) {
    TTracked obj;
    obj.SetText(QStringLiteral("old"));
    std::atomic<bool> read{false};
    QString seen;
    testsupport::TestThread reader;  // joined after the write has ended and the seam is let go
    {
        // A setter between its first mark and its value, ended whatever a check finds.
        struct WriteUnderWay {
            TTracked& obj;
            bool underWay = true;
            void End() {
                if (std::exchange(underWay, false)) obj.EndChange();
            }
            ~WriteUnderWay() { End(); }
        } write{obj};
        obj.BeginChange();
        rtl::TSeamHold waiting(meta::ChangeWaitSeam, Tracked(obj));
        reader = testsupport::TestThread("the read", [&] {
            const meta::TChangeRead reading(Tracked(obj));
            seen = obj.FText;
            read = true;
        });
        ASSERT_TRUE(waiting.WaitForArrival());
        waiting.Release();
        obj.FText = QStringLiteral("written");
        EXPECT_FALSE(read);
        write.End();
    }
    reader.Join();
    EXPECT_EQ(seen, QStringLiteral("written"));
}

// A thread that reads an object may write it and read it again, also while a write
// of another thread waits for its read; the waiting write goes on once the reads end.
TEST(ChangeReportTest, AReaderWritesAndReadsAgainWhatItReadsBesideAWaitingWrite) {
    TTracked obj;
    Writer writer;
    {
        const meta::TChangeRead reading(Tracked(obj));
        rtl::TSeamHold waiting(meta::ChangeWaitSeam, Tracked(obj));
        writer.Start(obj, QStringLiteral("theirs"));
        ASSERT_TRUE(waiting.WaitForArrival());
        waiting.Release();
        {
            const meta::TChangeRead again(Tracked(obj));
            obj.SetText(QStringLiteral("mine"));
            EXPECT_EQ(obj.Text(), QStringLiteral("mine"));
        }
        EXPECT_FALSE(writer.done);
    }
    writer.thread.Join();
    EXPECT_EQ(obj.Text(), QStringLiteral("theirs"));
}

}  // namespace
