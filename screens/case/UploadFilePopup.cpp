/*
 * Builds the upload pop-up's frame, holds its stage texts and runs one sync job from start to
 * finish. Present puts a dimming background and the frame over the host, checks settings, running
 * jobs and connectivity, and then creates the job, wires its events and executes it. Stage events
 * look up a text by stage and show it in the frame's labels; the done event frees the job, empties
 * the object store, reads settings, anchor and current file again and enables Done. `syncThread`
 * is the shared state: it is set while a job belongs to the pop-up and null before and after. The
 * frame and its parts hang on `background`, which the destructor deletes.
 */
#include "screens/case/UploadFilePopup.h"

#include "app/ApplicationObject.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Memo.h"
#include "platform/ui/PageScrollBox.h"
#include "platform/ui/TextControl.h"

namespace {

// A text of a row, beside the row's 49-wide indicator: it starts a little after the
// indicator, 57 from the row's edge.
ui::Label* UploadLabel(ui::Component* owner, ui::Control* parent, const QString& name, const QString& text) {
    auto* label = new ui::Label(owner);
    label->SetName(name);
    label->SetAlign(ui::AlignLayout::Client);
    label->SetMargins(ui::Bounds(8, 0, 0, 0));
    label->SetFontSize(15);
    label->SetText(text);
    label->SetParent(parent);
    return label;
}

// The step indicator: the glyph "C" of the icon font with a gold glow that pulses.
ui::Label* Indicator(ui::Component* owner, ui::Control* parent, const QString& name, ui::InnerGlowEffect*& effect,
                     ui::FloatAnimation*& animation, const QString& effectName, const QString& animationName) {
    // The glow and its animation go back to the caller through the two reference parameters, so
    // the frame can recolour and start them later. The parts are chained: the glyph is the
    // effect's parent, and the effect is the animation's parent.
    auto* glyph = new ui::Label(owner);
    glyph->SetName(name);
    glyph->SetAlign(ui::AlignLayout::Left);
    glyph->SetWidth(49);
    glyph->SetFontFamily(QStringLiteral("TAVO"));
    glyph->SetFontSize(48);
    glyph->SetText(QStringLiteral("C"));
    glyph->SetParent(parent);
    effect = new ui::InnerGlowEffect(owner);
    effect->SetName(effectName);
    effect->SetSoftness(9);
    effect->SetGlowColor(0xFFFFD700);
    effect->SetOpacity(0.5f);
    effect->SetParent(glyph);
    animation = new ui::FloatAnimation(owner);
    animation->SetName(animationName);
    animation->SetPropertyName(QStringLiteral("Opacity"));
    // The glow swings between half and full opacity. Auto-reverse runs it back from 1.0 to 0.5, so
    // one full pulse takes two durations, and the loop repeats it until SetIndicators stops it.
    animation->SetStartValue(0.5f);
    animation->SetStopValue(1.0f);
    animation->SetDuration(1);
    animation->SetAutoReverse(true);
    animation->SetLoop(true);
    // The lambda outlives this call, so it captures a plain copy of the pointer instead of
    // depending on the caller's variable behind the reference parameter.
    ui::InnerGlowEffect* target = effect;
    animation->SetTarget([target](float value) { target->SetOpacity(value); });
    animation->SetParent(effect);
    return glyph;
}

}  // namespace

