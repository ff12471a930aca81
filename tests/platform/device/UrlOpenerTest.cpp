// The URL opener: the recording fake, the installed opener, and the desktop opener's
// answers (well-formed addresses only; a refusal of the desktop is a false answer,
// never an exception). This program runs without a graphical session (a core
// application), so the desktop refuses every address here: nothing is opened.

#include "platform/device/UrlOpener.h"

#include <gtest/gtest.h>

namespace {

using device::DesktopUrlOpener;
using device::FakeUrlOpener;

TEST(FakeUrlOpener, RecordsEveryCallInOrderAndAnswersAsTold) {
    FakeUrlOpener opener;
    const QString maps = QStringLiteral("https://maps.example.com/?q=1%20Main%20St+Springfield+12345+IL");
    EXPECT_TRUE(opener.CanOpenURL(maps));
    EXPECT_TRUE(opener.OpenURL(maps));
    opener.SetCanOpen(false);
    opener.SetOpens(false);
    EXPECT_FALSE(opener.CanOpenURL(QStringLiteral("tel:555")));
    EXPECT_FALSE(opener.OpenURL(QStringLiteral("tel:555")));

    const std::vector<FakeUrlOpener::Record> calls = opener.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, FakeUrlOpener::Call::CanOpen);
    EXPECT_EQ(calls[0].address, maps) << "kept exactly as passed, not encoded again";
    EXPECT_EQ(calls[1].call, FakeUrlOpener::Call::Open);
    EXPECT_EQ(calls[3].address, QStringLiteral("tel:555"));
    EXPECT_EQ(opener.Opened(), (QStringList{maps, QStringLiteral("tel:555")}));

    opener.Reset();
    EXPECT_TRUE(opener.Calls().empty());
    EXPECT_FALSE(opener.OpenURL(maps)) << "the answers outlive a reset";
}

TEST(UrlOpener, TheDesktopsUnlessOneIsInstalledForAScope) {
    EXPECT_NE(dynamic_cast<DesktopUrlOpener*>(&device::UrlOpener()), nullptr);
    FakeUrlOpener outer;
    {
        device::UrlOpenerScope scope(&outer);
        EXPECT_EQ(&device::UrlOpener(), &outer);
        FakeUrlOpener inner;
        {
            device::UrlOpenerScope nested(&inner);
            device::UrlOpener().OpenURL(QStringLiteral("https://example.com/"));
        }
        EXPECT_EQ(&device::UrlOpener(), &outer);
        EXPECT_EQ(inner.Opened().size(), 1);
        EXPECT_TRUE(outer.Calls().empty());
    }
    EXPECT_NE(dynamic_cast<DesktopUrlOpener*>(&device::UrlOpener()), nullptr);
}

struct AddressCase {
    const char* address;
    bool canOpen;
};

class DesktopUrlOpenerAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(DesktopUrlOpenerAddresses, OnlyWellFormedAbsoluteAddressesCanBeOpened) {
    DesktopUrlOpener opener;
    EXPECT_EQ(opener.CanOpenURL(QString::fromUtf8(GetParam().address)), GetParam().canOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopUrlOpenerAddresses,
    ::testing::Values(AddressCase{"https://maps.example.com/?q=1%20Main%20St+Springfield+12345+IL", true},
                      AddressCase{"http://maps.example.com/?q=+Springfield++IL", true},
                      AddressCase{"mailto:auditor@example.com", true},
                      AddressCase{"file:///tmp/report.pdf", true},
                      AddressCase{"", false},
                      AddressCase{"   ", false},
                      AddressCase{"maps.example.com/?q=x", false},     // no scheme
                      AddressCase{"https://", false},                  // nothing after the scheme
                      AddressCase{"https:///path?q=x", false},         // a web address without host
                      AddressCase{"https://exa mple.com/", false},     // not encoded
                      AddressCase{"https://example.com/%zz", false}));  // a broken escape

TEST(DesktopUrlOpener, ARefusedAddressGivesFalseWithoutRaising) {
    DesktopUrlOpener opener;
    EXPECT_FALSE(opener.OpenURL(QStringLiteral("not an address"))) << "refused before the desktop is asked";
    EXPECT_FALSE(opener.OpenURL(QString()));
    // Well formed, but this process has no graphical session: the desktop refuses.
    bool opened = true;
    EXPECT_NO_THROW(opened = opener.OpenURL(QStringLiteral("https://maps.example.com/?q=Springfield")));
    EXPECT_FALSE(opened);
}

}  // namespace
