/*
 * Shows and stores the inspection state of one area's target and the notes of its transformation.
 * The frame constructor builds the controls, and FillView then resolves the transformation and
 * target, fills the state list and the title, parses the notes and wires the buttons. While the
 * pop-up is open, changes stay in the controls and in the parsed notes object; Done alone copies
 * them into the transformation and the target. The flags writingNote and notesAdded link the note
 * button with Done: the first says that the memo holds unsaved input, the second that the notes
 * text must be written again.
 */
#include "screens/items/InspectionPopup.h"

#include "app/StyledButtons.h"
#include "documents/ExpressionDocuments.h"
#include "documents/LocalNotesStore.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/NullEntry.h"
#include "screens/items/PopupParts.h"
#include "screens/frames/DateTexts.h"

#include <QRegularExpression>

namespace {

constexpr ui::TAlphaColor kWritingFill = 0xFFEEEEEE;

// The item's name from the action's transport text; empty when it does not decode.
QString InspectedItemName(const TransformationV1* trans) {
    // A transformation without item text is an ordinary case and gives an empty name without a log
    // entry; only text that is there but fails to decode is logged.
    if (!trans || !trans->actionV1 || trans->actionV1->jsonObject.isEmpty()) return QString();
    try {
        std::unique_ptr<TIBF_AreaItem> item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(trans->actionV1->jsonObject);
        return item ? item->Name() : QString();
    } catch (const std::exception& e) {
        // The name serves the title alone, so a failed decode is logged and swallowed here.
        // Letting the exception out would keep FillView from finishing, and the buttons would stay
        // without handlers.
        LogMessage(ltInfo, QStringLiteral("Inspection state: the item of transformation %1 does not read: %2")
                               .arg(trans->id, rtl::MessageOf(e)));
        return QString();
    }
}

// The property's lines as the list shows them (a last empty line dropped).
QStringList StateLines(const QString& value) {
    // The pair \r\n stands first in the pattern so that it counts as one break; tried after \r, it
    // would yield an extra empty line. "Open\r\nClosed\r\n" splits into "Open", "Closed" and "",
    // and the last one is dropped below.
    QStringList lines = value.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Only one empty line is removed, and only at the end, so blank lines in the middle stay as
    // entries. An empty value splits into a single empty string and therefore gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

// ---- frame ---------------------------------------------------------------------------------------

TSubViewFrmInspectionState::TSubViewFrmInspectionState(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewFrmInspectionState"));
    SetSize(690, 900);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    btnCancel = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    btnCancel->SetFontColor(itempopups::kCancelColor);
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));

    lblMessage = itempopups::AddMessageLine(this, this, 40, 60);

    lblState = frames::AddLabel(this, this, QStringLiteral("lblState"), ui::AlignLayout::Top, 16, 0xFF333333);
    lblState->SetBounds(0, 100, 690, 28);
    lblState->SetMargins(ui::Bounds(16, 4, 16, 0));
    lblState->SetTextAlign(ui::TextAlign::Leading);
    lbStates = new ui::ListBox(this);
    lbStates->SetName(QStringLiteral("lbStates"));
    lbStates->SetAlign(ui::AlignLayout::Top);
    lbStates->SetBounds(0, 130, 690, 210);
    lbStates->SetMargins(ui::Bounds(16, 4, 16, 0));
    lbStates->SetItemHeight(40);
    lbStates->SetParent(this);

    ui::Label* prompt = frames::AddLabel(this, this, QStringLiteral("lblNotePrompt"), ui::AlignLayout::Top, 15, 0xFF333333,
                                         QStringLiteral("Would you like to add a Note?"));
    prompt->SetBounds(0, 345, 690, 30);
    prompt->SetMargins(ui::Bounds(16, 8, 16, 0));
    prompt->SetTextAlign(ui::TextAlign::Leading);

