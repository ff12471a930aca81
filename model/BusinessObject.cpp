#include "model/BusinessObject.h"

#include "model/ApplicationServices.h"

void TBOBaseObject::PropertyChanged(const QString& propertyName, bool changed) {
    if (changed) {
        IApplicationServices* app = Application();
        if (app && !app->isSynchronizing()) app->MarkCurrentFileAsChanged();
    }
    if (boEditorAdapter) {
        if (TDetailViewEditorItemBase* item = boEditorAdapter->FindByPropertyName(propertyName)) {
            item->isChanged = item->isChanged || changed;
        }
    }
}
