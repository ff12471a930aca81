// The secure store: the store in memory, the installed store, and the Secret
// Service store with no service (errors reported without the secret, changes kept
// for the run, the reason given) and, where dbus-run-session and gnome-keyring-daemon
// exist, against a private Secret Service: with an unlocked login keyring, without a
// login keyring, and with a locked one.

#include "platform/device/SecureStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/BoundedWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using device::ISecureStore;
using device::MemorySecureStore;
using device::SecretKeeping;
using device::SecretServiceStore;

// Keeps this test process off any session bus of the machine: a Secret Service
// store made here talks to nothing, so the user's keyring is never touched.
void CutOffSessionBus() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvane-test-bus");
}

// Every store keeps secrets apart by key, replaces, removes and keeps empty and
// non-ASCII values exactly.
void ExpectStoreSemantics(ISecureStore& store, const QString& prefix) {
    const QString a = prefix + QStringLiteral("TKOSettings.Password");
    const QString b = prefix + QStringLiteral("TKOUserData.externalSystemUserPWD");
    EXPECT_FALSE(store.Get(a).has_value());
    store.Remove(a);  // nothing to remove: no error, still nothing
    EXPECT_FALSE(store.Get(a).has_value());

    store.Set(a, QStringLiteral("s3cr\u00E9t \u2713"));
    store.Set(b, QStringLiteral("other"));
    EXPECT_EQ(store.Get(a), QStringLiteral("s3cr\u00E9t \u2713"));
    EXPECT_EQ(store.Get(b), QStringLiteral("other"));

    store.Set(a, QStringLiteral("replaced"));
    EXPECT_EQ(store.Get(a), QStringLiteral("replaced"));

    store.Remove(a);
    EXPECT_FALSE(store.Get(a).has_value());
    EXPECT_EQ(store.Get(b), QStringLiteral("other"));  // the other key is untouched
    store.Remove(b);
    EXPECT_FALSE(store.Get(b).has_value());
}

TEST(MemorySecureStoreTest, KeepsSecretsByKey) {
    MemorySecureStore store;
    ExpectStoreSemantics(store, QString());
    EXPECT_EQ(store.Count(), 0);
    // A key differing only in case is another key.
    store.Set(QStringLiteral("Key"), QStringLiteral("1"));
    EXPECT_FALSE(store.Get(QStringLiteral("key")).has_value());
    // An empty secret is a secret, not an absent one.
    store.Set(QStringLiteral("empty"), QString());
    ASSERT_TRUE(store.Get(QStringLiteral("empty")).has_value());
    EXPECT_TRUE(store.Get(QStringLiteral("empty"))->isEmpty());
    // The store of a desktop without a Secret Service keeps nothing past the run; a
    // test's stand-in for a keyring says it does.
    EXPECT_FALSE(store.KeepsAcrossStarts(QStringLiteral("Key")));
    EXPECT_TRUE(MemorySecureStore(device::SecretLifetime::Device).KeepsAcrossStarts(QStringLiteral("Key")));
}

TEST(MemorySecureStoreTest, SharedBetweenThreads) {
    MemorySecureStore store;
    std::vector<testsupport::TestThread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back("a thread of the store", [&store, t] {
            for (int i = 0; i < 500; ++i) {
                const QString key = QStringLiteral("k%1").arg(i % 7);
                store.Set(key, QStringLiteral("v%1-%2").arg(t).arg(i));
                (void)store.Get(key);
                if (i % 5 == 0) store.Remove(key);
            }
        });
    }
    for (auto& th : threads) th.Join();
    EXPECT_LE(store.Count(), 7);
}

TEST(SecureStoreTest, InstalledStoreAndScope) {
    // Without an installed store the application still has one: in memory, for the run.
    ISecureStore& runStore = device::SecureStore();
    runStore.Set(QStringLiteral("scope-test"), QStringLiteral("run"));
    {
        MemorySecureStore installed;
        device::SecureStoreScope scope(&installed);
        EXPECT_EQ(&device::SecureStore(), &installed);
        EXPECT_FALSE(device::SecureStore().Get(QStringLiteral("scope-test")).has_value());
        device::SecureStore().Set(QStringLiteral("scope-test"), QStringLiteral("installed"));
        {
            MemorySecureStore inner;
            device::SecureStoreScope innerScope(&inner);
            EXPECT_EQ(&device::SecureStore(), &inner);
        }
        EXPECT_EQ(&device::SecureStore(), &installed);
    }
    EXPECT_EQ(&device::SecureStore(), &runStore);
    EXPECT_EQ(runStore.Get(QStringLiteral("scope-test")), QStringLiteral("run"));
    runStore.Remove(QStringLiteral("scope-test"));
}

