#pragma once
// Loads the whole object graph reachable from one root into memory: every
// object-typed property and every generic list property of every reached object
// is read (which loads lazy references and lists through the object manager that
// loaded their owner). Start-up runs it once on the anchor object; the constructor
// does all the work and the loader is freed right after.

#include "platform/rtl/Object.h"

#include <QSet>
#include <vector>

class TObjectLoader {
public:
    // Walks the graph from `entity` (nothing for null): depth first, in property
    // order, each object once (cycles end). What reading a property raises (the
    // store, while loading) passes to the caller.
    explicit TObjectLoader(rtl::TObject* entity);
    TObjectLoader(const TObjectLoader&) = delete;
    TObjectLoader& operator=(const TObjectLoader&) = delete;

    // The objects visited, in the order of the walk. The loader owns none of them:
    // they stay with the object manager that loaded them.
    const std::vector<rtl::TObject*>& LoadedObjects() const { return loadedObjects; }

private:
    void Walk(rtl::TObject* root);
    bool Visit(rtl::TObject* obj);

    std::vector<rtl::TObject*> loadedObjects;
    QSet<const rtl::TObject*> visited;  // the same objects, for the identity check
};