// The parts are owned by `owner`, not by this frame; Present passes the background as owner, so
// deleting the background takes the frame and its parts together. The numbers fit one another: 692
// wide less 10 of padding on either side gives the rows' 672. Downwards, the title bar takes 50,
// the two rows 54 each (tops at 50 and 104) and the bottom bar 60, which leaves 848 - 158 - 60 =
// 630 for the memo.
TSubViewFrmUploadFile::TSubViewFrmUploadFile(ui::Component* owner) : ui::Rectangle(owner) {
    SetName(QStringLiteral("SubViewFrmUploadFile"));
    SetSize(692, 848);
    SetFillColor(0xFFEEEEEE);
    SetStrokeKind(ui::BrushKind::None);
    SetPadding(ui::Bounds(10, 0, 10, 0));

    auto* titleBar = new ui::Layout(owner);
    titleBar->SetAlign(ui::AlignLayout::Top);
    titleBar->SetHeight(50);
    titleBar->SetParent(this);
    lblTitle = new ui::Text(owner);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Client);
    lblTitle->SetFontSize(16);
    lblTitle->SetHorzTextAlign(ui::TextAlign::Leading);
    lblTitle->SetText(QStringLiteral("Upload File"));
    lblTitle->SetHitTest(false);
    lblTitle->SetParent(titleBar);

    auto* bottomBar = new ui::Layout(owner);
    bottomBar->SetAlign(ui::AlignLayout::Bottom);
    bottomBar->SetHeight(60);
    bottomBar->SetParent(this);
    btnDone = new TKelvaneButton(owner);
    btnDone->SetName(QStringLiteral("btnDone"));
    btnDone->SetAlign(ui::AlignLayout::Right);
    btnDone->SetWidth(64);
    // 10 above and 10 below in the 60-high bar leave a button 40 high.
    btnDone->SetMargins(ui::Bounds(0, 10, 0, 10));
    btnDone->SetText(QStringLiteral("Done"));
    btnDone->SetBackgroundColor(0xFFD3D3D3);
    btnDone->SetShowBorder(true);
    btnDone->SetShowFill(true);
    btnDone->SetFontColor(0xFF000000);
    btnDone->SetTextAlign(ui::TextAlign::Center);
    btnDone->SetParent(bottomBar);

    auto* stepRow = new ui::Layout(owner);
    stepRow->SetAlign(ui::AlignLayout::Top);
    stepRow->SetBounds(0, 50, 672, 54);
    stepRow->SetParent(this);
    lblCircle1 = Indicator(owner, stepRow, QStringLiteral("lblCircle1"), effectStep0, FloatAnimation0,
                           QStringLiteral("effectStep0"), QStringLiteral("FloatAnimation0"));
    lblStep = UploadLabel(owner, stepRow, QStringLiteral("lblStep"), QStringLiteral("downloading"));

    auto* progressRow = new ui::Layout(owner);
    progressRow->SetAlign(ui::AlignLayout::Top);
    progressRow->SetBounds(0, 104, 672, 54);
    progressRow->SetParent(this);
    lblCircle2 = Indicator(owner, progressRow, QStringLiteral("lblCircle2"), effectStep2, FloatAnimation2,
                           QStringLiteral("effectStep2"), QStringLiteral("FloatAnimation2"));
    lblProgress = UploadLabel(owner, progressRow, QStringLiteral("lblProgress"), QStringLiteral("in progress"));

    // Takes the space left between the rows and the bottom bar. It is read-only because JobDone
    // stores its text as the last sync log, and typed text would end up there.
    memStatus = new ui::Memo(owner);
    memStatus->SetName(QStringLiteral("memStatus"));
    memStatus->SetAlign(ui::AlignLayout::Client);
    memStatus->SetReadOnly(true);
    memStatus->SetFontSize(14);
    memStatus->SetParent(this);
}

// ---- the stages and their texts ----------------------------------------------------------------

const std::vector<TKVESyncStage>& TSubControllerUploadFile::Stages() {
    // Built on the first call and handed out by reference from then on, so callers share one list.
    // A stage added here needs its texts in the three functions below; without them the progress
    // label keeps the text of the stage before.
    static const std::vector<TKVESyncStage> stages = {kvessConnect,         kvessPostCurrentFilePhotos,
                                                      kvessPostCurrentFile, kvessPostUploadActivities,
                                                      kvessGetFiles,        kvessPostDownloadActivities,
                                                      kvessDisConnect};
    return stages;
}

