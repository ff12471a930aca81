// The members the object-graph reader matches to keys are made once and shared by
// every reader of the registry's mapping, on every thread: a reader matches a key
// in any case as the first reader did, a reader told of other Base64 members reads
// them as it is told whatever the others read, and readers on two threads fill and
// read the shared members at once.

#include "tests/model/support/ObjectGraphFixture.h"

#include "model/ModelRegistration.h"
#include "model/objectgraph/ObjectGraphReader.h"
#include "platform/json/JsonParser.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace objectgraph;

const QString kSharedMembersFileId = QStringLiteral("{11111111-0000-4000-8000-000000000001}");

const meta::ClassInfo* SharedMembersFileClass() { return meta::Registry::Instance().FindClass(typeid(TIBF_File)); }

// The file a document reads to, through a new reader (configured by `setUp`).
template <class SetUp>
QString ReadFile(const QString& text, SetUp setUp, QString (*what)(const TIBF_File*)) {
    Graph graph;
    FindObjectRecorder recorder;
    recorder.graph = &graph;
    TKelvaneJsonDeserializer reader;
    setUp(reader);
    reader.OnFindObject = recorder.Handler();
    const std::unique_ptr<json::Node> document = json::Parse(text);
    const auto* file = dynamic_cast<const TIBF_File*>(reader.FromJson(document.get(), SharedMembersFileClass()));
    return file ? what(file) : QStringLiteral("<no file>");
}

QString SharedMembersFileDocument(const QString& members) {
    return QStringLiteral("{\"$typename\":\"IBF_File\",\"$id\":1,\"ID\":\"%1\",%2}").arg(kSharedMembersFileId, members);
}

QString GoogleAddress(const TIBF_File* file) { return file->GoogleAddress(); }
QString FileMeasures(const TIBF_File* file) { return file->FileMeasures().ValueOrDefault(); }

class ObjectGraphReaderMembersTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelTypes(); }
};

// Keys in other cases, and the writer's field key, reach the member the first
// reader matched, whichever reader meets which key first.
TEST_F(ObjectGraphReaderMembersTest, EachReaderMatchesAKeyInAnyCaseToTheSameMember) {
    auto plain = [](TKelvaneJsonDeserializer&) {};
    const char* keys[] = {"GoogleAddress", "googleaddress", "GOOGLEADDRESS", "GoogleAddress", "gOOGLEaDDRESS"};
    for (const char* key : keys) {
        const QString text = SharedMembersFileDocument(QStringLiteral("\"%1\":\"at %1\"").arg(QLatin1String(key)));
        EXPECT_EQ(ReadFile(text, plain, &GoogleAddress), QStringLiteral("at ") + QLatin1String(key)) << key;
    }
    // One reader meeting the member under two keys in one object: the last pair wins.
    EXPECT_EQ(ReadFile(SharedMembersFileDocument(QStringLiteral("\"GoogleAddress\":\"one\",\"googleADDRESS\":\"two\"")), plain,
                       &GoogleAddress),
              QStringLiteral("two"));
}

// The Base64 members are part of what a key matches: a reader given other names
// keeps its own members, before and after readers that share theirs.
TEST_F(ObjectGraphReaderMembersTest, AReaderGivenOtherBase64MembersReadsThemAsItIsTold) {
    const QString encoded = rtl::EncodeBase64(QByteArrayLiteral("measures"));
    const QString text = SharedMembersFileDocument(QStringLiteral("\"FileMeasures\":\"%1\"").arg(encoded));
    auto plain = [](TKelvaneJsonDeserializer&) {};
    auto noBase64 = [](TKelvaneJsonDeserializer& reader) { reader.uuencodePropertyNames.clear(); };
    const struct {
        const char* name;
        bool decodes;
    } rounds[] = {{"shared", true}, {"own, none Base64", false}, {"shared again", true}, {"own again", false}};
    for (const auto& round : rounds) {
        const QString read = round.decodes ? ReadFile(text, plain, &FileMeasures) : ReadFile(text, noBase64, &FileMeasures);
        EXPECT_EQ(read, round.decodes ? QStringLiteral("measures") : encoded) << round.name;
    }
}

// Two threads read documents of many keys at once, each with new readers, so that
// both look up and add the shared members together; every read gives its values.
TEST_F(ObjectGraphReaderMembersTest, ReadersOnTwoThreadsShareTheMembers) {
    std::atomic<int> wrong{0};
    auto work = [&](int thread) {
        for (int round = 0; round < 40; ++round) {
            // Keys in a case of their own per round, and keys that match nothing.
            QString key = QStringLiteral("GoogleAddress");
            for (int bit = 0; bit < key.size(); ++bit)
                if ((round + thread) & (1 << (bit % 6))) key[bit] = key[bit].toUpper();
            const QString value = QStringLiteral("t%1 r%2").arg(thread).arg(round);
            const QString text = SharedMembersFileDocument(QStringLiteral("\"unknown%1x%2\":1,\"%3\":\"%4\",\"Locked\":true")
                                                  .arg(thread)
                                                  .arg(round)
                                                  .arg(key, value));
            if (ReadFile(text, [](TKelvaneJsonDeserializer&) {}, &GoogleAddress) != value) ++wrong;
        }
    };
    testsupport::TestThread other("the other thread's reads", [&] { work(1); });
    work(0);
    other.Join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
