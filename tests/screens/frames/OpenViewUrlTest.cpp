// Opening addresses through the device's URL opener (the recording fake): the whole
// address encoded once, the opener's answers passed on, the error message only when
// asked, never an exception; the map search for a client: the query "q" with street,
// city, zip and state joined by "+" in this order, fields that would end the query
// kept in it, the search address a setting.

#include "model/FileInfo.h"
#include "platform/device/UrlOpener.h"
#include "screens/frames/OpenViewUrl.h"
#include "tests/screens/frames/support/FrameFixture.h"

namespace {

using framestest::FrameFixture;

class OpenViewUrl : public FrameFixture {
protected:
    OpenViewUrl() : urlScope(&urls) {}
    ~OpenViewUrl() override { SetMapSearchAddress(kDefaultMapSearchAddress); }
    device::FakeUrlOpener urls;
    device::UrlOpenerScope urlScope;
};

TEST_F(OpenViewUrl, EncodesTheWholeAddressOnce) {
    const struct {
        const char* address;
        const char* encoded;
    } cases[] = {
        {"https://example.com/a b?q=x y#top", "https://example.com/a%20b?q=x%20y#top"},
        {"https://example.com/a%20b", "https://example.com/a%20b"},  // an escape stays as it is
        {"https://example.com/100%", "https://example.com/100%25"},   // a lone "%" is escaped
        {"https://example.com/?q=Stra\u00dfe \"1\"", "https://example.com/?q=Stra%C3%9Fe%20%221%22"},
        {"https://example.com/\U0001F600", "https://example.com/%F0%9F%98%80"},
        {"mailto:a@b.c?subject=Hi there", "mailto:a@b.c?subject=Hi%20there"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(EncodeUrl(QString::fromUtf8(c.address)), QString::fromUtf8(c.encoded));
        EXPECT_EQ(EncodeUrl(EncodeUrl(QString::fromUtf8(c.address))), QString::fromUtf8(c.encoded)) << "once";
    }
}

TEST_F(OpenViewUrl, PassesTheOpenersAnswerAndShowsTheErrorOnlyWhenAsked) {
    const QString address = QStringLiteral("https://example.com/a b");
    const QString encoded = QStringLiteral("https://example.com/a%20b");
    EXPECT_TRUE(OpenURL(address, true));
    ASSERT_EQ(urls.Calls().size(), 2u);
    EXPECT_EQ(urls.Calls()[0].call, device::FakeUrlOpener::Call::CanOpen);
    EXPECT_EQ(urls.Calls()[0].address, encoded);
    EXPECT_EQ(urls.Opened(), QStringList{encoded});

    // The device opens nothing for it: false, no exception, the message only when asked.
    urls.Reset();
    urls.SetCanOpen(false);
    EXPECT_FALSE(OpenURL(address, false));
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    EXPECT_FALSE(OpenURL(address, true));
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Error: Opening \"https://example.com/a b\" not supported.")});
    EXPECT_TRUE(urls.Opened().isEmpty());

    // It can open it, but the opening is refused: its answer.
    urls.SetCanOpen(true);
    urls.SetOpens(false);
    EXPECT_FALSE(OpenURL(address, true));
    EXPECT_EQ(urls.Opened(), QStringList{encoded});
    EXPECT_EQ(dialogs.Texts().size(), 1) << "no message for a refused opening";
}

TEST_F(OpenViewUrl, OpenGeoCodeSearchesTheClientsAddressOnTheMap) {
    const struct {
        const char* street;
        const char* city;
        const char* zip;
        const char* state;
        const char* query;
    } cases[] = {
        {"12 Main St", "Springfield", "62701", "IL", "?q=12%20Main%20St+Springfield+62701+IL"},
        {"", "Shelbyville", "62565", "IL", "?q=+Shelbyville+62565+IL"},
        {"", "", "", "", "?q=+++"},
        {"12 Main St #4", "Rock & Roll", "100%", "IL", "?q=12%20Main%20St%20%234+Rock%20%26%20Roll+100%25+IL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        urls.Reset();
        TIBF_ClientInfo client;
        client.SetStreetAddress1(QString::fromLatin1(c.street));
        client.SetCity(QString::fromLatin1(c.city));
        client.SetZip(QString::fromLatin1(c.zip));
        client.SetState(QString::fromLatin1(c.state));
        EXPECT_TRUE(OpenGeoCode(&client));
        EXPECT_EQ(urls.Opened(), QStringList{kDefaultMapSearchAddress + QString::fromLatin1(c.query)});
    }
    // The search address is a setting; one with a query of its own gets "&q=".
    SetMapSearchAddress(QStringLiteral("https://maps.example.org/search?lang=en"));
    urls.Reset();
    TIBF_ClientInfo client;
    client.SetCity(QStringLiteral("Ogdenville"));
    EXPECT_TRUE(OpenGeoCode(&client));
    EXPECT_EQ(urls.Opened(), QStringList{QStringLiteral("https://maps.example.org/search?lang=en&q=+Ogdenville++")});
    // Refused by the device: false and no message.
    urls.SetCanOpen(false);
    EXPECT_FALSE(OpenGeoCode(&client));
    EXPECT_FALSE(OpenGeoCode(nullptr));
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

}  // namespace
