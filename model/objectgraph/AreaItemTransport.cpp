#include "model/objectgraph/AreaItemTransport.h"

#include "model/ProjectFile.h"
#include "model/objectgraph/ObjectGraphReader.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/json/JsonParser.h"
#include "platform/log/Log.h"
#include "platform/meta/Registry.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/rtl/StrUtils.h"

#include <unordered_set>
#include <vector>

namespace {

void LogParseFailure(const QString& data) {
    LogFormat(ltInfo,
              QStringLiteral("TDeSerializeStringToAreaItem.DeSerializeStringToAreaItem: failed to parse. Likely invalid "
                             "json content. Data: %s"),
              {data});
}

// Clears every link of `root` to an object of `others` (references become null,
// list entries are taken out), without setters and without loading anything.
void Detach(rtl::TObject* root, const std::unordered_set<const rtl::TObject*>& others) {
    const orm::TMappingExplorer& explorer = orm::TMappingExplorer::Default();
    for (const orm::TMemberValue& entry : explorer.GetMemberValues(root)) {
        if (entry.member->Kind() != orm::MemberKind::Reference && entry.member->Kind() != orm::MemberKind::List)
            continue;
        rtl::TObject* held = entry.value.AsObject();
        if (!held) continue;
        if (entry.member->IsList()) {
            orm::TListView list = orm::TMappingExplorer::AsList(held);
            std::vector<rtl::TObject*> kept;
            for (int i = 0; i < list.Count(); ++i)
                if (!others.count(list.Item(i))) kept.push_back(list.Item(i));
            if (int(kept.size()) == list.Count()) continue;
            list.Clear();
            for (rtl::TObject* item : kept) list.Add(item);
        } else if (others.count(held)) {
            if (entry.proxy) {
                entry.proxy->AssignObject(nullptr);
                entry.proxy->MarkLoaded();
            } else {
                explorer.SetMemberValue(root, entry.member, meta::TValue(static_cast<rtl::TObject*>(nullptr)));
            }
        }
    }
}

// Numbers without a JSON form, as some writers produce them: ":NAN,", ":INF," and
// ":-INF," become ":null," (only members followed by a comma). Only tokens outside
// string values are touched: a text that holds these characters stays as it is, and
// so does everything else.
QString RepairNonFiniteNumbers(const QString& text) {
    static const QLatin1String tokens[] = {QLatin1String("NAN,"), QLatin1String("INF,"), QLatin1String("-INF,")};
    QString result;
    qsizetype copied = 0;  // text before this position is in `result` or left as it is
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (c == u'\\') ++i;  // the escaped character cannot end the string
            else if (c == u'"') inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
            continue;
        }
        if (c != u':') continue;
        for (const QLatin1String& token : tokens) {
            if (!QStringView(text).mid(i + 1).startsWith(token)) continue;
            result += QStringView(text).mid(copied, i + 1 - copied);
            result += QLatin1String("null,");
            i += token.size();
            copied = i + 1;
            break;
        }
    }
    if (copied == 0) return text;
    result += QStringView(text).mid(copied);
    return result;
}

}  // namespace

QString SerializeAreaItemToBase64(TIBF_AreaItem* item) {
    TKelvaneJsonSerializer writer;
    writer.excludedPropertyNames << QStringLiteral("FControlledItems") << QStringLiteral("FArea")
                                 << QStringLiteral("FOrganization");
    return rtl::EncodeBase64(writer.ToJsonUtf8(item));
}

QString SerializeToBase64(rtl::TObject* object) {
    TKelvaneJsonSerializer writer;
    return rtl::EncodeBase64(writer.ToJsonUtf8(object));
}

std::unique_ptr<TIBF_AreaItem> TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(const QString& JSONString) {
    const std::unique_ptr<json::Node> document = ParseTransportText(JSONString);
    return document ? ReadAreaItem(*document) : nullptr;
}

std::unique_ptr<json::Node> TDeSerializeStringToAreaItem::ParseTransportText(const QString& JSONString) {
    QString text;
    try {
        text = QString::fromUtf8(rtl::DecodeBase64(JSONString));
    } catch (const rtl::EConvertError&) {
        LogParseFailure(JSONString);
        return nullptr;
    }
    text = RepairNonFiniteNumbers(text);
    try {
        return json::Parse(text);
    } catch (const json::EJsonParseError&) {
        LogParseFailure(text);
        return nullptr;
    }
}

std::unique_ptr<TIBF_AreaItem> TDeSerializeStringToAreaItem::ReadAreaItem(const json::Node& document) {
    // Every object the text names is made new; the reader frees none of them, so they
    // are kept here until the item is taken out.
    std::vector<std::unique_ptr<rtl::TObject>> made;
    TKelvaneJsonDeserializer reader;
    reader.OnFindObject = [&made](TCustomJsonDeserializer*, const meta::ClassInfo* objectClass, const QString&,
                                  rtl::TObject*& resolvedObject) {
        made.emplace_back(orm::TMappingExplorer::CreateInstance(objectClass));
        resolvedObject = made.back().get();
    };
    const meta::ClassInfo* itemClass = meta::Registry::Instance().FindClass(typeid(TIBF_AreaItem));
    // The reader only reads the nodes it is given.
    rtl::TObject* root = reader.FromJson(const_cast<json::Node*>(&document), itemClass);
    if (!root) return nullptr;
    auto* item = dynamic_cast<TIBF_AreaItem*>(root);
    if (!item) throw EIncompatibleJsonValueType(QStringLiteral("(TIBF_AreaItem): Not an area item"));

    std::unique_ptr<TIBF_AreaItem> result;
    std::unordered_set<const rtl::TObject*> others;
    for (std::unique_ptr<rtl::TObject>& obj : made) {
        if (obj.get() == item) result.reset(static_cast<TIBF_AreaItem*>(obj.release()));
        else others.insert(obj.get());
    }
    if (result && !others.empty()) Detach(result.get(), others);
    return result;
}