// Covers more stages than this pop-up runs. The photo stage of the pop-up's own list has no start
// text, so after the connect stage the label goes on showing "Connected to server" until the first
// photo progress arrives.
QString TSubControllerUploadFile::StartText(TKVESyncStage stage) {
    switch (stage) {
    case kvessConnect: return QStringLiteral("Connecting to server...\r\n");
    case kvessGetUser: return QStringLiteral("Getting User Data...\r\n");
    case kvessGetDefinitions: return QStringLiteral("Getting Definitions...\r\n");
    case kvessGetValueListItems: return QStringLiteral("Getting value List Items...\r\n");
    case kvessGetAreaItems: return QStringLiteral("Getting Catalog Items...\r\n");
    case kvessGetPrograms: return QStringLiteral("Getting Programs...\r\n");
    case kvessGetFiles: return QStringLiteral("Getting Files...\r\n");
    case kvessGetSpecificFile: return QStringLiteral("Getting File...\r\n");
    case kvessUpdateAreaItems: return QStringLiteral("Updating Catalog Items...\r\n");
    case kvessUpdateValueLists: return QStringLiteral("Updating Value Lists...\r\n");
    case kvessPostFiles: return QStringLiteral("Uploading Files...\r\n");
    case kvessPostCurrentFile: return QStringLiteral("Uploading File...\r\n");
    case kvessDisConnect: return QStringLiteral("Disconnecting from server...\r\n");
    case kvessPostDownloadActivities: return QStringLiteral("Posting Download Activities...\r\n");
    case kvessPostUploadActivities: return QStringLiteral("Posting Upload Activities...\r\n");
    case kvessGetLogos: return QStringLiteral("Getting Logos...\r\n");
    case kvessUpdateUser: return QStringLiteral("Updating User Data...\r\n");
    // A null string, not an empty one: StageStart tests isNull and then leaves the label as it is.
    default: return QString();
    }
}

// Each prefix ends in a line break, so the job's message lands on the label's second line:
// "Getting Files: " above, the message below. User data, definitions and the user update have no
// prefix, and StageProgress drops their messages.
QString TSubControllerUploadFile::ProgressPrefix(TKVESyncStage stage) {
    switch (stage) {
    case kvessConnect: return QStringLiteral("Stage connect: \r\n");
    case kvessGetValueListItems: return QStringLiteral("Getting Value List Items: \r\n");
    case kvessGetAreaItems: return QStringLiteral("Getting Catalog Items: \r\n");
    case kvessGetPrograms: return QStringLiteral("Getting Programs: \r\n");
    case kvessGetFiles: return QStringLiteral("Getting Files: \r\n");
    case kvessGetSpecificFile: return QStringLiteral("Getting File...\r\n");
    case kvessGetPhotos: return QStringLiteral("Getting Photos and Documents: \r\n");
    case kvessUpdateAreaItems: return QStringLiteral("Updating Catalog Items: \r\n");
    case kvessUpdateValueLists: return QStringLiteral("Updating Value Lists: \r\n");
    case kvessPostFiles: return QStringLiteral("Uploading Files: \r\n");
    case kvessPostCurrentFile: return QStringLiteral("Uploading File...\r\n");
    case kvessPostPhotos: return QStringLiteral("Uploading Photos and Documents: \r\n");
    case kvessPostCurrentFilePhotos: return QStringLiteral("Uploading Photos and Documents: \r\n");
    case kvessDisConnect: return QStringLiteral("Stage disconnect: \r\n");
    case kvessPostDownloadActivities: return QStringLiteral("Posting Download Activity: \r\n");
    case kvessPostUploadActivities: return QStringLiteral("Posting Upload Activity: \r\n");
    case kvessGetLogos: return QStringLiteral("Getting Logos:\r\n");
    default: return QString();
    }
}

