#pragma once
// Fixtures of the object-graph tests: an in-memory project file graph with every
// member filled, a test object lookup for the reader, canonical JSON for comparing
// documents whose entity member order is free, and a member-by-member comparison of
// two graphs.

#include "model/FileInfo.h"
#include "model/Framework.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/ObjectGraphReader.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace objectgraph {

// Owns the objects of a graph built in memory (entity lists do not own their entries).
class Graph {
public:
    template <class T>
    T* Make() {
        T* obj = new T();
        m_objects.emplace_back(obj);
        obj->ID = NextId();
        return obj;
    }
    rtl::TObject* Adopt(rtl::TObject* obj) {
        m_objects.emplace_back(obj);
        return obj;
    }
    int Count() const { return int(m_objects.size()); }
    // Identifiers {00000001-0000-4000-8000-0000000000nn}, one per object made.
    rtl::TGUID NextId();

private:
    std::vector<std::unique_ptr<rtl::TObject>> m_objects;
    uint32_t m_next = 0;
};

// Writes a distinct value into every mapped value member of `obj` (identifier,
// references and lists aside), directly into the fields: texts with quotes, a
// backslash, control characters, non-ASCII and a character outside the BMP; whole
// and fractional numbers of the forms the number text keeps exactly (5, 0.1,
// 1234567.891, 3000000000, 5E-5, 1E15); date-times with milliseconds; enumeration
// values other than the first; GUIDs; nullables with a value, every fifth one null.
// Field names in `skip` keep their value.
void FillValues(rtl::TObject* obj, int seed, const QStringList& skip = {});

struct ProjectFile {
    TIBF_File* file = nullptr;
    TIBF_Program* program = nullptr;
    std::vector<TIBF_Area*> areas;
    std::vector<TIBF_AreaItem*> items;
};

// A project file with its program, building, building/client/project information,
// `areas` areas of `itemsPerArea` items (the first item of each area controls the
// second through a control link), two utilities with two tiered costs each, two
// operating schedules, two to-dos, a user link of each kind and an organisation on
// every item; every member filled (FillValues), AreaItemID left empty (the store
// fills it). Back references set as the screens set them.
ProjectFile BuildProjectFile(Graph& graph, int areas = 2, int itemsPerArea = 3);

// An OnFindObject that makes a new object of the requested class (owned by the
// graph) with the requested identity, and records "<class>:<id>" per call.
struct FindObjectRecorder {
    Graph* graph = nullptr;
    QStringList calls;
    TFindObjectEvent Handler();
};

// The JSON text with the pairs of every object sorted by name (recursively) and no
// white space; raises for text that is no JSON.
QString Canonical(const QString& jsonText);

// The differences between two graphs, one line each ("TIBF_File.Areas[1].FName: a != b"),
// following references and lists from the roots. Members marked MobileNoSync are not
// compared, members marked SyncOIDOnly by identity only, fields in `skip` not at all.
QStringList CompareGraphs(const rtl::TObject* expected, const rtl::TObject* actual, const QStringList& skip = {});

}  // namespace objectgraph
