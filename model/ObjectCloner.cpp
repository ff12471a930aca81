#include "model/ObjectCloner.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <QSet>
#include <mutex>
#include <vector>

namespace {

using orm::CascadeType;
using orm::TAssociation;
using orm::TListView;
using orm::TMappingExplorer;
using orm::TRttiOptimization;

// The cascade set of what an object owns: deep-copied, not shared.
constexpr orm::CascadeSet kOwned{CascadeType::SaveUpdate, CascadeType::Merge, CascadeType::Remove};

// "Notes" -> "FNotes", "ControlledItems.ControlledCount" -> "FControlledItems.FControlledCount".
void RewriteToFieldPaths(QStringList* paths) {
    if (!paths) return;
    for (QString& path : *paths) {
        QStringList parts = path.split(QLatin1Char('.'));
        for (QString& part : parts) part.prepend(QLatin1Char('F'));
        path = parts.join(QLatin1Char('.'));
    }
}

enum class Mode { Clone, Content };

// One run of Clone or CopyContent.
class Copier {
public:
    Copier(const TMappingExplorer& explorer, const QStringList* exceptions, Mode mode, orm::TObjectManager* manager)
        : m_explorer(explorer), m_exceptions(exceptions), m_mode(mode), m_manager(manager) {}

    void CopyMembers(const rtl::TObject* s, rtl::TObject* t, const QString& prefix);
    // Frees a copy that failed half-way, with the entries already copied into it.
    void FreeCopy(rtl::TObject* copy) const {
        QSet<rtl::TObject*> freed;
        FreeUnsaved(copy, freed);
    }

private:
    bool Excluded(const QString& path) const {
        if (!m_exceptions) return false;
        for (const QString& entry : *m_exceptions)
            if (rtl::SameText(entry, path)) return true;
        return false;
    }
    void CopyList(const rtl::TObject* s, rtl::TObject* t, const TRttiOptimization* m, const QString& path);
    void CopyOwnedReference(const rtl::TObject* s, rtl::TObject* t, const TRttiOptimization* m, const QString& path);
    // A new object of e's class with e's members, no identifier, and (for an entry of
    // a mapped-by list) its reference to the owner set to `owner`.
    std::unique_ptr<rtl::TObject> CopyEntry(const rtl::TObject* e, rtl::TObject* owner, const TAssociation* a,
                                            const QString& path);
    void SetReference(rtl::TObject* obj, const TRttiOptimization* m, rtl::TObject* value) const;
    // An entry the target's owned list no longer holds.
    void Discard(rtl::TObject* entry);
    // Frees a never-saved object with the never-saved objects it owns.
    void FreeUnsaved(rtl::TObject* obj, QSet<rtl::TObject*>& freed) const;
    bool IsUnsaved(const rtl::TObject* obj) const { return m_explorer.GetIdValue(obj).AsGuid().IsEmpty(); }