// Used for stages that succeeded; a failed one shows the job's error text instead. Every stage
// with a start text or a progress prefix has an end text here, so a new stage should get one too.
QString TSubControllerUploadFile::EndText(TKVESyncStage stage) {
    switch (stage) {
    case kvessConnect: return QStringLiteral("Connected to server\r\n");
    case kvessGetUser: return QStringLiteral("Getting User Data finished\r\n");
    case kvessGetDefinitions: return QStringLiteral("Getting Definitions finished\r\n");
    case kvessGetValueListItems: return QStringLiteral("Getting Value List Items finished\r\n");
    case kvessGetAreaItems: return QStringLiteral("Getting Catalog Items finished\r\n");
    case kvessGetPrograms: return QStringLiteral("Getting Programs finished\r\n");
    case kvessGetFiles: return QStringLiteral("Getting Files finished\r\n");
    case kvessGetSpecificFile: return QStringLiteral("Getting File finished...\r\n");
    case kvessGetPhotos: return QStringLiteral("Updating Photos and Documents finished\r\n");
    case kvessUpdateAreaItems: return QStringLiteral("Updating Catalog Items finished\r\n");
    case kvessUpdateValueLists: return QStringLiteral("Updating Value Lists finished\r\n");
    case kvessPostFiles: return QStringLiteral("Uploading Files finished\r\n");
    case kvessPostCurrentFile: return QStringLiteral("Uploading File finished...\r\n");
    case kvessPostPhotos: return QStringLiteral("Uploading Photos and Documents finished\r\n");
    case kvessPostCurrentFilePhotos: return QStringLiteral("Uploading Photos and Documents finished \r\n");
    case kvessDisConnect: return QStringLiteral("Disconnected from server\r\n");
    case kvessPostDownloadActivities: return QStringLiteral("Posting Download Activities finished\r\n");
    case kvessPostUploadActivities: return QStringLiteral("Posting Upload Activities finished\r\n");
    case kvessGetLogos: return QStringLiteral("Getting Logos finished\r\n");
    case kvessUpdateUser: return QStringLiteral("Updating User Data finished\r\n");
    default: return QString();
    }
}

// ---- the pop-up ------------------------------------------------------------------------------------

TSubControllerUploadFile::TSubControllerUploadFile(TKOApplication& application, TUploadFileConnection connection)
    : connection(std::move(connection)), application(application) {}

// Handles three states: never presented (both pointers null, nothing to do), job still running
// (cancelled), and job ended (JobDone has already taken and freed it, so just the controls
// remain).
TSubControllerUploadFile::~TSubControllerUploadFile() {
    if (syncThread) {
        // Its events are detached first: nothing of the job reaches the pop-up any more.
        TKVESyncThread* job = std::exchange(syncThread, nullptr);
        // The job isn't deleted here, unlike in JobDone: it may still be working, so its disposal
        // is left to the job itself. The member is already null at this point, which makes
        // StageStart and StageEnd return at once.
        job->CancelAndDispose(0);
    }
    // The background was created without an owner, so this is the one place that frees it;
    // deleting null before Present has run does nothing.
    delete background;  // the frame sits on it
}

// Changes the glow, not the glyph, which stays in the grey Present gave it. Needs `view`, so it
// can't be called before Present has built the frame. Opacity is set before the animation starts;
// when stopping, it stays at whatever value the pulse had reached.
void TSubControllerUploadFile::SetIndicators(ui::TAlphaColor color, bool pulse) {
    for (ui::InnerGlowEffect* effect : {view->effectStep0, view->effectStep2}) {
        effect->SetGlowColor(color);
        if (pulse) effect->SetOpacity(1);
    }
    for (ui::FloatAnimation* animation : {view->FloatAnimation0, view->FloatAnimation2}) {
        if (pulse) animation->Start();
        else animation->Stop();
    }
}

