/*
 * Holds utility-to-logo pairs in memory and mirrors them to a JSON file in the logos folder.
 * Initialize fills the list from that file, IntegrateProgramAndFileLogos lays the stored programs'
 * pairs over it and writes the outcome back through Save, and the getters resolve a name through
 * LogoPath on each call. Both loading paths pass a file name through AcceptedName before Set,
 * because Set and Save check nothing themselves.
 */
#include "sync/LogoAssociations.h"

#include "model/ApplicationFolders.h"
#include "model/ProgramLibrary.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Files.h"
#include "documents/ProgramLogos.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString AssociationsPath() { return rtl::PathCombine(GetLogosFolder(), QStringLiteral("associations.json")); }

bool AcceptedName(const QString& logoFilename) {
    if (rtl::IsSafeFileName(logoFilename)) return true;
    LogMessage(ltInfo, QStringLiteral("Unsafe file name refused: ") + logoFilename);
    return false;
}

bool LogoExists(const QString& logoFilename) {
    return QFileInfo(rtl::PathCombine(GetLogosFolder(), logoFilename)).isFile();
}

}  // namespace

// Overwrites in place, so an updated utility keeps its position and the table holds at most one
// entry per name. Setting "Gas" to a.png and later to b.png leaves the single entry Gas, b.png.
void TLogoHelper::Set(const QString& utilityName, const QString& logoFilename) {
    for (auto& entry : associations) {
        if (entry.first == utilityName) {
            entry.second = logoFilename;
            return;
        }
    }
    associations.append({utilityName, logoFilename});
}

void TLogoHelper::Initialize() {
    // Cleared before anything can raise, so a failed load never leaves entries of an earlier one.
    associations.clear();
    const QString path = AssociationsPath();
    if (!QFileInfo::exists(path)) {
        JSONProgramLogos empty;
        rtl::WriteTextFile(path, json::ObjectToJsonString(&empty));
        return;
    }
    const std::unique_ptr<JSONProgramLogos> logos = json::JsonToObject<JSONProgramLogos>(rtl::ReadTextFile(path));
    if (!logos) return;
    for (const JSONProgramLogo* item : logos->items) {
        // The name is checked before LogoExists joins it to the folder path.
        if (!item || !AcceptedName(item->logoFilename)) continue;
        if (LogoExists(item->logoFilename)) Set(item->utilityName, item->logoFilename);
    }
}

void TLogoHelper::Save() {
    JSONProgramLogos logos;
    for (const auto& [utilityName, logoFilename] : associations) {
        auto* item = new JSONProgramLogo();
        item->utilityName = utilityName;
        item->logoFilename = logoFilename;
        logos.items.Add(item);
    }
    rtl::WriteTextFile(AssociationsPath(), json::ObjectToJsonString(&logos));
}

QStringList TLogoHelper::IntegrateProgramAndFileLogos() {
    QStringList missing;
    if (fManager) {
        // Read every program first: a Logos text that does not convert leaves the
        // table and its file as they were.
        const QList<QPair<QString, QString>> previous = associations;
        try {
            for (TIBF_Program* program : fManager->FindAll<TIBF_Program>()) {
                const QString text = program->Logos().ValueOrDefault(QString());
                if (text.isEmpty()) continue;
                const std::unique_ptr<JSONProgramLogos> logos = json::JsonToObject<JSONProgramLogos>(text);
                if (!logos || logos->items.IsEmpty()) continue;
                for (const JSONProgramLogo* item : logos->items)
                    if (item && AcceptedName(item->logoFilename)) Set(item->utilityName, item->logoFilename);
            }
        } catch (...) {
            // Undoes the Set calls of the programs read before the one that raised.
            associations = previous;
            throw;
        }
    }
    // Runs without a manager too, and before the files are looked for: entries with a missing file
    // are written as well, and the next Initialize drops those still missing.
    Save();
    for (const auto& entry : associations)
        if (!LogoExists(entry.second)) missing << entry.second;
    return missing;
}

QString TLogoHelper::LogoPath(const QString& utilityName) const {
    // The first match decides, which is enough because Set keeps names unique. The file is looked
    // for at call time, so a logo that arrives after the merge is found without a reload.
    for (const auto& [name, file] : associations)
        if (name == utilityName) return LogoExists(file) ? rtl::PathCombine(GetLogosFolder(), file) : QString();
    return QString();
}

QImage TLogoHelper::GetLogoBitmap(const QString& utilityName) const {
    const QString path = LogoPath(utilityName);
    return path.isEmpty() ? QImage() : QImage(path);
}

QByteArray TLogoHelper::GetLogoData(const QString& utilityName) const {
    const QString path = LogoPath(utilityName);
    if (path.isEmpty()) return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
