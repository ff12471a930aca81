#pragma once
// TBOBaseObject: the root of every business object the store persists and the
// generated detail screens edit. It reports property changes (marking the current
// project file modified and the bound editor item changed), links to the editor
// adapter of the detail screen that edits it, and offers the hooks entity classes
// override. It notes its changes (platform/meta/ChangeReport.h): every setter marks
// it before and after it stores, so that a flush of the store compares only the
// objects changed since, and a flush on another thread between the two marks leaves
// the object marked for the next one.

#include "platform/meta/ChangeReport.h"

#include <QString>
#include <QStringList>

class JSONDynamicVisibilities;

// An editor of a generated detail screen, bound to one property.
class TDetailViewEditorItemBase {
public:
    virtual ~TDetailViewEditorItemBase() = default;
    // The bound property was edited.
    bool isChanged = false;
};

// The editor adapter of a generated detail screen (the screen implements it).
class TDetailViewBOEditorAdapterBase {
public:
    virtual ~TDetailViewBOEditorAdapterBase() = default;
    // The editor item bound to the property of exactly this name (case-sensitive), or null.
    virtual TDetailViewEditorItemBase* FindByPropertyName(const QString& propertyName) = 0;
    // The object-level changed flag.
    bool isBOChanged = false;
};

class TBOBaseObject : public meta::TChangeTracked {
public:
    TBOBaseObject() = default;
    ~TBOBaseObject() override = default;

    // Virtual operations, in slot order.

    // Called by every reporting setter, before it stores the value (inside a change
    // write, which marks the object again once the value is in place), with the
    // property's declared name and whether the value differs. Marks the object
    // changed for its store, marks the current file changed (unless the calling
    // thread runs a synchronisation) and ORs `changed` into the bound editor item's
    // flag. Never stores a value, never raises. Not overridden.
    virtual void PropertyChanged(const QString& propertyName, bool changed);
    // Run before the object is saved (the application object's hash update).
    virtual void OnSaving() {}
    virtual void OnSaved() {}
    virtual void OnLoaded() {}
    // The class identifier under which the object's slot properties are mapped.
    virtual QString GetClassIdentifier() const { return QString(); }
    // The object's non-empty stored expression texts.
    virtual QStringList GetSExpressions() const { return QStringList(); }
    // A new dynamic visibility document, owned by the caller (wrap it in a unique_ptr
    // where its class is complete), or null. A raw pointer because this header only
    // declares the document class.
    virtual JSONDynamicVisibilities* GetDynamicVisibilities() const { return nullptr; }
    // Stores the document (the caller keeps it).
    virtual void SetDynamicVisibilities(const JSONDynamicVisibilities* value) { (void)value; }

    // Attaches the editor adapter of a detail screen (not owned); null detaches.
    void SetAdapter(TDetailViewBOEditorAdapterBase* adapter) { boEditorAdapter = adapter; }
    // The adapter's object-level changed flag; False without adapter.
    bool IsChanged() const { return boEditorAdapter && boEditorAdapter->isBOChanged; }
    // Clears the adapter's object-level changed flag; nothing without adapter.
    void ResetIsChanged() {
        if (boEditorAdapter) boEditorAdapter->isBOChanged = false;
    }

    TDetailViewBOEditorAdapterBase* boEditorAdapter = nullptr;
};