    const TMappingExplorer& m_explorer;
    const QStringList* m_exceptions;
    const Mode m_mode;
    orm::TObjectManager* m_manager;
    QSet<const rtl::TObject*> m_guard;  // Clone: the source objects being copied
};

void Copier::CopyMembers(const rtl::TObject* s, rtl::TObject* t, const QString& prefix) {
    if (m_mode == Mode::Clone) {
        if (m_guard.contains(s)) return;
        m_guard.insert(s);
    }
    const meta::ClassInfo* cls = meta::ClassOf(s);
    for (const TRttiOptimization* m : m_explorer.GetClassStateMembers(cls)) {
        const QString path = prefix + m->MemberName();
        if (Excluded(path)) continue;
        if (m_mode == Mode::Content && m->IsId()) continue;
        // Dynamic-property containers do not occur in this model (IsDynamic is never set).
        if (TMappingExplorer::IsList(m->RealType())) {
            CopyList(s, t, m, path);
            continue;
        }
        const TAssociation* a = m_explorer.GetAssociationByMember(m);
        if (a && !a->IsList() && a->Cascade() == kOwned) {
            CopyOwnedReference(s, t, m, path);
            continue;
        }
        // Plain values, identifiers, lazy and direct references: a lazy reference is
        // copied as its holder, so the copy refers to the same object and loads it the same way.
        m_explorer.CopyValue(s, t, m);
    }
    if (m_mode == Mode::Clone) {
        m_explorer.SetIdValue(t, meta::TValue());
        m_guard.remove(s);
    }
}

void Copier::CopyList(const rtl::TObject* s, rtl::TObject* t, const TRttiOptimization* m, const QString& path) {
    rtl::TObject* a = m_explorer.GetMemberValue(s, m).AsObject();
    rtl::TObject* b = m_explorer.GetMemberValue(t, m).AsObject();
    if (!a || !b || a == b) return;  // lists belong to their owner: only the same owner shares one
    TListView from = TMappingExplorer::AsList(a);
    TListView to = TMappingExplorer::AsList(b);
    const TAssociation* assoc = m_explorer.GetAssociationByMember(m);
    if (m->IsProxy() && assoc && assoc->Cascade() == kOwned) {
        // Deep copy. The copies are made first, so that an error of the store leaves
        // the target's list as it was.
        std::vector<std::unique_ptr<rtl::TObject>> copies;
        copies.reserve(size_t(from.Count()));
        QSet<const rtl::TObject*> sourceEntries;
        try {
            for (int i = 0; i < from.Count(); ++i) {
                rtl::TObject* e = from.Item(i);
                sourceEntries.insert(e);
                if (e) copies.push_back(CopyEntry(e, t, assoc, path + QLatin1Char('.')));
            }
        } catch (...) {
            for (auto& copy : copies) FreeCopy(copy.release());
            throw;
        }
        std::vector<rtl::TObject*> replaced;
        for (int i = 0; i < to.Count(); ++i) {
            rtl::TObject* old = to.Item(i);
            if (old && !sourceEntries.contains(old)) replaced.push_back(old);
        }
        to.Clear();
        for (auto& copy : copies) to.Add(copy.release());
        for (rtl::TObject* old : replaced) Discard(old);
        return;
    }
    if (m->IsProxy()) {
        // Shared lazy list: the target's holder takes the source's (loaded, as the
        // source's was just read) and the same entries.
        m_explorer.CopyValue(s, t, m);
    }
    to.Clear();
    for (int i = 0; i < from.Count(); ++i) to.Add(from.Item(i));
}

void Copier::CopyOwnedReference(const rtl::TObject* s, rtl::TObject* t, const TRttiOptimization* m,
                                const QString& path) {
    rtl::TObject* a = m_explorer.GetMemberValue(s, m).AsObject();
    rtl::TObject* b = m_explorer.GetMemberValue(t, m).AsObject();
    if (a == b) return;
    if (m_mode == Mode::Content && a && b) {
        // The target keeps the object it owns and takes the content.
        CopyMembers(a, b, path + QLatin1Char('.'));
        return;
    }
    std::unique_ptr<rtl::TObject> copy = a ? CopyEntry(a, nullptr, nullptr, path + QLatin1Char('.')) : nullptr;
    SetReference(t, m, copy.release());
}

std::unique_ptr<rtl::TObject> Copier::CopyEntry(const rtl::TObject* e, rtl::TObject* owner, const TAssociation* a,
                                                const QString& path) {
    std::unique_ptr<rtl::TObject> n(TMappingExplorer::CreateInstance(meta::ClassOf(e)));
    try {
        CopyMembers(e, n.get(), path);
    } catch (...) {
        FreeCopy(n.release());
        throw;
    }
    m_explorer.SetIdValue(n.get(), meta::TValue());
    if (a && a->MappedBy()) SetReference(n.get(), a->MappedBy(), owner);
    return n;
}

void Copier::SetReference(rtl::TObject* obj, const TRttiOptimization* m, rtl::TObject* value) const {
    if (m->IsProxy()) m_explorer.SetProxyValue(obj, m, value);
    else m_explorer.SetMemberValue(obj, m, meta::TValue(value));
}

void Copier::Discard(rtl::TObject* entry) {
    if (m_manager && m_manager->IsAttached(entry)) {
        m_manager->Remove(entry);
        return;
    }
    // Never saved: the list was its only owner. An entry with an identifier that
    // the manager does not hold was removed before; the manager frees it.
    if (IsUnsaved(entry)) FreeCopy(entry);
}

void Copier::FreeUnsaved(rtl::TObject* obj, QSet<rtl::TObject*>& freed) const {
    if (!obj || freed.contains(obj)) return;
    freed.insert(obj);
    // What it owns, read as stored (a never-saved object has nothing to load).
    for (const TRttiOptimization* m : m_explorer.GetClassStateMembers(meta::ClassOf(obj))) {
        const TAssociation* a = m_explorer.GetAssociationByMember(m);
        if (!a || !m->IsProxy() || a->Cascade() != kOwned) continue;
        rtl::TObject* value = m_explorer.GetValue(obj, m).AsObject();
        if (!value) continue;
        if (!a->IsList()) {
            if (IsUnsaved(value)) FreeUnsaved(value, freed);
            continue;
        }
        TListView list = TMappingExplorer::AsList(value);
        std::vector<rtl::TObject*> entries;
        for (int i = 0; i < list.Count(); ++i) entries.push_back(list.Item(i));
        list.Clear();
        for (rtl::TObject* e : entries)
            if (e && IsUnsaved(e)) FreeUnsaved(e, freed);
    }
    delete obj;
}

}  // namespace

std::unique_ptr<rtl::TObject> TObjectCloner::Clone(const orm::TMappingExplorer& explorer, const rtl::TObject* source,
                                                   QStringList* propertyExceptions) {
    if (!source) throw rtl::Exception(QStringLiteral("TObjectCloner.Clone: source is not assigned"));
    RewriteToFieldPaths(propertyExceptions);
    std::unique_ptr<rtl::TObject> copy(TMappingExplorer::CreateInstance(meta::ClassOf(source)));
    Copier copier(explorer, propertyExceptions, Mode::Clone, nullptr);
    try {
        copier.CopyMembers(source, copy.get(), QString());
    } catch (...) {
        copier.FreeCopy(copy.release());
        throw;
    }
    return copy;
}

void TObjectCloner::CopyContent(orm::TObjectManager& manager, const rtl::TObject* source, rtl::TObject* target,
                                QStringList* propertyExceptions) {
    if (!source || !target)
        throw rtl::Exception(QStringLiteral("TObjectCloner.Clone: source or destinationis not assigned"));
    RewriteToFieldPaths(propertyExceptions);
    if (source == target) return;
    std::lock_guard lock(manager.Connection().Mutex());
    Copier(manager.Explorer(), propertyExceptions, Mode::Content, &manager).CopyMembers(source, target, QString());
}
