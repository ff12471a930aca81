#pragma once
// What the report server's benchmarks share: an application whose current file is a
// project file of many items held in memory (their names, counts and a few slot
// values) and whose settings row has a profile, a host publishing a model with
// projections of as many unique items, and a thread standing in for the application's
// main thread that answers the server's hand-offs and tells its processor time.

#include "documents/ProposalResults.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/MainThread.h"
#include "reportserver/ReportServer.h"
#include "reportserver/RestServiceModel.h"
#include "tests/support/FakeApplication.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>
#include <time.h>

namespace reportbench {

class BenchApplication : public FakeApplication {
public:
    TIBF_File* CurrentFile() const override { return file; }
    TKOSettings* SettingsObject() const override { return settings; }
    TIBF_File* file = nullptr;
    TKOSettings* settings = nullptr;
};

class BenchHost : public IReportServerHost {
public:
    std::shared_ptr<TRESTServiceModel> currentRESTData() const override { return published.Current(); }
    void SendSignableDocumentReceived(const QString&) override {}
    TPublishedRESTData published;
};

// A file of `areas` areas of `itemsPerArea` items with their names, counts and a few
// slot values.
struct BenchFile {
    BenchFile(int areas, int itemsPerArea) {
        file = std::make_unique<TIBF_File>();
        file->ID = rtl::TGUID::NewGuid();
        file->SetFileType(TEnumFileType::ProposalData);
        for (int a = 0; a < areas; ++a) {
            auto area = std::make_unique<TIBF_Area>();
            area->ID = rtl::TGUID::NewGuid();
            area->SetName(QStringLiteral("Area %1").arg(a));
            area->Set_File(file.get());
            file->Areas()->Add(area.get());
            for (int i = 0; i < itemsPerArea; ++i) {
                auto item = std::make_unique<TIBF_AreaItem>();
                item->ID = rtl::TGUID::NewGuid();
                item->SetName(QStringLiteral("Lamp %1-%2").arg(a).arg(i));
                item->SetClassIdentifier(QStringLiteral("Lamp"));
                item->SetItemCount(4);
                item->SetF1(60.5);
                item->SetS100_1(QStringLiteral("Label of item %1").arg(i));
                item->SetArea(area.get());
                area->AreaItems()->Add(item.get());
                items.push_back(std::move(item));
            }
            this->areas.push_back(std::move(area));
        }
    }
    std::unique_ptr<TIBF_File> file;
    std::vector<std::unique_ptr<TIBF_Area>> areas;
    std::vector<std::unique_ptr<TIBF_AreaItem>> items;
};

// A settings row with an account and a profile, as the report page's configuration and
// user routes read them.
struct BenchSettings {
    BenchSettings() {
        settings.SetPortalURL(QStringLiteral("https://portal.example"));
        settings.SetUsername(QStringLiteral("auditor"));
        settings.SetCompany(QStringLiteral("Acme"));
        settings.SetTAVOVersion(42);
        user.SetFullName(QStringLiteral("Ann Auditor"));
        user.Setorganization(QStringLiteral("Acme"));
        settings.SetUserData(&user);
    }
    TKOSettings settings;
    TKOUserData user;
};

// Projections of a proposal over `items` unique items.
inline std::shared_ptr<ProposalResultProjections> BenchProjections(int items) {
    auto projections = std::make_shared<ProposalResultProjections>();
    projections->proposalID = rtl::TGUID::NewGuid().ToString();
    projections->proposalName = QStringLiteral("Lighting");
    projections->fileProjection = std::make_unique<ProposalResultProjectionToFile>();
    projections->fileProjection->savingsPerYear = 1234.5;
    for (int i = 0; i < items; ++i) {
        auto* unique = new ProposalResultProjectionToUniqueItem();
        unique->name = QStringLiteral("Lamp %1").arg(i);
        unique->measureID = QStringLiteral("M%1").arg(i % 50);
        unique->classIdentifier = QStringLiteral("Lamp");
        projections->uniqueItemProjections.Add(unique);
    }
    return projections;
}

// A thread standing in for the application's main thread: it answers the server's
// hand-offs until it is destroyed.
class StandInMainThread {
public:
    StandInMainThread() {
        m_thread = std::thread([this] {
            rtl::MainThread::Initialize();
            m_ready = true;
            while (!m_stop) rtl::MainThread::CheckSynchronize(20);
        });
        while (!m_ready) std::this_thread::yield();
    }
    ~StandInMainThread() {
        m_stop = true;
        m_thread.join();
    }
    StandInMainThread(const StandInMainThread&) = delete;
    StandInMainThread& operator=(const StandInMainThread&) = delete;

    // The processor time (user and system) the thread has taken so far, in seconds.
    double CpuSeconds() {
        clockid_t clock;
        timespec used{};
        if (pthread_getcpuclockid(m_thread.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0) return 0;
        return double(used.tv_sec) + double(used.tv_nsec) * 1e-9;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_stop{false};
};

}  // namespace reportbench
