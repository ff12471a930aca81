#include "platform/ui/Font.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>

#include <mutex>

namespace ui {
namespace {

// The text face: its family name and its files, regular first.
const QString kTextFace = QStringLiteral("Liberation Sans");
const char* const kTextFaceFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                      "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"};
// Where distributions put them, under a data folder: Debian's fonts-liberation2 (the
// set-up's package) and fonts-liberation, Fedora, Arch and others.
const char* const kTextFaceFolders[] = {"fonts/truetype/liberation2", "fonts/truetype/liberation",
                                        "fonts/liberation-sans", "fonts/liberation", "fonts/TTF"};

struct TextFaceState {
    std::mutex mutex;
    // The application the face was loaded for: a later one (tests make one per
    // process, but nothing forbids more) has a font database of its own.
    QPointer<QCoreApplication> loadedFor;
    QString family = kTextFace;
    QStringList files;
    bool missingLogged = false;
};

TextFaceState& TextFaceStateOfProcess() {
    static TextFaceState state;
    return state;
}

// The data folders to look in: the user's and the system's (XDG_DATA_HOME,
// XDG_DATA_DIRS), then the usual system folders in case XDG_DATA_DIRS leaves them out.
QStringList FontDataFolders() {
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")})
        if (!folders.contains(folder)) folders << folder;
    return folders;
}

// The folder holding the face's regular file, or empty.
QString TextFaceFolder() {
    for (const QString& data : FontDataFolders())
        for (const char* sub : kTextFaceFolders) {
            const QString folder = QDir(data).filePath(QString::fromLatin1(sub));
            if (QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(kTextFaceFiles[0])))) return folder;
        }
    return QString();
}

void LoadTextFace(TextFaceState& state) {
    state.files.clear();
    state.family = kTextFace;
    const QString folder = TextFaceFolder();
    for (const char* name : kTextFaceFiles) {
        if (folder.isEmpty()) break;
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        if (!QFileInfo::exists(path)) continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            LogMessage(ltExcept, QStringLiteral("The font file %1 could not be loaded").arg(path));
            continue;
        }
        if (state.files.isEmpty()) state.family = families.first();
        state.files << path;
    }
    if (state.files.isEmpty() && !state.missingLogged) {
        state.missingLogged = true;
        LogMessage(ltExcept, QStringLiteral("The font files of %1 were not found (scripts/setup installs "
                                            "fonts-liberation2); text is drawn with the system's font of that name")
                                 .arg(kTextFace));
    }
}

}  // namespace

QString DefaultFontFamily() { return QStringLiteral("Helvetica"); }

bool IsIconFontFamily(const QString& family) { return family.compare(IconFontFamily(), Qt::CaseInsensitive) == 0; }

QString RenderedFontFamily(const QString& family) {
    if (IsIconFontFamily(family)) return family;
    TextFaceState& state = TextFaceStateOfProcess();
    std::lock_guard lock(state.mutex);
    // The font database needs a GUI application; before one exists nothing is loaded.
    QCoreApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app && app != state.loadedFor.data()) {
        state.loadedFor = app;
        LoadTextFace(state);
    }
    return state.family;
}

QStringList TextFaceFiles() {
    TextFaceState& state = TextFaceStateOfProcess();
    std::lock_guard lock(state.mutex);
    return state.files;
}

}  // namespace ui
