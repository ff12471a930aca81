#pragma once
// Which stored project files an object of the store belongs to: the file itself, or
// the files whose removal takes the object with it (an area, an item of one of its
// areas, its client information ...), found by following the associations whose
// removal cascades, from the object up to a file. Programs, definitions, buildings
// and the other objects that files only refer to belong to no file.

#include "model/ProjectFile.h"

#include <QHash>
#include <QList>
#include <vector>

namespace orm {
class TAssociation;
class TClassMapping;
class TObjectManager;
}  // namespace orm
namespace rtl {
class TObject;
}

class TStoredFileOwners {
public:
    // Reads through the manager, which the caller uses under the store's lock.
    explicit TStoredFileOwners(orm::TObjectManager& manager);

    // The files the object belongs to, each once (loads what it follows); empty for
    // an object no file owns.
    QList<TIBF_File*> FilesOwning(rtl::TObject* object);

private:
    void Follow(rtl::TObject* object, int depth, QList<TIBF_File*>& files, QList<rtl::TObject*>& seen);

    orm::TObjectManager& m_manager;
    // Per class: the associations of other classes whose removal cascades to it.
    QHash<const orm::TClassMapping*, std::vector<const orm::TAssociation*>> m_owners;
};
