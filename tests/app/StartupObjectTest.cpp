// The start decision and the settings of the first run: config.xml read into a new
// settings row (its defaults and the rules for empty values), the password into the
// secure store and nowhere else, a password left in an old row moved there, the
// application id of a row without one, and the first screen: welcome unless the
// account is set up and its first synchronisation done.

#include "tests/app/support/AppFixture.h"
#include "tests/support/LogCapture.h"

#include <QFile>

namespace {

using apptest::AppFixture;

const QString kPasswordKey = QStringLiteral("TKOSettings.Password");

struct ConfigCase {
    const char* name;
    const char* config;  // nullptr: no config.xml
    // Expected; "<docs>" stands for the documents folder.
    const char* url;
    const char* portalURL;
    const char* username;
    const char* password;
    const char* company;
    const char* tavodir;
    bool vkMode;
    const char* multiInspector;
    const char* multiInstaller;
    const char* downloadPhotos;
    const char* downloadLogos;
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

const ConfigCase kConfigs[] = {
    {"NoConfigFile", nullptr, "", "", "", "", "", "<docs>", true, "true",
     "true", "true", "true"},
    {"OnlyTheUrl", "[user]\nurl=https://portal.example/\n", "https://portal.example/", "https://portal.example/", "", "",
     "", "<docs>", false, "False", "False", "False", "False"},
    {"EmptyDownloadLogos", "[user]\nurl=u\n[options]\ndownloadLogos=\n", "u", "u", "", "", "", "<docs>", false, "False",
     "False", "False", "True"},
    {"EmptyValues", "[user]\ntavodir=\nwindowsvkmode=\n[options]\nisMultiInspectorMode=\ndownloadPhotos=\n", "", "", "",
     "", "", "<docs>", false, "False", "False", "True", "False"},
    {"EverythingAndCaseOfNames",
     "; written by the installer\n[USER]\nURL=https://p.example\nName=auditor1\npwd=s3cret = yes\ncompany=Acme Energy\n"
     "tavodir=/data/tavo\nwindowsvkmode=1\n[Options]\nisMultiInspectorMode=true\nISMULTIINSTALLERMODE=True\n"
     "downloadPhotos=false\ndownloadLogos=TRUE\n",
     "https://p.example", "https://p.example", "auditor1", "s3cret = yes", "Acme Energy", "/data/tavo", true, "true",
     "True", "false", "TRUE"},
    {"VirtualKeyboardModeZero", "[user]\nwindowsvkmode=0\n", "", "", "", "", "", "<docs>", false, "False", "False",
     "False", "False"},
};

class FirstRun : public AppFixture, public ::testing::WithParamInterface<ConfigCase> {
protected:
    QString Expand(const char* text) const { return QString::fromUtf8(text).replace(QStringLiteral("<docs>"), documents.Path()); }
};

TEST_P(FirstRun, CreatesTheSettingsFromConfigXml) {
    const ConfigCase& c = GetParam();
    if (c.config) {
        QFile file(documents.Path() + QStringLiteral("/config.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.config);
    }
    testsupport::LogCapture log;
    app->Startup();

    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Welcome);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM KOSETTINGS")), QStringLiteral("1"));
    const TKOSettings* s = app->SettingsObject();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->DefaultURL(), Expand(c.url));
    EXPECT_EQ(s->PortalURL(), Expand(c.portalURL));
    EXPECT_EQ(s->Username(), Expand(c.username));
    EXPECT_EQ(s->Password(), Expand(c.password));
    EXPECT_EQ(s->Company(), Expand(c.company));
    EXPECT_EQ(s->TAVODir(), rtl::Nullable<QString>(Expand(c.tavodir)));
    EXPECT_EQ(s->IsVKAutoShowModeEnabledOnWindows(), rtl::Nullable<bool>(c.vkMode));
    EXPECT_EQ(s->IsMultiInspectorMode(), Expand(c.multiInspector));
    EXPECT_EQ(s->IsMultiInstallerMode(), Expand(c.multiInstaller));
    EXPECT_EQ(s->DownloadPhotos(), Expand(c.downloadPhotos));
    EXPECT_EQ(s->DownloadLogos(), Expand(c.downloadLogos));
    EXPECT_EQ(s->TAVOVersion(), rtl::Nullable<int32_t>(1550));
    EXPECT_EQ(s->TAVOPlatform(), rtl::Nullable<QString>(TStartupObject::PlatformName()));
    ASSERT_TRUE(s->AppID().HasValue());
    EXPECT_EQ(s->AppID().Value().size(), 38);
    EXPECT_FALSE(s->IsUserAndPasswordCorrect());

    // The password is in the secure store only: not in the row, not in the log.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COALESCE(IBLITE_PASSWORD, '') FROM KOSETTINGS")), QString());
    if (*c.password) {
        EXPECT_EQ(secrets.Get(kPasswordKey).value_or(QString()), Expand(c.password));
        EXPECT_TRUE(log.LinesWith(Expand(c.password)).isEmpty());
    }
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Config file")).first(),
              QStringLiteral("Config file: ") + documents.Path() + QStringLiteral("/config.xml"));
    if (!c.config) {
        EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Config file does not exist!")).size(), 1);
        // Where the data live is logged; it is no server address.
        EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("No Config.XML found")),
                  QStringList{QStringLiteral("No Config.XML found, TAVO data location: ") + documents.Path()});
    } else {
        EXPECT_TRUE(log.InfoMessages().filter(QStringLiteral("No Config.XML found")).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FirstRun, ::testing::ValuesIn(kConfigs),
                         [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

// ---- later starts --------------------------------------------------------------------------

class LaterStart : public AppFixture {
protected:
    // A new application object on the same documents folder, as the next start has.
    void Restart() {
        app.reset();
        SetUp();
    }
};

TEST_F(LaterStart, APasswordLeftInAnOldRowMovesToTheSecureStore) {
    SignIn();
    Connection().Execute(QStringLiteral("UPDATE KOSETTINGS SET IBLITE_PASSWORD = 'from-an-old-version'"));
    secrets.Remove(kPasswordKey);
    Restart();
    testsupport::LogCapture log;
    app->Startup();
    EXPECT_EQ(secrets.Get(kPasswordKey).value_or(QString()), QStringLiteral("from-an-old-version"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COALESCE(IBLITE_PASSWORD, '') FROM KOSETTINGS")), QString());
    EXPECT_EQ(app->SettingsObject()->Password(), QStringLiteral("from-an-old-version"));
    EXPECT_TRUE(log.LinesWith(QStringLiteral("from-an-old-version")).isEmpty());
}

TEST_F(LaterStart, ARowWithoutApplicationIdGetsOneAndAnUnfinishedAccountShowsTheWelcomeScreen) {
    app->StartupObject().CreateInitialSettings();
    TKOSettings* settings = app->SettingsObject();
    settings->SetIsUserAndPasswordCorrect(true);  // first synchronisation not done
    app->SaveAnchor();
    Connection().Execute(QStringLiteral("UPDATE KOSETTINGS SET APP_ID = NULL"));
    Restart();
    app->Startup();
    EXPECT_EQ(Sql(QStringLiteral("SELECT LENGTH(APP_ID) FROM KOSETTINGS")), QStringLiteral("38"));
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Welcome);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_USER_EXTENSION")), QStringLiteral("0"));
}

TEST_F(LaterStart, ASetUpAccountWithoutAnchorRowGetsAnEmptyOneAndTheHomeScreen) {
    SignIn();
    app->StartupObject().ClearForAccountChange();
    Connection().Execute(QStringLiteral("DELETE FROM IBF_USER_EXTENSION"));
    Restart();
    app->Startup();
    EXPECT_EQ(app->PresentationController().GetCurrentView(), TViewEnum::Home);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_USER_EXTENSION")), QStringLiteral("1"));
    EXPECT_NE(app->StartupObject().AnchorObject(), nullptr);
    EXPECT_EQ(app->PresentationController().History(), QList<TViewEnum>{TViewEnum::None});
}

// A set-up account whose password the secure store did not keep from the last start
// (a store in memory, as on a desktop without a Secret Service): the account screen
// asks for it first, with the home screen behind it. With the password kept, the
// home screen as always.
TEST_F(LaterStart, ASetUpAccountWithoutItsPasswordShowsTheAccountScreenOverHome) {
    SignIn();
    secrets.Remove(kPasswordKey);
    for (const bool kept : {false, true}) {
        if (kept) secrets.Set(kPasswordKey, QStringLiteral("kept"));
        Restart();
        TViewControllerBaseImpl account;
        app->PresentationController().RegisterViewController(TViewEnum::Account, &account);
        testsupport::LogCapture log;
        app->Startup();
        const TPresentationController& screens = app->PresentationController();
        EXPECT_EQ(screens.GetCurrentView(), kept ? TViewEnum::Home : TViewEnum::Account) << kept;
        EXPECT_EQ(screens.History(), kept ? QList<TViewEnum>{TViewEnum::None}
                                          : (QList<TViewEnum>{TViewEnum::None, TViewEnum::Home}))
            << kept;
        EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("No password kept on this device")).size(), kept ? 0 : 1);
        app.reset();  // before the account controller goes
    }
    SetUp();
}

}  // namespace
