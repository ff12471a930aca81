#include "model/BusinessObject.h"

#include "model/ApplicationServices.h"

void TBOBaseObject::PropertyChanged(const QString& propertyName, bool changed) {
    // Marked whatever `changed` says: a comparison of the stored form decides.
    MarkChanged();
    if (changed) {
        IApplicationServices* app = Application();
        // Changes made by a synchronisation or an object-graph read on this thread
        // are not edits; the same changes on another thread are.
        if (app && !IsChangeTrackingSuppressed(TChangeTrackingReason::Synchronizing) &&
            !IsChangeTrackingSuppressed(TChangeTrackingReason::Deserializing))
            CountReportedChange(app->CurrentFile());
        if (app && !app->isSynchronizing()) app->MarkCurrentFileAsChanged();
    }
    if (boEditorAdapter) {
        if (TDetailViewEditorItemBase* item = boEditorAdapter->FindByPropertyName(propertyName)) {
            item->isChanged = item->isChanged || changed;
        }
    }
}