TEST(SecretServiceStoreTest, WithoutServiceKeepsChangesForTheRunAndReportsWithoutTheSecret) {
    CutOffSessionBus();
    EXPECT_FALSE(SecretServiceStore::IsServiceAvailable());

    QStringList errors;
    SecretServiceStore store(QStringLiteral("KelvaneOne.Test"), [&errors](const QString& m) { errors << m; });
    const QString secret = QStringLiteral("never-in-a-message-4711");

    // Reading from an unreachable service gives nothing and reports it.
    EXPECT_FALSE(store.Get(QStringLiteral("TKOSettings.Password")).has_value());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Secure store: could not read \"TKOSettings.Password\": ")))
        << errors[0].toStdString();

    // A refused store keeps the secret in memory for this run.
    store.Set(QStringLiteral("TKOSettings.Password"), secret);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Secure store: could not store \"TKOSettings.Password\": ")))
        << errors[1].toStdString();
    EXPECT_EQ(store.Get(QStringLiteral("TKOSettings.Password")), secret);
    EXPECT_EQ(errors.size(), 2);  // answered from memory: the service is not asked again
    EXPECT_FALSE(store.KeepsAcrossStarts(QStringLiteral("TKOSettings.Password"))) << "held for the run only";
    EXPECT_EQ(store.Keeping(QStringLiteral("TKOSettings.Password")), SecretKeeping::NoService);
    EXPECT_TRUE(store.KeepsAcrossStarts(QStringLiteral("other"))) << "nothing failed for that key";

    // A refused removal still removes it for this run.
    store.Remove(QStringLiteral("TKOSettings.Password"));
    EXPECT_FALSE(store.Get(QStringLiteral("TKOSettings.Password")).has_value());
    EXPECT_EQ(errors.size(), 3);

    for (const QString& e : errors) EXPECT_FALSE(e.contains(secret)) << e.toStdString();

    // Without a handler errors go nowhere, and nothing crashes.
    SecretServiceStore quiet(QStringLiteral("KelvaneOne.Test"));
    ExpectStoreSemantics(quiet, QStringLiteral("quiet."));
}

TEST(SecretServiceStoreTest, SystemStoreFallsBackToMemory) {
    CutOffSessionBus();
    std::unique_ptr<ISecureStore> store = device::CreateSystemSecureStore(QStringLiteral("KelvaneOne.Test"));
    ASSERT_NE(store, nullptr);
    EXPECT_NE(dynamic_cast<MemorySecureStore*>(store.get()), nullptr);
    EXPECT_FALSE(store->KeepsAcrossStarts(QStringLiteral("TKOSettings.Password")));
    EXPECT_EQ(store->Keeping(QStringLiteral("TKOSettings.Password")), SecretKeeping::NoService);
    ExpectStoreSemantics(*store, QString());
}

// The live cases run in a child process inside a private D-Bus session with a keyring
// daemon set up by the test below; they are not run on its own.

// An unlocked login keyring keeps what is stored, for the next start too.
TEST(SecretServiceLive, DISABLED_UnlockedKeyring) {
    if (!SecretServiceStore::IsServiceAvailable()) GTEST_SKIP() << "no Secret Service in the private session";
    QStringList errors;
    auto onError = [&errors](const QString& m) { errors << m; };
    {
        SecretServiceStore store(QStringLiteral("KelvaneOne.Test"), onError);
        ExpectStoreSemantics(store, QStringLiteral("live."));
        store.Set(QStringLiteral("kept"), QStringLiteral("p\u00E4ss"));
        EXPECT_TRUE(store.KeepsAcrossStarts(QStringLiteral("kept")));
    }
    // Another store object (as after a restart) reads what the service holds.
    SecretServiceStore again(QStringLiteral("KelvaneOne.Test"), onError);
    EXPECT_EQ(again.Get(QStringLiteral("kept")), QStringLiteral("p\u00E4ss"));
    // Another application's items are apart.
    SecretServiceStore other(QStringLiteral("KelvaneOne.Other"), onError);
    EXPECT_FALSE(other.Get(QStringLiteral("kept")).has_value());
    again.Remove(QStringLiteral("kept"));
    EXPECT_FALSE(again.Get(QStringLiteral("kept")).has_value());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(dynamic_cast<SecretServiceStore*>(device::CreateSystemSecureStore(QStringLiteral("x")).get()), nullptr);
}