// Meant for one call per pop-up: a second one would overwrite `background` and `view`, and the
// first pair would no longer be freed by the destructor.
void TSubControllerUploadFile::Present(ui::Control* host) {
    // No owner, just a parent, so the lifetime is the pop-up's own and not the host's.
    background = new ui::Rectangle(nullptr);
    background->SetName(QStringLiteral("rectUploadFileBackground"));
    background->SetAlign(ui::AlignLayout::Contents);
    // Alpha 0x80 is 128 of 255, about half, so the screen below stays visible but dimmed.
    background->SetFillColor(0x80808080);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(host);
    view = new TSubViewFrmUploadFile(background);
    // Leaves a margin of 5% on each side: on a host of 768 by 1024 the frame starts at 38.4 / 51.2
    // and measures 691.2 by 921.6.
    view->SetBounds(host->Width() * 0.05f, host->Height() * 0.05f, host->Width() * 0.9f, host->Height() * 0.9f);
    view->SetParent(background);
    // On a short window the frame keeps all it holds (the screen below scrolls).
    ui::GrowToNeededHeight(*view);

    view->lblCircle1->SetFontColor(kIdleGrey);
    view->lblCircle2->SetFontColor(kIdleGrey);
    SetIndicators(kIdleGrey, false);
    view->lblProgress->SetText(QStringLiteral("Uploading file"));
    // Capturing `this` holds because the button goes with the background, which the pop-up itself
    // deletes.
    view->btnDone->OnClick = [this](rtl::TObject*) { DoneClick(); };

    TKOSettings* settings = application.StartupObject().Settings();
    const QString url = settings ? settings->PortalURL() : QString();
    const QString user = settings ? settings->Username() : QString();
    const QString password = settings ? settings->Password() : QString();
    QString message;
    // A job still finishing (another screen's) would share the store with this one.
    bool reachable = false;
    // The cases run from cheap to costly: the probe, which blocks the main thread, is made just
    // when there are settings and no other job is active. `message` therefore carries the first
    // reason found, or what the probe reports.
    if (!settings) message = QStringLiteral("The settings could not be read.");
    else if (TKVESyncThread::HasActiveWorker()) message = QStringLiteral("The previous sync is still finishing.");
    else reachable = TKVESyncThread::IsGenerallyConnected(url, user, password, message, connection.probeTarget);
    // `syncThread` stays null and Done was not disabled, so the user can leave at once. The
    // indicators keep the idle grey set above.
    if (!reachable) {
        for (const QString& line :
             {QStringLiteral("Could not connect to the kelvane server."),
              QStringLiteral("Fix the problem, leave this screen with Done."), QStringLiteral("Then try again."),
              QStringLiteral("Error message was:."), message})
            view->memStatus->AppendLine(line);
        return;
    }

    // These three lines are the log that JobDone stores with the settings, so whatever is added
    // here is stored as well. The password isn't among them.
    view->memStatus->AppendLine(QStringLiteral("User: ") + user);
    view->memStatus->AppendLine(QStringLiteral("URL: ") + url);
    view->memStatus->AppendLine(QStringLiteral("Date: ") + rtl::DateTimeToStr(rtl::Now()));

    // The pop-up owns the job from here until JobDone takes it or the destructor cancels it. The
    // handlers are set before Execute so that no early event is missed.
    syncThread = new TKVESyncThread(url, user, password, &application);
    // The event carries two stages; the second one is the stage the texts are about, here and in
    // OnStageEnd.
    syncThread->OnStageStart = [this](rtl::TObject*, TKVESyncStage, TKVESyncStage current, bool) { StageStart(current); };
    syncThread->OnStageProgress = [this](rtl::TObject*, TKVESyncStage current, const QString& text, bool) {
        StageProgress(current, text);
    };
    syncThread->OnStageEnd = [this](rtl::TObject*, TKVESyncStage, TKVESyncStage current, bool succeeded) {
        StageEnd(current, succeeded);
    };
    syncThread->OnDone = [this](rtl::TObject*) { JobDone(); };
    // `settings` can't be null here, because that case has already returned above. A value that
    // isn't set counts as 0 days.
    syncThread->SetDaysAfterToday(settings->SiteAssessmentDaysFromNow().ValueOrDefault(0));
    syncThread->SetStages(Stages());
    // Called after the pop-up's own setup and before the start, so the receiver sees the finished
    // configuration and can still change it.
    if (connection.OnJobCreated) connection.OnJobCreated(*syncThread);
    syncThread->Execute();

    view->lblCircle1->SetVisible(true);
    view->lblCircle2->SetVisible(true);
    SetIndicators(kRunningGreen, true);
    // Done stays locked until JobDone unlocks it. This relies on the done event being delivered
    // after Present has got this far; handled inside Execute, its unlocking would be undone here.
    view->btnDone->SetEnabled(false);
}