    rectNotesBackground = new ui::Rectangle(this);
    rectNotesBackground->SetName(QStringLiteral("rectNotesBackground"));
    rectNotesBackground->SetAlign(ui::AlignLayout::Client);
    rectNotesBackground->SetMargins(ui::Bounds(10, 4, 10, 10));
    // The background has no fill while notes are only read; AddNoteClicked fills it for the time a
    // note is being written and takes the fill away again.
    rectNotesBackground->SetFillKind(ui::BrushKind::None);
    rectNotesBackground->SetStrokeKind(ui::BrushKind::None);
    rectNotesBackground->SetParent(this);
    ui::Layout* noteBar = new ui::Layout(this);
    noteBar->SetAlign(ui::AlignLayout::Top);
    noteBar->SetHeight(48);
    noteBar->SetParent(rectNotesBackground);
    ui::Label* notesLabel = frames::AddLabel(this, noteBar, QStringLiteral("lblNotes"), ui::AlignLayout::Client, 16,
                                             0xFF333333, QStringLiteral("Notes"));
    notesLabel->SetTextAlign(ui::TextAlign::Leading);
    notesLabel->SetMargins(ui::Bounds(6, 0, 0, 0));
    btnSaveLastNote = itempopups::AddBarButton(this, noteBar, QStringLiteral("btnSaveLastNote"),
                                               QStringLiteral("Save Last Note"), 130);
    btnSaveLastNote->SetVisible(false);
    btnAddSavedNote = itempopups::AddBarButton(this, noteBar, QStringLiteral("btnAddSavedNote"),
                                               QStringLiteral("Saved Notes..."), 130);
    btnAddSavedNote->SetVisible(false);
    btnAddNote = itempopups::AddBarButton(this, noteBar, QStringLiteral("btnAddNote"), QStringLiteral("New Note"), 110);
    rectNote = new ui::Rectangle(this);
    rectNote->SetName(QStringLiteral("rectNote"));
    rectNote->SetAlign(ui::AlignLayout::Client);
    rectNote->SetMargins(ui::Bounds(6, 4, 6, 6));
    rectNote->SetFillColor(0xFFFFFFFF);
    rectNote->SetStrokeColor(0xFFB3B3B3);
    rectNote->SetParent(rectNotesBackground);
    memNote = new ui::Memo(this);
    memNote->SetName(QStringLiteral("memNote"));
    memNote->SetAlign(ui::AlignLayout::Client);
    memNote->SetMargins(ui::Bounds(4, 4, 4, 4));
    memNote->SetFontSize(15);
    // The memo shows the list of notes and takes input only between the two taps on btnAddNote;
    // ShowNotes makes it read-only again.
    memNote->SetReadOnly(true);
    memNote->SetParent(rectNote);
}

// ---- pop-up --------------------------------------------------------------------------------------

TSubControllerInspectionState::TSubControllerInspectionState()
    : TSubController(kSizeFactor, TOverlayTap::Cancel), dto(std::make_unique<TSubControllerInspectionStateDTO>()) {}

// Defined here and not in the header because the header only forward-declares JSONNotes and
// TMeasuresEngine, and destroying the unique_ptr members needs the complete types.
TSubControllerInspectionState::~TSubControllerInspectionState() = default;

TSubViewFrame* TSubControllerInspectionState::CreateView(ui::Component* owner) {
    // Frame() casts the view to this class without a check, so the view made here must be a
    // TSubViewFrmInspectionState or a class derived from it.
    return new TSubViewFrmInspectionState(owner);
}

