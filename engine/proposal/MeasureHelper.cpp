// One measures document read from and written to its text.

#include "engine/proposal/MeasureHelper.h"

#include "engine/proposal/internal/EngineHelpers.h"
#include "documents/ProposalDocuments.h"

// Holds one measures document, replaces it from text, writes it back, and finds, adds or deletes
// measures in it. AddMeasure makes a document when there is none, while look-ups and DeleteMeasure
// then do nothing. Measures handed out stay owned by the document, so pointers to them end when
// they are deleted or new text is loaded.
void TMeasureHelper::FromJSONString(const QString& jsonstring) {
    // Read first, so that a text that is not readable leaves the document as it was.
    std::unique_ptr<TMeasures> read = ReadMeasuresDocument(rtl::Nullable<QString>(jsonstring));
    FMeasures = read ? std::move(read) : std::make_unique<TMeasures>();
}

QString TMeasureHelper::ToJSONString() const { return FMeasures ? WriteMeasuresDocument(FMeasures.get()) : QString(); }

Measure* TMeasureHelper::GetMeasure(const QString& id) const {
    if (!FMeasures) return nullptr;
    for (Measure* m : FMeasures->items)
        if (m && m->id == id) return m;
    return nullptr;
}

Measure* TMeasureHelper::GetMeasure(int index) const {
    if (!FMeasures || index < 0 || index >= FMeasures->items.Count()) return nullptr;
    return FMeasures->items[index];
}

void TMeasureHelper::AddMeasure(std::unique_ptr<Measure> newMeasure) {
    if (!newMeasure) return;
    if (!FMeasures) FMeasures = std::make_unique<TMeasures>();
    // Saved before the next line overwrites the id; in the other order the template id would be
    // the fresh one.
    newMeasure->templateMeasureID = newMeasure->id;
    newMeasure->id = proposal_detail::NewIDText();
    for (ManualIncentive* incentive : newMeasure->manualIncentives)
        if (incentive) incentive->id = proposal_detail::NewIDText();
    for (CalculatedIncentive* incentive : newMeasure->calculatedIncentives)
        if (incentive) incentive->id = proposal_detail::NewIDText();
    // The list frees its items, so ownership is released to it and not kept twice.
    FMeasures->items.Add(newMeasure.release());
}

void TMeasureHelper::DeleteMeasure(const QString& measureID) {
    if (!FMeasures) return;
    for (int i = 0; i < FMeasures->items.Count(); ++i) {
        if (FMeasures->items[i] && FMeasures->items[i]->id == measureID) {
            FMeasures->items.Delete(i);  // the document's list frees it
            return;
        }
    }
}