// The step line is taken from the job itself, so without a job there is nothing to show and the
// event is ignored.
void TSubControllerUploadFile::StageStart(TKVESyncStage current) {
    if (!syncThread) return;
    view->lblStep->SetText(
        rtl::Format(QStringLiteral("Processing step %d of %d"), {syncThread->CurrentStageIndex(), syncThread->StagesCount()}));
    const QString text = StartText(current);
    if (!text.isNull()) view->lblProgress->SetText(text);
}

// Each message replaces the one before it; the label holds the latest state, not a history. It
// doesn't touch the job, so it needs no check for one.
void TSubControllerUploadFile::StageProgress(TKVESyncStage current, const QString& message) {
    const QString prefix = ProgressPrefix(current);
    if (!prefix.isNull()) view->lblProgress->SetText(prefix + message);
}

// The result goes to the label alone, so the memo, and with it the stored log, keeps the lines
// Present wrote. A failure text stays until a later stage event overwrites it.
void TSubControllerUploadFile::StageEnd(TKVESyncStage current, bool succeeded) {
    if (!syncThread) return;
    if (!succeeded) {
        view->lblProgress->SetText(QStringLiteral("Failed: ") + syncThread->errorString);
        return;
    }
    const QString text = EndText(current);
    if (!text.isNull()) view->lblProgress->SetText(text);
}

void TSubControllerUploadFile::JobDone() {
    // Done is the job's last event: the pop-up frees it here.
    std::unique_ptr<TKVESyncThread> job(std::exchange(syncThread, nullptr));
    // The id is copied by value now, because the file object is gone once the object manager is
    // cleared. `hadFile` remembers separately whether there was a file to look up again.
    TIBF_File* current = application.CurrentFile();
    const rtl::TGUID fileID = current ? current->ID : rtl::TGUID();
    const bool hadFile = current != nullptr;
    // Has to come before the clearing below: CheckAnchorObject reads the anchor again afterwards
    // and should find the present state.
    application.SaveAnchor();

    // Every object the object manager held goes with it: the application forgets what
    // it hands out of the store first (the published report model with its engine on
    // the file included), then the settings and the anchor are read again.
    TStartupObject& startup = application.StartupObject();
    application.ResetAccountObjects();
    if (TLocalDatabase* database = application.Database()) database->ClearObjectManager();
    startup.ReloadSettings();
    startup.CheckAnchorObject();
    application.LoadProgramCaches();

    // Asks for the settings anew; the pointer Present worked with belonged to the store that was
    // just cleared.
    if (TKOSettings* settings = startup.Settings()) {
        settings->SetLastSync(rtl::Now());
        settings->SetLastSyncLog(view->memStatus->GetText());
        // Without an object manager the new values stay in memory and aren't stored.
        if (orm::TObjectManager* manager = application.ObjectManager()) {
            manager->SaveOrUpdate(settings);
            manager->Flush();
        }
    }

    // Set to null first, so the application doesn't keep a pointer to the freed object when there
    // was no file or there is no object manager to look it up with.
    application.SetCurrentFile(nullptr);
    if (hadFile) {
        if (orm::TObjectManager* manager = application.ObjectManager())
            application.SetCurrentFile(manager->Find<TIBF_File>(fileID));
    }
    // Comes last, so the user can't leave while the settings, the anchor or the current file are
    // still being put back.
    view->btnDone->SetEnabled(true);
}

// The indicators are stopped here, not when the job ends. OnClose is the last step, and nothing of
// the pop-up is touched after it, since its owner then decides when the pop-up goes.
void TSubControllerUploadFile::DoneClick() {
    SetIndicators(kIdleGrey, false);
    if (OnClose) OnClose(this);
}