// The self-sustained lookup has to come first, because the selection, the title, the message line
// and the notes below are all taken from dto->trans and dto->target.
void TSubControllerInspectionState::FillView() {
    TSubViewFrmInspectionState& frame = *Frame();
    IApplicationServices* application = Application();
    TIBF_File* file = application ? application->CurrentFile() : nullptr;

    if (dto->selfSustained) {
        measureEngine = std::make_unique<TMeasuresEngine>();
        measureEngine->SetFile(file);
        TransformationV1* trans = measureEngine->GetTransformation(dto->suMeaureID, dto->suTransID);
        AreaTarget* target = nullptr;
        if (trans && trans->actionV1)
            for (AreaTarget* candidate : trans->actionV1->targets)
                if (!frames::NullEntry(candidate, QStringLiteral("Inspection state: targets of the transformation")) &&
                    candidate->areaCompareID == dto->suAreaID) {
                    target = candidate;
                    break;
                }
        // Ids that match nothing leave what the opener gave.
        if (trans && target) {
            // Both pointers are replaced together or not at all, so a transformation found here is
            // never paired with a target that belongs to another one.
            dto->trans = trans;
            dto->target = target;
        }
    }

    std::unique_ptr<GlobalProperties> properties =
        GlobalProperties::CreateFromString(file ? file->GlobalScriptProperties().ValueOrDefault(QString()) : QString());
    const GlobalProperty* label = properties ? properties->FindGlobalProperty(QStringLiteral("TAVO_LV_CheckboxLabel")) : nullptr;
    // The default applies when the property is missing; a label that is present but empty is used
    // as it is.
    const QString stateLabel = label ? label->value : QStringLiteral("Inspection");
    const GlobalProperty* list = properties ? properties->FindGlobalProperty(QStringLiteral("TAVO_LV_CheckboxList")) : nullptr;

    ui::ListBox& states = *frame.lbStates;
    states.Clear();
    if (list) {
        // Entry 0 is the blank one and stands for no state. It is added only when the file defines
        // a list, so without that property there is nothing to select.
        states.Add(QString());
        for (const QString& line : StateLines(list->value)) states.Add(line);
        if (dto->target) {
            const QString current = dto->isMonitorInspection ? dto->target->monitorInspectionState : dto->target->inspectionState;
            const int found = states.IndexOfText(current);
            // No match and a match on the blank entry both end at entry 0. With the lines "Open"
            // and "Closed" the list is "", "Open", "Closed", so a stored "Closed" selects 2 and an
            // empty state selects 0.
            states.SetItemIndex(found > 0 ? found : 0);
        }
    }

    const QString itemName = InspectedItemName(dto->trans);
    frame.lblTitle->SetText(itemName.isEmpty() ? stateLabel : stateLabel + QStringLiteral(" for ") + itemName);
    frame.lblState->SetText(stateLabel);

    if (!dto->trans || !dto->trans->actionV1) {
        frame.lblMessage->SetText(kNothingToInspect);
        frame.lblMessage->SetVisible(true);
        states.SetEnabled(false);
        frame.btnAddNote->SetEnabled(false);
        // ShowNotes dereferences notes without a check, so an empty object is needed even when
        // there is nothing to show.
        notes = std::make_unique<JSONNotes>();
    } else {
        if (!dto->target) {
            frame.lblMessage->SetText(kNoTarget);
            frame.lblMessage->SetVisible(true);
            // Disabling the list does more than block taps: Done takes a disabled list as having
            // no selection and so never reaches for the missing target.
            states.SetEnabled(false);
        }
        notes = JSONNotes::FromJSONString(dto->trans->actionV1->note);
        if (!notes) notes = std::make_unique<JSONNotes>();
    }
    earlierNotesTime = file ? file->LastModifiedDate() : 0;
    ShowNotes();

    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    frame.btnAddNote->OnClick = [this](rtl::TObject*) { AddNoteClicked(); };
}

// Replaces the whole memo text with the list of notes, so whatever was typed there must have been
// taken over before. Requires notes to be set.
void TSubControllerInspectionState::ShowNotes() {
    ui::Memo& memo = *Frame()->memNote;
    memo.SetText(frames::NoteListText(*notes, QStringLiteral("Inspection state: notes of the transformation")));
    memo.SetReadOnly(true);
}

