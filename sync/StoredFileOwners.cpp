#include "sync/StoredFileOwners.h"

#include "platform/orm/Mapping.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/orm/ObjectManager.h"

namespace {

// Deeper than any chain of the model (item control, item, area, file).
constexpr int kMaxDepth = 16;

}  // namespace

TStoredFileOwners::TStoredFileOwners(orm::TObjectManager& manager) : m_manager(manager) {
    const orm::TMapping& mapping = manager.Mapping();
    for (const orm::TAssociation* a : mapping.Associations()) {
        if (!a->Cascade().Has(orm::CascadeType::Remove)) continue;
        // Lists kept by a column of the child's table (the anchor's files, the
        // settings' file states, the definitions) hold nothing a file owns.
        if (a->IsList() && !a->MappedBy()) continue;
        for (const orm::TClassMapping* cls : mapping.Classes())
            if (cls->Class()->InheritsFrom(a->Target()->Class())) m_owners[cls].push_back(a);
    }
}

QList<TIBF_File*> TStoredFileOwners::FilesOwning(rtl::TObject* object) {
    QList<TIBF_File*> files;
    QList<rtl::TObject*> seen;
    Follow(object, 0, files, seen);
    return files;
}

void TStoredFileOwners::Follow(rtl::TObject* object, int depth, QList<TIBF_File*>& files, QList<rtl::TObject*>& seen) {
    if (!object || depth > kMaxDepth || seen.contains(object)) return;
    seen << object;
    if (auto* file = dynamic_cast<TIBF_File*>(object)) {
        if (!files.contains(file)) files << file;
        return;
    }
    const orm::TClassMapping* cls = m_manager.Mapping().FindOf(object);
    if (!cls) return;
    for (const orm::TAssociation* a : m_owners.value(cls)) {
        if (a->IsList()) {
            // The child names its owner.
            Follow(m_manager.Explorer().GetMemberValue(object, a->MappedBy()).AsObject(), depth + 1, files, seen);
            continue;
        }
        // The owner names the child in its own row (a file's client information).
        const meta::TValue id(orm::IdOf(*cls, object));
        for (rtl::TObject* owner : m_manager.CreateCriteria(a->Owner()->Class()).Where(a->Member()->MemberName(), id).ListObjects())
            Follow(owner, depth + 1, files, seen);
    }
}
