// libFuzzer target for the object-graph reader (scripts/fuzz fuzz_object_graph_reader [seconds]).
// Each input is read as an object-graph document against a store holding the test
// fixtures' project file, with a lookup that answers from the store and otherwise
// makes new objects (as the download does, without saving them):
//  - the reader never crashes, and raises only its own errors, conversion errors
//    (texts and numbers that do not convert) and duplicate "$id" numbers;
//  - a document that fails leaves every object of the store as it was (no column
//    changed, no list changed), so no half-linked graph can reach the store;
//  - a document that reads is written again by the writer;
//  - the same text through the Base64 transport frees everything it made.

#include "tests/model/support/ObjectGraphFixture.h"

#include "model/ModelRegistration.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/objectgraph/ObjectGraphReader.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/json/JsonParser.h"
#include "platform/log/Log.h"
#include "platform/meta/Registry.h"
#include "platform/orm/DatabaseManager.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/StrUtils.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Store {
    QTemporaryDir dir;
    std::shared_ptr<orm::TSQLiteConnection> connection;
    std::unique_ptr<orm::TObjectManager> manager;
    const meta::ClassInfo* fileClass = nullptr;
};

// The fixtures' project file, saved once (the manager owns the copies it saves).
Store& TheStore() {
    static Store* store = [] {
        RegisterModelTypes();
        logging::SetDebugOutputSink([](const QString&) {});
        auto* s = new Store();
        s->connection = std::make_shared<orm::TSQLiteConnection>(s->dir.filePath(QStringLiteral("fuzz.sdb")));
        orm::TDatabaseManager(s->connection).BuildDatabase();
        s->manager = std::make_unique<orm::TObjectManager>(s->connection);
        s->fileClass = meta::Registry::Instance().FindClass(typeid(TIBF_File));
        objectgraph::Graph graph;
        const objectgraph::ProjectFile pf = objectgraph::BuildProjectFile(graph, 2, 2);
        const QString text = TKelvaneJsonSerializer().ToJson(pf.file);
        TKelvaneJsonDeserializer reader;
        reader.OnFindObject = [](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString& id,
                                 rtl::TObject*& resolved) {
            resolved = orm::TMappingExplorer::CreateInstance(cls);
            orm::TMappingExplorer::Default().SetIdValue(resolved, meta::TValue(rtl::TGUID::FromString(id)));
        };
        std::unique_ptr<json::Node> document = json::Parse(text);
        s->manager->SaveWithId(reader.FromJson(document.get(), s->fileClass));
        s->manager->Clear();
        return s;
    }();
    return *store;
}

// An object handed to the reader from the store, with its lists as they were then.
struct Handed {
    rtl::TObject* object;
    std::vector<std::vector<rtl::TObject*>> lists;
};

std::vector<std::vector<rtl::TObject*>> Lists(rtl::TObject* obj) {
    const orm::TMappingExplorer& explorer = orm::TMappingExplorer::Default();
    std::vector<std::vector<rtl::TObject*>> lists;
    for (const orm::TMemberValue& entry : explorer.GetMemberValues(obj)) {
        if (!entry.member->IsList()) continue;
        std::vector<rtl::TObject*> items;
        if (rtl::TObject* list = entry.value.AsObject()) {
            const orm::TListView view = orm::TMappingExplorer::AsList(list);
            for (int i = 0; i < view.Count(); ++i) items.push_back(view.Item(i));
        }
        lists.push_back(std::move(items));
    }
    return lists;
}

void ReadAgainstTheStore(const json::Node& root) {
    Store& store = TheStore();
    std::vector<Handed> handed;
    std::vector<std::unique_ptr<rtl::TObject>> made;
    {
        TKelvaneJsonDeserializer reader;
        reader.OnFindObject = [&](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString& id,
                                  rtl::TObject*& resolved) {
            rtl::TGUID guid;
            if (rtl::TGUID::TryParse(id, guid) && !guid.IsEmpty()) {
                if ((resolved = store.manager->Find(cls, guid))) {
                    handed.push_back({resolved, Lists(resolved)});
                    return;
                }
            }
            made.emplace_back(orm::TMappingExplorer::CreateInstance(cls));
            resolved = made.back().get();
        };
        rtl::TObject* result = nullptr;
        bool failed = false;
        try {
            result = reader.FromJson(const_cast<json::Node*>(&root), store.fileClass);
        } catch (const EJsonSerializationException&) {
            failed = true;
        } catch (const rtl::EConvertError&) {
            failed = true;
        } catch (const rtl::EListError&) {
            failed = true;
        } catch (const rtl::EInvalidOp&) {
            failed = true;
        }
        if (failed) {
            for (const Handed& h : handed) {
                Check(!store.manager->HasChanges(h.object));
                Check(Lists(h.object) == h.lists);
            }
        } else if (result) {
            // Whatever was read can be written.
            (void)TKelvaneJsonSerializer().ToJson(result);
        }
    }
    // Nothing is flushed: the store keeps its rows; the manager's objects are freed.
    store.manager->Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::unique_ptr<json::Node> root;
    try {
        root = json::ParseUtf8(bytes);
    } catch (const json::EJsonParseError&) {
    }
    if (root) ReadAgainstTheStore(*root);

    try {
        std::unique_ptr<TIBF_AreaItem> item =
            TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(rtl::EncodeBase64(bytes));
        if (item) (void)SerializeAreaItemToBase64(item.get());
    } catch (const EJsonSerializationException&) {
    } catch (const rtl::EConvertError&) {
    } catch (const rtl::EListError&) {
    } catch (const rtl::EInvalidOp&) {
    }
    return 0;
}