// One button serves both steps, and writingNote tells which one is due: the first tap turns the
// memo into an input field, the second saves the text and goes back to the list.
void TSubControllerInspectionState::AddNoteClicked() {
    TSubViewFrmInspectionState& frame = *Frame();
    if (!writingNote) {
        writingNote = true;
        frame.memNote->SetWordWrap(true);
        frame.memNote->SetReadOnly(false);
        frame.memNote->SetText(kNewNotePlaceholder);
        frame.memNote->SetFocus();
        // With the placeholder selected, the first key typed replaces it, so it does not end up in
        // front of the user's text.
        frame.memNote->SelectAll();
        frame.rectNotesBackground->SetFillKind(ui::BrushKind::Solid);
        frame.rectNotesBackground->SetFillColor(kWritingFill);
        frame.btnAddNote->SetText(QStringLiteral("Done"));
        frame.btnAddSavedNote->SetEnabled(false);
        frame.btnSaveLastNote->SetEnabled(false);
        return;
    }
    // Must run before ShowNotes, which overwrites the memo and with it the text just typed.
    SaveTypedNote();
    frame.btnAddNote->SetText(QStringLiteral("Add Note"));
    frame.rectNotesBackground->SetFillKind(ui::BrushKind::None);
    ShowNotes();
    frame.btnAddSavedNote->SetEnabled(true);
    frame.btnSaveLastNote->SetEnabled(true);
}

void TSubControllerInspectionState::SaveTypedNote() {
    // Cleared before the early return below, so that writing also ends when there is no note to
    // keep.
    writingNote = false;
    QString text = Frame()->memNote->GetText();
    // The placeholder left as it was is no note.
    if (text.isEmpty() || text == kNewNotePlaceholder) return;
    // A straight quote becomes the double prime character U+2033, so 5" is kept as 5″. The
    // placeholder test comes first and sees the text as typed.
    text.replace(QLatin1Char('"'), QChar(0x2033));
    // The flag is set only when AddNote reports success; without it Done leaves the stored notes
    // text untouched.
    if (notes->AddNote(text)) notesAdded = true;
}

void TSubControllerInspectionState::Done() {
    TSubViewFrmInspectionState& frame = *Frame();
    DisableForClosing({frame.btnDone});
    // A note still being written is kept as the note button would keep it.
    if (writingNote) SaveTypedNote();
    TransformationV1* trans = dto->trans;
    // A value of -1 means that no state is written. The blank entry has index 0 and passes the
    // test below, which is how a state is cleared.
    const int selected = frame.lbStates->Enabled() ? frame.lbStates->ItemIndex() : -1;
    const bool writeState = trans && trans->actionV1 && dto->target && selected >= 0;
    const bool writeNotes = trans && trans->actionV1 && notesAdded;
    if (writeNotes) trans->actionV1->note = notes->ToJSONString(earlierNotesTime);
    if (writeState) {
        // The entry's text is stored, not its index, so a later change in the order of the list
        // does not alter the meaning of stored states.
        const QString state = frame.lbStates->ItemByIndex(selected)->GetText();
        // The date is set with each Done that writes a state, also when the selected state is the
        // one already stored.
        const QString date = rtl::DateTimeToIso(rtl::NowUtc());
        // The flag must pick the same pair of fields here as in FillView, which preselected the
        // list from one of them.
        if (dto->isMonitorInspection) {
            dto->target->monitorInspectionState = state;
            dto->target->monitorInspectionDate = date;
        } else {
            dto->target->inspectionState = state;
            dto->target->inspectionDate = date;
        }
    }
    // The engine stays until the pop-up goes: the DTO's transformation and target
    // live in it, and the opener may read them in OnClose.
    if (measureEngine && (writeNotes || writeState)) measureEngine->UpdateFile();
    // Closing comes last, so that the transformation, the target and the engine's file are up to
    // date by the time the opener is told.
    Close();
}

// There is nothing to roll back: typed text is in the memo and added notes are in the parsed notes
// object, while the transformation and the target are changed by Done alone.
void TSubControllerInspectionState::Cancel() {
    DisableForClosing();
    Close();
}
