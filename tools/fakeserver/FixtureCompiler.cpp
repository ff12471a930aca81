/*
 * Compiles JSON sources with markers into finished JSON trees. Compile runs the passes in a fixed
 * order: Expand replaces the markers that stand alone, AddItemHashes and ResolveHashes deal with
 * content hashes, and Collapse numbers the entities, resolves back references and turns embedded
 * documents into strings. UseMappings has to run first where area items need a hash, and generated
 * pictures have to be added before a source names them. The pictures and missing scripts met on
 * the way pile up over the Compile calls, so Photos and MissingScripts are for reading afterwards.
 */
#include "tools/fakeserver/FixtureCompiler.h"

#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace fakeserver {

namespace {

// Where a script of an installed package lies below the package folder.
struct PackageScriptFile {
    const char* name;
    const char* path;
};
// The names may use only capitals, digits and underscores, since the inline pattern in PageText
// matches nothing else. The paths are relative to the script folder.
constexpr PackageScriptFile kPackageScripts[] = {
    {"KEL_JQUERY_JS", "jquery/dist/jquery.min.js"},
    {"KEL_HTML_2_PDF_JS", "html2pdf.js/dist/html2pdf.bundle.min.js"},
    {"KEL_SIGNATURE_PAD_JS", "signature_pad/dist/signature_pad.umd.min.js"},
    {"KEL_CHART_JS", "chart.js/dist/chart.umd.min.js"},
};

// Area-item members a class mapping may name besides the slot banks, all left out of
// the content hash (they carry the no-hash mark on the entity).
const QStringList kUnhashedItemMembers = {
    QStringLiteral("operating_schedule"), QStringLiteral("operating_scheduleinpeak"), QStringLiteral("itemcount"),
    QStringLiteral("materialcost"),       QStringLiteral("laborcost"),                QStringLiteral("utilityunitincentive"),
    QStringLiteral("maintenancecostperyear")};

enum class SlotKind { None, Text, Float, Integer, Boolean };

// The kind of an area-item slot column ("S100_3", "F12"); None for any other name.
SlotKind ItemSlotKind(const QString& column) {
    static const QRegularExpression slot(QStringLiteral("^(?:(S100_)(\\d+)|(S8000_1|SUnlimited_1)|([FIB])(\\d+))$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = slot.match(column);
    if (!m.hasMatch()) return SlotKind::None;
    if (!m.captured(3).isEmpty()) return SlotKind::Text;
    if (!m.captured(1).isEmpty()) {
        const int n = m.captured(2).toInt();
        return n >= 1 && n <= 50 ? SlotKind::Text : SlotKind::None;
    }
    const QChar bank = m.captured(4).at(0).toUpper();
    const int n = m.captured(5).toInt();
    if (bank == u'F') return n >= 1 && n <= 70 ? SlotKind::Float : SlotKind::None;
    if (bank == u'I') return n >= 1 && n <= 20 ? SlotKind::Integer : SlotKind::None;
    return n >= 1 && n <= 50 ? SlotKind::Boolean : SlotKind::None;
}

// Accepts the bare type name or one with a qualifier before it. The dot in the suffix keeps out
// longer names that merely end in the same letters.
bool IsAreaItem(const json::Object& object) {
    const json::Node* type = object.Find(u"$typename");
    if (!type || !type->IsString()) return false;
    const QString name = type->ValueText();
    return name == QLatin1String("IBF_AreaItem") || name.endsWith(QLatin1String(".IBF_AreaItem"));
}

// The text of a string value; empty for anything else.
QString StringMember(const json::Node* node) { return node && node->IsString() ? node->ValueText() : QString(); }

// The markers whose value is a document of its own, with its own "$id" numbers. Number and
// ResolveRefs stop at them, and Collapse then handles what is inside.
bool IsScopeMarker(const QString& marker) {
    return marker == QLatin1String("$json") || marker == QLatin1String("$base64") || marker == QLatin1String("$zlibBase64");
}

// A copy of an object's pairs, with `replace` deciding each value.
template <class F>
std::unique_ptr<json::Node> RebuildObject(const json::Object& object, F&& value) {
    // The pairs keep their order, which later decides the "$id" numbers.
    auto copy = std::make_unique<json::Object>();
    copy->Reserve(object.Count());
    for (const json::Object::Pair& pair : object.Pairs()) copy->Add(pair.name, value(*pair.value));
    return copy;
}

template <class F>
std::unique_ptr<json::Node> RebuildArray(const json::Array& array, F&& value) {
    auto copy = std::make_unique<json::Array>();
    copy->Reserve(array.Count());
    for (const auto& element : array.Items()) copy->Add(value(*element));
    return copy;
}

}  // namespace

// {"$ref": n} is finished output and therefore no marker. Any other lone member starting with "$"
// counts as one, so an entity that has nothing but "$typename" is rejected by Expand as an unknown
// marker.
QString MarkerOf(const json::Node& node) {
    const json::Object* object = node.AsObject();
    if (!object || object->Count() != 1) return QString();
    const QString& name = object->Name(0);
    return name.startsWith(u'$') && name != QLatin1String("$ref") ? name : QString();
}

// The GUID depends on the name alone, so separate documents can refer to the same thing without
// sharing state. The two masks replace only the version and variant bits: 0xA7 in byte 6 becomes
// 0x47, and 0xE5 in byte 8 becomes 0xA5.
QString FixtureGuid(const QString& name) {
    QByteArray digest = QCryptographicHash::hash(("kelvane fixture " + name).toUtf8(), QCryptographicHash::Md5);
    digest[6] = char((digest[6] & 0x0F) | 0x40);  // version 4
    digest[8] = char((digest[8] & 0x3F) | 0x80);  // RFC 4122 variant
    const QString hex = QString::fromLatin1(digest.toHex().toUpper());
    return QStringLiteral("{%1-%2-%3-%4-%5}")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

QString Base64Lines(const QByteArray& bytes) { return rtl::EncodeBase64(bytes); }

FixtureCompiler::FixtureCompiler(QString dataFolder, QString scriptFolder)
    : m_dataFolder(std::move(dataFolder)), m_scriptFolder(std::move(scriptFolder)) {}

QByteArray FixtureCompiler::Read(const QString& path) const {
    QFile file(QDir(m_dataFolder).filePath(path));
    if (!file.open(QIODevice::ReadOnly)) throw EFixtureError(QStringLiteral("Cannot read the fixture file %1").arg(file.fileName()));
    return file.readAll();
}

// Only parser errors are caught, to put the path in front of them. The error Read raises already
// names the file and passes through.
std::unique_ptr<json::Node> FixtureCompiler::ReadJson(const QString& path) const {
    try {
        return json::ParseUtf8(Read(path));
    } catch (const json::EJsonException& e) {
        throw EFixtureError(QStringLiteral("%1: %2").arg(path, e.Message()));
    }
}

// Each call replaces the mappings of the one before. Modules and mappings of an unexpected shape
// are skipped, but a column that cannot be hashed raises an error, since a hash without it would
// be wrong unnoticed.
void FixtureCompiler::UseMappings(const json::Node& mappingGroups) {
    m_itemMappings.clear();
    const json::Array* modules = mappingGroups.AsArray();
    if (!modules) throw EFixtureError(QStringLiteral("The mapping groups are not an array"));
    for (const auto& module : modules->Items()) {
        const json::Object* moduleObject = module->AsObject();
        const json::Node* mappingsNode = moduleObject ? moduleObject->Find(u"ClassMappings") : nullptr;
        const json::Array* mappings = mappingsNode ? mappingsNode->AsArray() : nullptr;
        if (!mappings) continue;
        for (const auto& mapping : mappings->Items()) {
            const json::Object* m = mapping->AsObject();
            if (!m) continue;
            const QString target = StringMember(m->Find(u"TargetType"));
            // A mapping without a target type counts as one for area items.
            if (!target.isEmpty() && target != QLatin1String("IBF_AreaItem")) continue;
            const QString classIdentifier = StringMember(m->Find(u"ClassIdentifier")).toLower();
            // The entry is created even if the mapping has no properties: ItemHash then still
            // hashes the class identifier and the name. Several mappings of one class add to the
            // same list.
            QList<MappedColumn>& columns = m_itemMappings[classIdentifier];
            const json::Array* properties = m->Find(u"Properties") ? m->Find(u"Properties")->AsArray() : nullptr;
            if (!properties) continue;
            for (const auto& property : properties->Items()) {
                const json::Object* p = property->AsObject();
                const QString column = p ? StringMember(p->Find(u"ColumnName")) : QString();
                // A property without a column name ends here too, as the empty name is neither a
                // slot nor in the list. That list is in lower case, hence the toLower.
                if (ItemSlotKind(column) == SlotKind::None && !kUnhashedItemMembers.contains(column.toLower()))
                    throw EFixtureError(QStringLiteral("The mapping of %1 names the column %2, which the fixture cannot hash")
                                            .arg(classIdentifier, column));
                // A column named twice, even in different case, must add its value to the hash
                // once. The first mention keeps its place, and that order is the order of hashing.
                const bool known = std::any_of(columns.begin(), columns.end(), [&column](const MappedColumn& c) {
                    return c.column.compare(column, Qt::CaseInsensitive) == 0;
                });
                if (!known) columns.append({column, false});
            }
        }
    }
}

// The values are joined without separators in mapping order, followed by the class identifier and
// the name, and the MD5 of that is the hash. With the columns S100_1 = "T8", I2 = 4 and B1 = true,
// class "Lamp" and name "Hall", the hashed bytes are "T84-1LampHall".
QString FixtureCompiler::ItemHash(const json::Object& item) const {
    QByteArray bytes;
    auto append = [&bytes](const QString& text) {
        for (QChar c : text) bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    };
    const QString classIdentifier = StringMember(item.Find(u"ClassIdentifier"));
    const auto mapping = m_itemMappings.constFind(classIdentifier.toLower());
    // Without a mapping for its class an item adds nothing, not even its name, so such items all
    // get the hash of empty input.
    if (mapping != m_itemMappings.constEnd()) {
        for (const MappedColumn& column : *mapping) {
            if (column.excludeFromHash) continue;
            const SlotKind kind = ItemSlotKind(column.column);
            if (kind == SlotKind::None) continue;  // the members that carry the no-hash mark
            // The member as written (the reader matches keys exactly; the fixture writes slots as named).
            const json::Node* value = nullptr;
            for (const json::Object::Pair& pair : item.Pairs())
                if (pair.name.compare(column.column, Qt::CaseInsensitive) == 0) value = pair.value.get();
            // A missing or null slot adds no bytes, which makes it differ from a slot holding 0 or
            // false, as those add "0".
            if (!value || value->IsNull()) continue;
            switch (kind) {
            case SlotKind::Text:
                append(value->ValueText());
                break;
            case SlotKind::Float: {
                double number = 0;
                if (!value->AsNumber() || !value->AsNumber()->ToDouble(number))
                    throw EFixtureError(QStringLiteral("%1 of item %2 is no number").arg(column.column, StringMember(item.Find(u"ID"))));
                // The invariant settings keep the decimal separator, and with it the hash,
                // independent of the machine's locale.
                append(rtl::FloatToStrGeneral(number, 15, rtl::InvariantFormatSettings()));
                break;
            }
            case SlotKind::Integer: {
                int64_t number = 0;
                if (!value->AsNumber() || !value->AsNumber()->ToInt64(number))
                    throw EFixtureError(QStringLiteral("%1 of item %2 is no whole number").arg(column.column, StringMember(item.Find(u"ID"))));
                append(QString::number(number));
                break;
            }
            case SlotKind::Boolean:
                if (!value->IsBoolean())
                    throw EFixtureError(QStringLiteral("%1 of item %2 is no Boolean").arg(column.column, StringMember(item.Find(u"ID"))));
                append(value->IsTrue() ? QStringLiteral("-1") : QStringLiteral("0"));
                break;
            case SlotKind::None:
                break;
            }
        }
        // Added as written, although the mapping was looked up in lower case: changing only the
        // case of the identifier changes the hash.
        append(classIdentifier);
        append(StringMember(item.Find(u"Name")));
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// An unknown name, an unreadable file and an empty file all give an empty result, and PageText
// treats each of them as a missing script.
QString FixtureCompiler::PackageScript(const QString& name) const {
    for (const PackageScriptFile& script : kPackageScripts) {
        if (name != QLatin1String(script.name)) continue;
        QFile file(QDir(m_scriptFolder).filePath(QString::fromLatin1(script.path)));
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(file.readAll());
    }
    return QString();
}

// The endings .pas and .html are compared case-sensitively and choose the treatment; the text of
// other files comes back unchanged.
QString FixtureCompiler::PageText(const QString& path) {
    QString text = QString::fromUtf8(Read(path));
    if (path.endsWith(QLatin1String(".pas"))) {
        // A script names a page it shows as {{html pages/<file>}}: the page as one Pascal
        // string literal (quotes doubled, line breaks as blanks).
        static const QRegularExpression page(QStringLiteral("\\{\\{html ([^}]+)\\}\\}"));
        QString out;
        qsizetype at = 0;
        for (auto it = page.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The recursive call fills in the page's own inline scripts first, so the line breaks
            // and quotes in those are converted below as well.
            QString html = PageText(m.captured(1).trimmed());
            // The pair CR LF goes first, so that it becomes one blank instead of two. With no line
            // breaks left, a page shown this way cannot use // comments in its scripts.
            html.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
            html.replace(QLatin1String("'"), QLatin1String("''"));
            out += text.mid(at, m.capturedStart() - at) + u'\'' + html + u'\'';
            at = m.capturedEnd();
        }
        return out + text.mid(at);
    }
    if (!path.endsWith(QLatin1String(".html"))) return text;
    static const QRegularExpression inlineLine(QStringLiteral("<!--#inline ([A-Z0-9_]+)-->"));
    QString out;
    qsizetype at = 0;
    for (auto it = inlineLine.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        QString script = PackageScript(m.captured(1));
        // The page still compiles without the script: a script element with only a comment takes
        // its place, and the name is noted once however many pages want it.
        if (script.isEmpty()) {
            if (!m_missingScripts.contains(m.captured(1))) m_missingScripts << m.captured(1);
            out += QStringLiteral("<script>/* %1 is not installed: scripts/setup installs it */</script>").arg(m.captured(1));
        } else {
            // The script must not end the element that holds it.
            script.replace(QLatin1String("</script"), QLatin1String("<\\/script"), Qt::CaseInsensitive);
            out += QStringLiteral("<script>") + script + QStringLiteral("</script>");
        }
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out;
}

QString FixturePhotoName(const QString& file) {
    // "name.pdf?copy": a copy of its own of name.pdf.
    const QString source = file.section(u'?', 0, 0);
    // The GUID is made from the whole name including the "?copy" part, so a copy gets a name of
    // its own, while the extension comes from the part before the "?": "Plan.PDF?a" and
    // "Plan.PDF?b" give two different names, both ending in ".pdf".
    return QString(FixtureGuid(QStringLiteral("photo ") + file)).remove(u'{').remove(u'}').remove(u'-') + u'.' +
           QFileInfo(source).suffix().toLower();
}

// Checks the picture when it is named, so the error can say which source asked for it. Only a
// plain file name is accepted, either a generated picture or a file directly in photos. Naming the
// same picture again gives the same key, so repeats do no harm.
QString FixtureCompiler::PhotoName(const QString& file, const QString& where) {
    const QString source = file.section(u'?', 0, 0);
    if (source.isEmpty() || source.contains(u'/') || source.contains(u'\\') ||
        (!m_generated.contains(source) && !QFileInfo::exists(QDir(m_dataFolder).filePath(QStringLiteral("photos/") + source))))
        throw EFixtureError(QStringLiteral("%1: no picture photos/%2").arg(where, source));
    const QString name = FixturePhotoName(file);
    m_photos.insert(name, source);
    return name;
}

// Generated pictures win over files of the same name. The others are read from disk only now, so
// this raises EFixtureError if a file can no longer be read.
QMap<QString, QByteArray> FixtureCompiler::Photos() const {
    QMap<QString, QByteArray> photos;
    for (auto it = m_photos.cbegin(); it != m_photos.cend(); ++it)
        photos.insert(it.key(), m_generated.contains(it.value()) ? m_generated.value(it.value())
                                                                  : Read(QStringLiteral("photos/") + it.value()));
    return photos;
}

// Step 1: the markers that stand for a value of their own.
std::unique_ptr<json::Node> FixtureCompiler::Expand(const json::Node& node, const QString& where) {
    const QString marker = MarkerOf(node);
    // MarkerOf is non-empty only for an object with exactly one member, so taking the object and
    // its first value needs no check.
    const json::Node* argument = marker.isEmpty() ? nullptr : node.AsObject()->ValueAt(0);
    if (marker == QLatin1String("$guid")) return std::make_unique<json::String>(FixtureGuid(StringMember(argument)));
    if (marker == QLatin1String("$photoName")) return std::make_unique<json::String>(PhotoName(StringMember(argument), where));
    if (marker == QLatin1String("$photoAddress"))
        return std::make_unique<json::String>(QStringLiteral("portal://") + PhotoName(StringMember(argument), where));
    if (marker == QLatin1String("$file")) return std::make_unique<json::String>(PageText(StringMember(argument)));
    // The included path replaces `where`, so errors inside name the file they are in. Includes
    // must not form a circle, because each one is expanded as soon as it is met.
    if (marker == QLatin1String("$include")) return Expand(*ReadJson(StringMember(argument)), StringMember(argument));
    // Scope markers, $hashOf and $refTo stay in the tree for later passes, but their values are
    // expanded below. That is what lets {"$refTo": {"$guid": "x"}} reach ResolveRefs with a plain
    // string.
    if (!marker.isEmpty() && !IsScopeMarker(marker) && marker != QLatin1String("$hashOf") && marker != QLatin1String("$refTo"))
        throw EFixtureError(QStringLiteral("%1: unknown marker %2").arg(where, marker));
    if (const json::Object* object = node.AsObject())
        return RebuildObject(*object, [&](const json::Node& value) { return Expand(value, where); });
    if (const json::Array* array = node.AsArray())
        return RebuildArray(*array, [&](const json::Node& value) { return Expand(value, where); });
    return node.Clone();
}

// Keeps raw pointers into the tree, valid only while that tree lives. It also descends into
// embedded documents, so $hashOf can name an item across their borders. If an ID occurs twice, the
// one visited last stays.
void FixtureCompiler::CollectIds(const json::Node& node) {
    if (const json::Object* object = node.AsObject()) {
        if (IsAreaItem(*object) && object->Find(u"ID")) m_items.insert(StringMember(object->Find(u"ID")), object);
        for (const json::Object::Pair& pair : object->Pairs()) CollectIds(*pair.value);
    } else if (const json::Array* array = node.AsArray()) {
        for (const auto& element : array->Items()) CollectIds(*element);
    }
}

void FixtureCompiler::AddItemHashes(json::Node& node, const QString& where) {
    if (json::Object* object = node.AsObject()) {
        // The members are visited before the hash is added, so the list of pairs does not change
        // while it is being walked. A hash given in the source is kept.
        for (const json::Object::Pair& pair : object->Pairs()) AddItemHashes(*pair.value, where);
        if (IsAreaItem(*object) && !object->Find(u"AreaItemHashID"))
            object->Add(QStringLiteral("AreaItemHashID"), std::make_unique<json::String>(ItemHash(*object)));
    } else if (json::Array* array = node.AsArray()) {
        for (const auto& element : array->Items()) AddItemHashes(*element, where);
    }
}

// Returns a new tree in which each $hashOf has become the hash string, whether given in the source
// or worked out by AddItemHashes. The items it looks up belong to the old tree, which therefore
// has to outlive this call.
std::unique_ptr<json::Node> FixtureCompiler::ResolveHashes(const json::Node& node, const QString& where) {
    if (MarkerOf(node) == QLatin1String("$hashOf")) {
        const QString id = StringMember(node.AsObject()->ValueAt(0));
        const json::Object* item = m_items.value(id);
        if (!item) throw EFixtureError(QStringLiteral("%1: $hashOf names no area item %2").arg(where, id));
        return std::make_unique<json::String>(StringMember(item->Find(u"AreaItemHashID")));
    }
    if (const json::Object* object = node.AsObject())
        return RebuildObject(*object, [&](const json::Node& value) { return ResolveHashes(value, where); });
    if (const json::Array* array = node.AsArray())
        return RebuildArray(*array, [&](const json::Node& value) { return ResolveHashes(value, where); });
    return node.Clone();
}

// The "$id" numbers of one document: its entity objects in writing order (depth first,
// each before its members), the documents inside $json and $base64 values left out.
void FixtureCompiler::Number(json::Node& node, int& next, QHash<QString, int>& ids) {
    if (IsScopeMarker(MarkerOf(node))) return;
    if (json::Object* object = node.AsObject()) {
        // An object that holds a "$ref" points at an entity and gets no number itself.
        if (object->Find(u"$typename") && !object->Find(u"$ref")) {
            int number = 0;
            if (const json::Node* given = object->Find(u"$id")) {
                number = given->ValueText().toInt();
                // The counter moves past a given number but never back: with next at 3, a given 10
                // makes the following entity 11, while with next at 12 it leaves 12 in place.
                next = std::max(next, number + 1);
            } else {
                number = next++;
            }
            // Kept on the object itself, read back when it is rebuilt.
            if (!object->Find(u"$id")) object->Add(QStringLiteral("$id"), std::make_unique<json::Number>(int64_t(number)));
            if (object->Find(u"ID") && object->Find(u"ID")->IsString()) ids.insert(StringMember(object->Find(u"ID")), number);
        }
        // Runs after the object has its own number, which is what puts a parent before its
        // members.
        for (const json::Object::Pair& pair : object->Pairs()) Number(*pair.value, next, ids);
    } else if (json::Array* array = node.AsArray()) {
        for (const auto& element : array->Items()) Number(*element, next, ids);
    }
}

std::unique_ptr<json::Node> FixtureCompiler::ResolveRefs(const json::Node& node, const QHash<QString, int>& ids,
                                                         const QString& where) {
    const QString marker = MarkerOf(node);
    if (IsScopeMarker(marker)) return node.Clone();  // a document of its own, finished by Collapse
    if (marker == QLatin1String("$refTo")) {
        const QString id = StringMember(node.AsObject()->ValueAt(0));
        // Only entities of the same document are found, since Number does not enter the embedded
        // ones and each of those has its own ids.
        if (!ids.contains(id)) throw EFixtureError(QStringLiteral("%1: $refTo names no entity written before: %2").arg(where, id));
        auto ref = std::make_unique<json::Object>();
        ref->Add(QStringLiteral("$ref"), std::make_unique<json::Number>(int64_t(ids.value(id))));
        return ref;
    }
    if (const json::Object* object = node.AsObject()) {
        auto copy = std::make_unique<json::Object>();
        const bool entity = object->Find(u"$typename") && !object->Find(u"$ref");
        if (entity) {
            // "$typename", "$id" and "$selfcontained" lead, in this order.
            copy->Add(QStringLiteral("$typename"), object->Find(u"$typename")->Clone());
            // The number can be taken without a check because Number has given one to each entity
            // outside the embedded documents, and this pass stops at the same markers. Number
            // appended it at the end, so it is moved to the front here.
            copy->Add(QStringLiteral("$id"), object->Find(u"$id")->Clone());
            if (const json::Node* self = object->Find(u"$selfcontained")) copy->Add(QStringLiteral("$selfcontained"), self->Clone());
        }
        for (const json::Object::Pair& pair : object->Pairs()) {
            if (entity && (pair.name == QLatin1String("$typename") || pair.name == QLatin1String("$id") ||
                           pair.name == QLatin1String("$selfcontained")))
                continue;
            copy->Add(pair.name, ResolveRefs(*pair.value, ids, where));
        }
        return copy;
    }
    if (const json::Array* array = node.AsArray())
        return RebuildArray(*array, [&](const json::Node& value) { return ResolveRefs(value, ids, where); });
    return node.Clone();
}

// Steps 4 and 5 on one document: its numbers and back references, then the documents
// inside it, each turned into its text.
std::unique_ptr<json::Node> FixtureCompiler::Collapse(const json::Node& node, const QString& where) {
    // Number writes into the tree, so it works on a copy. The counter and the ids are local, so
    // each embedded document starts again at 1.
    std::unique_ptr<json::Node> document = node.Clone();
    int next = 1;
    QHash<QString, int> ids;
    Number(*document, next, ids);
    document = ResolveRefs(*document, ids, where);

    // A std::function, because the lambda has to pass itself on to the rebuild helpers.
    std::function<std::unique_ptr<json::Node>(const json::Node&)> finish = [&](const json::Node& value) -> std::unique_ptr<json::Node> {
        const QString marker = MarkerOf(value);
        if (IsScopeMarker(marker)) {
            const json::Node& inner = *value.AsObject()->ValueAt(0);
            QByteArray text;
            // A string under $base64 or $zlibBase64 is encoded as it is, while under $json it
            // becomes JSON text with quotes around it. Any other value goes through Collapse
            // first, so the innermost documents are finished before the text around them is made.
            if (inner.IsString() && marker != QLatin1String("$json")) text = inner.ValueText().toUtf8();
            else text = json::ToJsonUtf8(*Collapse(inner, where));
            if (marker == QLatin1String("$json")) return std::make_unique<json::String>(QString::fromUtf8(text));
            if (marker == QLatin1String("$base64")) return std::make_unique<json::String>(Base64Lines(text));
            // qCompress puts four bytes with the uncompressed length before the zlib data; they
            // are cut off because they are not part of a zlib stream.
            return std::make_unique<json::String>(Base64Lines(qCompress(text).mid(4)));  // a zlib stream
        }
        if (const json::Object* object = value.AsObject()) return RebuildObject(*object, finish);
        if (const json::Array* array = value.AsArray()) return RebuildArray(*array, finish);
        return value.Clone();
    };
    return finish(*document);
}

// The order of the passes matters. Hashes need the expanded slot values, $hashOf needs the hashes
// in place, and numbering comes last because it works on the final set of entities.
std::unique_ptr<json::Node> FixtureCompiler::Compile(const json::Node& source, const QString& where) {
    std::unique_ptr<json::Node> expanded = Expand(source, where);
    AddItemHashes(*expanded, where);
    // An earlier call that raised an error may have left pointers to a tree that is gone.
    m_items.clear();
    CollectIds(*expanded);
    expanded = ResolveHashes(*expanded, where);
    // The assignment above destroyed the tree these pointers refer to.
    m_items.clear();
    return Collapse(*expanded, where);
}

}  // namespace fakeserver