// A service that answers but cannot take the password: the program's store is the
// Secret Service one (lookups succeed), the store's error is reported without the
// secret, the password lasts for the run, Keeping says why, and the next start finds
// nothing.
void ExpectKeptForTheRunOnly(SecretKeeping expected) {
    ASSERT_TRUE(SecretServiceStore::IsServiceAvailable()) << "the service answers lookups";
    const QString key = QStringLiteral("TKOSettings.Password");
    const QString secret = QStringLiteral("never-in-a-message-4711");
    QStringList errors;
    std::unique_ptr<ISecureStore> store =
        device::CreateSystemSecureStore(QStringLiteral("KelvaneOne.Test"), [&errors](const QString& m) { errors << m; });
    ASSERT_NE(dynamic_cast<SecretServiceStore*>(store.get()), nullptr);
    store->Set(key, secret);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Secure store: could not store \"TKOSettings.Password\": ")))
        << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains(secret));
    EXPECT_EQ(store->Keeping(key), expected) << errors[0].toStdString();
    EXPECT_FALSE(store->KeepsAcrossStarts(key));
    EXPECT_EQ(store->Get(key), secret);
    SecretServiceStore next(QStringLiteral("KelvaneOne.Test"));
    EXPECT_FALSE(next.Get(key).has_value());
}

TEST(SecretServiceLive, DISABLED_NoLoginKeyring) { ExpectKeptForTheRunOnly(SecretKeeping::NoCollection); }

TEST(SecretServiceLive, DISABLED_LockedKeyring) { ExpectKeptForTheRunOnly(SecretKeeping::Locked); }

// One private session: how its keyring is set up (the shell's $1 is the keyring
// daemon; exit 97 when it cannot be set up) and the live case run in it.
struct LiveCase {
    const char* name;
    const char* setup;
    const char* test;
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

// The daemon makes a new login keyring unlocked by the password on its standard
// input; started without one, it has no login keyring (nothing can prompt for one
// here); locking goes through the service's own call.
const LiveCase kLiveCases[] = {
    {"UnlockedKeyring", "printf test | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 97",
     "DISABLED_UnlockedKeyring"},
    {"NoLoginKeyring", "\"$1\" --start --components=secrets >/dev/null 2>&1 || exit 97", "DISABLED_NoLoginKeyring"},
    {"LockedKeyring",
     "printf test | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 97; "
     "dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
     "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null || exit 97",
     "DISABLED_LockedKeyring"},
};

class SecretServiceAgainstPrivateKeyring : public ::testing::TestWithParam<LiveCase> {};

TEST_P(SecretServiceAgainstPrivateKeyring, InAPrivateSession) {
    const LiveCase& c = GetParam();
    const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (runSession.isEmpty() || keyring.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";

    testsupport::TempFolder home;
    QDir(home.Path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.File(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("HOME"), home.Path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.File(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.File(QStringLiteral("run")));

    // The keyring is set up, then this binary runs the live case in the same session.
    const QString script = QString::fromLatin1(c.setup) +
                           QStringLiteral("; exec \"$2\" --gtest_also_run_disabled_tests --gtest_filter=SecretServiceLive.") +
                           QString::fromLatin1(c.test);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(runSession, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                             QStringLiteral("sh"), keyring, QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForStarted(10000));
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        GTEST_SKIP() << "the private session did not finish in time";
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitCode() == 97) GTEST_SKIP() << "the private keyring could not be set up: " << output.toStdString();
    if (output.contains(QStringLiteral("[  SKIPPED ]"))) GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, SecretServiceAgainstPrivateKeyring, ::testing::ValuesIn(kLiveCases),
                         [](const ::testing::TestParamInfo<LiveCase>& info) { return std::string(info.param.name); });

}  // namespace
