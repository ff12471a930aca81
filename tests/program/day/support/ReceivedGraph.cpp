/*
 * Reads values back out of JSON object graphs and PDF bytes so that a test can compare them.
 * Lookups return raw pointers into the caller's node tree, so that tree must outlive them, while
 * JSON carried as text in a member is parsed into a new tree that the caller owns. Absent members,
 * nodes of another kind and null objects come back as empty text, null or an empty list, so
 * lookups can be chained without checks in between. The PDF readers take a path, so the bytes go
 * through a temporary file first.
 */
#include "tests/program/day/support/ReceivedGraph.h"

#include "platform/json/JsonParser.h"
#include "platform/pdf/PdfDocument.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace daytest {

namespace {

// An object is added before its members are searched, so it comes ahead of entities nested in it,
// and the search goes on inside a match.
void CollectEntities(const json::Node& node, const QString& typeName, std::vector<const json::Object*>& found) {
    if (const json::Object* object = node.AsObject()) {
        if (MemberText(object, u"$typename") == typeName) found.push_back(object);
        for (const json::Object::Pair& pair : object->Pairs()) CollectEntities(*pair.value, typeName, found);
    } else if (const json::Array* array = node.AsArray()) {
        for (const auto& element : array->Items()) CollectEntities(*element, typeName, found);
    }
}

// The bytes in a file of a temporary folder, for the tools that read files.
class TemporaryCopy {
public:
    explicit TemporaryCopy(const QByteArray& bytes) : m_path(m_folder.filePath(QStringLiteral("document.pdf"))) {
        // Local to the constructor, so the file is flushed and closed before a reader opens the
        // path.
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    const QString& Path() const { return m_path; }

private:
    // Declared before m_path, whose initialiser asks it for the path; its destructor removes the
    // copy.
    QTemporaryDir m_folder;
    QString m_path;
};

}  // namespace

QString MemberText(const json::Object* object, const char16_t* name) {
    const json::Node* node = object ? object->Find(name) : nullptr;
    return node && !node->IsNull() ? node->ValueText() : QString();
}

// Text that is no number gives 0, so a missing member and a stored 0 look the same.
double MemberNumber(const json::Object* object, const char16_t* name) { return MemberText(object, name).toDouble(); }

const json::Object* EntityWith(const json::Node& graph, const QString& typeName, const char16_t* member, const QString& value) {
    std::vector<const json::Object*> all;
    CollectEntities(graph, typeName, all);
    // With several matches the first one in search order wins.
    for (const json::Object* object : all)
        if (MemberText(object, member) == value) return object;
    return nullptr;
}

std::unique_ptr<json::Node> Document(const json::Object* entity, const char16_t* member) {
    const QString text = MemberText(entity, member);
    return json::Parse(text.isEmpty() ? QStringLiteral("{}") : text);
}

const json::Array* ArrayOf(const json::Node* node, const char16_t* member) {
    const json::Object* object = node ? node->AsObject() : nullptr;
    const json::Node* found = object ? object->Find(member) : nullptr;
    return found ? found->AsArray() : nullptr;
}

// An empty `value` also matches objects without the key, as MemberText gives empty text for them.
std::vector<const json::Object*> ElementsWith(const json::Node* node, const char16_t* member, const char16_t* key,
                                             const QString& value) {
    std::vector<const json::Object*> found;
    if (const json::Array* array = ArrayOf(node, member))
        for (const auto& element : array->Items())
            if (const json::Object* object = element->AsObject(); object && MemberText(object, key) == value)
                found.push_back(object);
    return found;
}

// The parsed history is freed on return, so the result is text and not a pointer into it.
QString StageLastChanged(const json::Object* file, int stageID) {
    const std::unique_ptr<json::Node> history = Document(file, u"History");
    if (const json::Array* stages = ArrayOf(history.get(), u"stages"))
        for (const auto& stage : stages->Items())
            if (MemberText(stage->AsObject(), u"stageID").toInt() == stageID)
                return MemberText(stage->AsObject(), u"lastChanged");
    return QString();
}

std::vector<TargetOfAction> TargetsIn(const json::Node& measures, const QString& areaCompareID) {
    std::vector<TargetOfAction> found;
    if (const json::Array* list = ArrayOf(&measures, u"items"))
        for (const auto& measure : list->Items())
            if (const json::Array* transformations = ArrayOf(measure.get(), u"transformations"))
                for (const auto& transformation : transformations->Items()) {
                    const json::Object* t = transformation->AsObject();
                    const json::Node* action = t ? t->Find(u"actionV1") : nullptr;
                    if (!action || !action->AsObject()) continue;
                    // An action with two matching targets gives two entries that share their
                    // measure and action.
                    for (const json::Object* target : ElementsWith(action, u"targets", u"areaCompareID", areaCompareID))
                        found.push_back({measure->AsObject(), action->AsObject(), target});
                }
    return found;
}

int PdfPages(const QByteArray& bytes) {
    const TemporaryCopy copy(bytes);
    try {
        return pdf::Document::Open(copy.Path())->PageCount();
    } catch (const std::exception&) {
        return 0;
    }
}

QImage PdfPageImage(const QByteArray& bytes, int page, double scale) {
    const TemporaryCopy copy(bytes);
    try {
        return pdf::Document::Open(copy.Path())->Render(page, scale);
    } catch (const std::exception&) {
        return QImage();
    }
}

QString PdfText(const QByteArray& bytes) {
    const TemporaryCopy copy(bytes);
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), copy.Path(), QStringLiteral("-")});
    // False both when the tool cannot start and when it runs longer than 60 seconds.
    if (!tool.waitForFinished(60000)) return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace daytest
