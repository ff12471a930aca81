#pragma once
// Copies the persistent state of a business object, as the entity mapping defines
// it, into a new object of the same class (Clone) or into an existing object
// (CopyContent). Lists the object owns (lazy lists whose cascade set is exactly
// save, merge and remove) are copied deeply, with new entries; everything else is
// shared with the source. Chosen members can be left out by path.
//
// Member paths are field names joined with points: "FNotes" at the top level,
// "FControlledItems.FControlledCount" for a member of an entry of a deep-copied
// list. Callers write them with property names ("Notes"); both operations first
// rewrite the caller's list in place into field form (every part gets "F" in
// front) and compare without regard to ASCII case.
//
// Each new entry of a deep-copied list refers back to its new owner: the child's
// reference that maps the list is set to the copy, so that the entry is stored as
// the copy's (it would otherwise still name the source and be loaded as one of the
// source's entries). A single-valued reference with the same cascade set (the
// client, building and project information of a file) is owned like such a list:
// Clone gives the copy its own copy of the referenced object; CopyContent copies
// the content into the object the target already refers to (or a new copy when it
// refers to none; when the source refers to none, the target's reference is
// cleared and its former object stays stored).

#include "platform/orm/MappingExplorer.h"
#include "platform/orm/ObjectManager.h"

#include <QStringList>
#include <memory>

class TObjectCloner {
public:
    // A new object of the source's class with every mapped member copied and a null
    // identifier (the store gives it one when it is saved). It shares its references
    // with the source and has its own entries, without identifiers, in every owned
    // list. The copy and its new entries are the caller's until the copy is saved
    // (saving it hands all of them to the object manager); a caller that discards an
    // unsaved copy frees its new entries as well.
    // Raises rtl::Exception "TObjectCloner.Clone: source is not assigned" for a null
    // source; errors of the store (loading a lazy member) pass through.
    static std::unique_ptr<rtl::TObject> Clone(const orm::TMappingExplorer& explorer, const rtl::TObject* source,
                                               QStringList* propertyExceptions = nullptr);
    template <class T>
    static std::unique_ptr<T> Clone(const orm::TMappingExplorer& explorer, const T* source,
                                    QStringList* propertyExceptions = nullptr) {
        return std::unique_ptr<T>(static_cast<T*>(
            Clone(explorer, static_cast<const rtl::TObject*>(source), propertyExceptions).release()));
    }

    // Copies every mapped member but the identifier from `source` into `target`,
    // which keeps its identity. The entries of the target's owned lists are replaced
    // by new copies of the source's entries; the entries they replace are removed
    // through `manager` when it holds them (their rows are deleted at once; the new
    // entries are stored with the target's next flush), freed when they were never
    // saved, and otherwise (already removed) only taken out of the list. Holds the
    // store's lock while it changes the target. Copying an object onto itself
    // changes nothing.
    // Raises rtl::Exception "TObjectCloner.Clone: source or destinationis not
    // assigned" when either is null; errors of the store pass through.
    static void CopyContent(orm::TObjectManager& manager, const rtl::TObject* source, rtl::TObject* target,
                            QStringList* propertyExceptions = nullptr);
};
