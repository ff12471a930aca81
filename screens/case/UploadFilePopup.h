#pragma once
// The "Upload File" pop-up of the project overview: sends the open project file (the
// application's current file) to the server without a full synchronisation. After a
// connectivity check it runs a short stage list of the synchronisation job: the file's
// photos, the file and its upload activity, the assigned files, the download
// activities, the disconnect; it shows the running step, the stage's texts and a short
// log. When the job has ended it reads the settings and the file again (the store's
// objects were forgotten) and enables Done.
//
// After the job the current file is the file read again by its id (a new object), or
// none when the file is no longer stored (the server took it); the application's
// published report model is withdrawn before the store's objects go, so a report
// request meanwhile gets the no-model answer. Not reachable: five log lines, nothing
// runs, nothing changes. OnClose is raised by Done; the owner frees the pop-up later.
// Freeing it while the job runs cancels the job without waiting; no event of the job
// reaches the pop-up after that.

#include "platform/rtl/Object.h"
#include "platform/ui/Shapes.h"
#include "sync/SyncJob.h"

#include <memory>
#include <vector>

class TKelvaneButton;
class TKOApplication;
namespace ui {
class FloatAnimation;
class InnerGlowEffect;
class Label;
class Memo;
class Text;
}  // namespace ui

class TSubViewFrmUploadFile : public ui::Rectangle {
public:
    explicit TSubViewFrmUploadFile(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmUploadFile"); }

    ui::Text* lblTitle = nullptr;
    TKelvaneButton* btnDone = nullptr;
    ui::Label* lblStep = nullptr;
    ui::Label* lblCircle1 = nullptr;
    ui::InnerGlowEffect* effectStep0 = nullptr;
    ui::FloatAnimation* FloatAnimation0 = nullptr;
    ui::Label* lblProgress = nullptr;
    ui::Label* lblCircle2 = nullptr;
    ui::InnerGlowEffect* effectStep2 = nullptr;
    ui::FloatAnimation* FloatAnimation2 = nullptr;
    ui::Memo* memStatus = nullptr;
};

// What the pop-up's job talks to: the connectivity probe's target and a call each new
// job is handed to before it starts. The overview holds one and passes it to every
// pop-up it opens (tests point it at the fake server and shorten the job's retries).
struct TUploadFileConnection {
    TKVEProbeTarget probeTarget = TKVESyncThread::DefaultProbeTarget();
    std::function<void(TKVESyncThread& job)> OnJobCreated;
};

class TSubControllerUploadFile : public rtl::TObject {
public:
    static constexpr ui::TAlphaColor kIdleGrey = 0xFFA9A9A9;
    static constexpr ui::TAlphaColor kRunningGreen = 0xFF009900;

    TSubControllerUploadFile(TKOApplication& application, TUploadFileConnection connection);
    ~TSubControllerUploadFile() override;

    // The stage list, in order.
    static const std::vector<TKVESyncStage>& Stages();
    // The texts of a stage (null when it has none).
    static QString StartText(TKVESyncStage stage);
    static QString ProgressPrefix(TKVESyncStage stage);
    static QString EndText(TKVESyncStage stage);

    // Builds the pop-up over `host` and starts the work (the connectivity check runs
    // here, on the main thread).
    void Present(ui::Control* host);

    ui::TNotifyEvent OnClose;
    const TUploadFileConnection connection;

    ui::Rectangle* background = nullptr;
    TSubViewFrmUploadFile* view = nullptr;
    TKVESyncThread* syncThread = nullptr;

private:
    void StageStart(TKVESyncStage current);
    void StageProgress(TKVESyncStage current, const QString& message);
    void StageEnd(TKVESyncStage current, bool succeeded);
    void JobDone();
    void DoneClick();
    void SetIndicators(ui::TAlphaColor color, bool pulse);

    TKOApplication& application;
};
