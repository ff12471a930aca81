#pragma once
// A project file built in memory for the case-helper tests: areas and items added
// in order, their history texts written in a line, and every entity freed with the
// builder (the entities' lists do not own them).

#include "model/ProjectFile.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class ProjectFileBuilder {
public:
    explicit ProjectFileBuilder(TEnumFileType type = TEnumFileType::SiteAssessmentData) {
        file = new TIBF_File();
        file->SetFileType(type);
    }
    ~ProjectFileBuilder() {
        for (TIBF_AreaItem* item : m_items) delete item;
        for (TIBF_Area* area : m_areas) delete area;
        delete file;
    }
    ProjectFileBuilder(const ProjectFileBuilder&) = delete;
    ProjectFileBuilder& operator=(const ProjectFileBuilder&) = delete;

    // The file's current stage: its configuration's last entry.
    void SetStage(int stageID) {
        file->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":0},{"stageID":%1}]})").arg(stageID));
    }

    TIBF_Area* AddArea(const rtl::Nullable<int32_t>& areaCount = {}, double lastModified = 0) {
        auto* area = new TIBF_Area();
        area->SetAreaCount(areaCount);
        area->SetLastModifiedDate(lastModified);
        area->Set_File(file);
        file->Areas()->Add(area);
        m_areas.push_back(area);
        return area;
    }

    TIBF_AreaItem* AddItem(TIBF_Area* area, const QString& hash, const rtl::Nullable<int32_t>& itemCount = {},
                           double lastModified = 0) {
        auto* item = new TIBF_AreaItem();
        item->SetAreaItemHashID(hash);
        item->SetItemCount(itemCount);
        item->SetLastModifiedDate(lastModified);
        item->SetArea(area);
        area->AreaItems()->Add(item);
        m_items.push_back(item);
        return item;
    }

    TIBF_File* file = nullptr;

private:
    std::vector<TIBF_Area*> m_areas;
    std::vector<TIBF_AreaItem*> m_items;
};

// A history text: the object state ("iosActive", "iosDeleted", ...) and one entry
// per "stageID:state" ("2:hisInstalled").
inline QString HistoryText(const char* itemState, const QStringList& stages = {}) {
    QStringList entries;
    for (const QString& stage : stages) {
        const QStringList parts = stage.split(QLatin1Char(':'));
        entries << QStringLiteral(R"({"stageID":%1,"state":"%2"})").arg(parts.value(0), parts.value(1));
    }
    return QStringLiteral(R"({"stages":[%1],"itemState":"%2"})")
        .arg(entries.join(QLatin1Char(',')), QString::fromLatin1(itemState));
}

// An area's history holds area states.
inline QString AreaHistoryText(const char* itemState) {
    return QStringLiteral(R"({"stages":[],"itemState":"%1"})").arg(QString::fromLatin1(itemState));
}
