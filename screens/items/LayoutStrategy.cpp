/*
 * Builds one line per property of a business object, with a caption and a fitting editor, and
 * keeps editor and property in step. GenerateControls lays out a line, CreateEditor picks the
 * editor kind, and the creator for that kind fills the control and hands it to AddEditor, which
 * registers it with boEditorAdapter. From then on change handlers turn the typed or chosen value
 * into a TEditorWrite and pass it to WriteBack, while UpdateEditor carries a property's value the
 * other way. boInstance and currentGroup are shared state that AddEditor copies into each
 * registration, so both must be set before an editor is made. Creators that fill a control with a
 * starting value do so before attaching the change handler, so that showing a value is not taken
 * for an edit.
 */
#include "screens/items/LayoutStrategy.h"

#include "model/ApplicationServices.h"
#include "model/BusinessObjectAttributes.h"
#include "model/ClassMappings.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboEdit.h"
#include "platform/ui/Content.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Timer.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/DetailViewEdits.h"
#include "screens/items/Expander.h"
#include "screens/items/OperatingScheduleEditor.h"
#include "screens/items/OperatingSchedulePicker.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr ui::TAlphaColor Black = 0xFF000000;

// Null when there is no application, no current file or no program in it. SortedValueList hands
// the result to the accessor as it is.
TIBF_Program* CurrentProgram() {
    IApplicationServices* app = Application();
    TIBF_File* file = app ? app->CurrentFile() : nullptr;
    return file ? file->_Program() : nullptr;
}

// The string-size limit of a slot column: its declared size less one.
int MaxLengthOf(const TAreaItemPropertyMappingAccessor* accessor) {
    const meta::PropertyInfo* column = accessor ? accessor->RTTIProperty() : nullptr;
    if (!column) return 0;
    const auto* size = column->GetAttribute<StringSizeAttribute>();
    // A declared size of 51 gives 50. A missing column, a missing attribute or a size of 0 gives
    // 0.
    return size && size->size > 0 ? size->size - 1 : 0;
}

// True just for the number kinds that have a value list; plain Integer and Double give false.
// SortedValueList uses it to choose between sorting by number and sorting by text.
bool IsNumericKind(TEditorKind kind) {
    switch (kind) {
    case TEditorKind::ValueListInteger:
    case TEditorKind::ValueListDouble:
    case TEditorKind::ValueListNullableInteger:
    case TEditorKind::ValueListNullableDouble: return true;
    default: return false;
    }
}

// The value as the editors of its kind show it.
QString ValueText(TEditorKind kind, const meta::TValue& value) {
    // The text is also a search key: the value-list editors look it up among their entries with
    // indexOf, so a value is shown as selected only when it is spelt exactly like its entry.
    // Operating-schedule hours take the floating-point form.
    switch (kind) {
    case TEditorKind::Integer:
    case TEditorKind::ValueListInteger:
    case TEditorKind::NullableInteger:
    case TEditorKind::ValueListNullableInteger: return editorconv::IntegerText(value);
    case TEditorKind::Double:
    case TEditorKind::ValueListDouble:
    case TEditorKind::NullableDouble:
    case TEditorKind::ValueListNullableDouble:
    case TEditorKind::OperatingSchedule: return editorconv::FloatText(value);
    // The null test comes first, so an unset property shows as an empty field and AsString is not
    // asked for a value that is not there.
    default: return value.IsEmptyOrNull() ? QString() : value.AsString();
    }
}

// The line of an editor: its grandparent, or one level higher when the grandparent
// holds no frame. The frame is the line's first rectangle.
ui::Rectangle* FrameOf(ui::Control* editor, ui::Control** lineOut = nullptr) {
    // Normally the parent is the editor area and the grandparent the line. The second candidate
    // covers an editor nested one control deeper. Each step up is guarded, so a null or detached
    // editor ends in a null result.
    ui::Control* parent = editor ? editor->Parent() : nullptr;
    ui::Control* candidates[2] = {parent ? parent->Parent() : nullptr, nullptr};
    candidates[1] = candidates[0] ? candidates[0]->Parent() : nullptr;
    for (ui::Control* line : candidates) {
        if (!line) continue;
        // Direct children alone are searched, so a rectangle inside the caption or editor area is
        // not mistaken for the frame.
        for (ui::Control* child : line->Controls())
            if (auto* frame = dynamic_cast<ui::Rectangle*>(child)) {
                // lineOut is written only on success; the caller's variable keeps its old value
                // when no frame is found.
                if (lineOut) *lineOut = line;
                return frame;
            }
    }
    return nullptr;
}

// The handler passed in must be the one that SetText would fire on this edit. It is moved out for
// the time of the change and put back afterwards, so a change made by the program is not written
// back as if it had been typed.
void SetTextSilently(ui::Edit& edit, const QString& text, ui::TNotifyEvent& handler) {
    ui::TNotifyEvent saved = std::move(handler);
    handler = nullptr;
    edit.SetText(text);
    handler = std::move(saved);
}

}  // namespace

// Gives the first content child, or the group itself when it has none. AdjustGroupSize compares
// the result with the group to tell the two cases apart.
ui::Control* ContentOrSelf(ui::Control* group) {
    for (ui::Control* child : group->Controls())
        if (dynamic_cast<ui::Content*>(child)) return child;
    return group;
}

// ---- base -------------------------------------------------------------------------------

TLayoutStrategyBase::TLayoutStrategyBase() = default;
TLayoutStrategyBase::~TLayoutStrategyBase() = default;

ui::Control* TLayoutStrategyBase::CreateEditor(const TAreaItemPropertyMappingAccessor* accessor, TBOBaseObject* bo,
                                               ui::Control* editorArea, float& height) {
    // Stored before the editor is made, because the creators read the starting value from
    // boInstance and AddEditor records it as the object the editor writes to.
    boInstance = bo;
    const TEditorKind kind = EditorKindForCreate(accessor->Name(), accessor->DataType(), accessor->HasValueList());
    return CreateEditorOfKind(kind, accessor, editorArea, height);
}

void TLayoutStrategyBase::UpdateEditor(TBOEditorAdpaterItem* item) {
    if (!item || !item->boProperty) return;
    const TAreaItemPropertyMappingAccessor* accessor = item->boProperty;
    // The kind is worked out again by the update mapping, which is separate from the one used at
    // creation. UpdateEditorOfKind therefore tests the real type of the control instead of relying
    // on the kind alone.
    const TEditorKind kind = EditorKindForUpdate(accessor->Name(), accessor->DataType(), accessor->HasValueList());
    UpdateEditorOfKind(kind, item);
}

// ---- one column: construction -------------------------------------------------------------

TLayoutStrategyOneColumn::TLayoutStrategyOneColumn() : rules(std::make_unique<TDetailViewRulesEngine>()) {
    boEditorAdapter = std::make_unique<TDetailViewBOEditorAdapter>();
    // OnBOChanged is looked up at each notification, not at construction, so a handler assigned
    // later is still reached and an unset one is skipped.
    boEditorAdapter->OnBOChanged = [this](rtl::TObject* sender) {
        if (OnBOChanged) OnBOChanged(sender);
    };
    // The three timers have no owner and are deleted by the destructor. Each is switched off
    // before its interval is set, so none runs until something arms it.
    deferredClickTimer = new ui::Timer();
    deferredClickTimer->SetEnabled(false);
    deferredClickTimer->SetInterval(70);
    numberEditorDelayTimer = new ui::Timer();
    numberEditorDelayTimer->SetEnabled(false);
    numberEditorDelayTimer->SetInterval(10);
    // A one-shot delay: the tick does nothing but switch the timer off, so its enabled state marks
    // the roughly 10 milliseconds after it was started.
    numberEditorDelayTimer->OnTimer = [this](rtl::TObject*) { numberEditorDelayTimer->SetEnabled(false); };
    deferredUpdateGroupStatusTimer = new ui::Timer();
    deferredUpdateGroupStatusTimer->SetEnabled(false);
    deferredUpdateGroupStatusTimer->SetInterval(10);
    // The group status is worked out in the tick, after the change handler that armed the timer
    // through UpdateGroupStatus has had its turn.
    deferredUpdateGroupStatusTimer->OnTimer = [this](rtl::TObject*) { HandleEditorChange(); };
}

// The timers' handlers capture this, so the timers must not outlive the strategy.
TLayoutStrategyOneColumn::~TLayoutStrategyOneColumn() {
    delete deferredClickTimer;
    delete numberEditorDelayTimer;
    delete deferredUpdateGroupStatusTimer;
}

// ---- groups and lines ----------------------------------------------------------------------

ui::Control* TLayoutStrategyOneColumn::GenerateDisplayGroup(const QString& groupName, const QString&,
                                                            ui::Control* parent) {
    auto* expander = new TKelvaneExpander(parent);
    // Below the groups already there, so the top alignment keeps them in creation order.
    float bottom = 0;
    // With groups ending at 40 and 95, bottom becomes 95 and the new group starts at 96. In an
    // empty parent it starts at 1.
    for (ui::Control* child : parent->Controls()) bottom = std::max(bottom, child->Position().y + child->Height());
    expander->SetPosition({0, bottom + 1});
    expander->SetParent(parent);
    expander->SetMargins(ui::Bounds(20, 10, 10, 10));
    expander->SetAlign(ui::AlignLayout::Top);
    expander->SetText(groupName);
    expander->SetHitTest(false);
    expander->SetShowValidation(false);
    expander->SetFontColor(0xFFA9A9A9);
    return expander;
}

// The last three parameters are results: the line, a caption area of fixed width at its left, and
// an editor area that takes the rest. The line's height is left to the caller, since it depends on
// the editor.
void TLayoutStrategyOneColumn::GenerateLayoutLine(ui::Control* parent, ui::Layout*& line, ui::Layout*& captionArea,
                                                  ui::Layout*& editorArea) {
    line = new ui::Layout(parent);
    line->SetParent(parent);  // an expander puts it into its content
    line->SetWidth(parent->Width());
    line->SetAlign(ui::AlignLayout::Top);
    line->SetHitTest(false);

    // The validation frame has to be a direct child of the line and its first rectangle, because
    // that is how FrameOf finds it again.
    auto* frame = new ui::Rectangle(line);
    frame->SetParent(line);
    frame->SetAlign(ui::AlignLayout::Contents);
    frame->SetHitTest(false);
    // The brush kind None means that the fill colour is held but not painted; what shows is the
    // stroke, two units wide, so the frame does not cover the editor.
    frame->SetFill(ui::Brush{ui::BrushKind::None, 0x80CC0000, {}});
    frame->SetStroke(ui::Stroke{ui::BrushKind::Solid, ui::Stroke().color, 2});
    frame->SetMargins(ui::Bounds(5));
    // Hidden until GenerateControls has judged the property.
    frame->SetVisible(false);
    frame->SetXRadius(5);
    frame->SetYRadius(5);

    captionArea = new ui::Layout(line);
    captionArea->SetParent(line);
    captionArea->SetWidth(320);
    captionArea->SetAlign(ui::AlignLayout::Left);
    captionArea->SetHitTest(false);

    editorArea = new ui::Layout(line);
    editorArea->SetParent(line);
    editorArea->SetAlign(ui::AlignLayout::Client);
    editorArea->SetHitTest(false);
    // The tag marks this layout as the editor area. GenerateControls looks for a layout with tag 1
    // when it applies the read-only state, so other layouts around an editor must not carry it.
    editorArea->SetTag(1);
    // Alignment runs now so that the areas have their real widths before the caption and the
    // editor read them; AddEditor sizes full-width editors from the editor area.
    line->Realign();
}

void TLayoutStrategyOneColumn::GenerateControls(TNodeHolder& group, TBOBaseObject* bo, ui::Control* groupControl) {
    // AddEditor copies currentGroup into each registration, so it must be set before the first
    // editor of the group is created.
    currentGroup = groupControl;
    for (const TAreaItemPropertyMappingAccessor* accessor : group.simpleEditors) {
        try {
            rules->IsPropertyRequired(bo, accessor, isForRecommendedItem);
            ui::Layout* line = nullptr;
            ui::Layout* captionArea = nullptr;
            ui::Layout* editorArea = nullptr;
            GenerateLayoutLine(groupControl, line, captionArea, editorArea);

            auto* caption = new ui::Text(captionArea);
            caption->SetParent(captionArea);
            ui::Font font;
            font.size = 12;
            caption->SetFont(font);
            caption->SetColor(Black);
            caption->SetText(accessor->Name());
            caption->SetHitTest(false);
            caption->SetHorzTextAlign(ui::TextAlign::Leading);
            caption->SetVertTextAlign(ui::TextAlign::Center);
            caption->SetMargins(ui::Bounds(10, 5, 10, 5));
            caption->SetAlign(ui::AlignLayout::Client);
            caption->SetWidth(captionArea->Width() - 5);
            captionArea->Realign();

            float editorHeight = 0;
            // This also makes bo the current boInstance. A null result means that no editor was
            // made for the property, and the line then gets a text instead.
            ui::Control* editor = CreateEditor(accessor, bo, editorArea, editorHeight);
            if (editor) {
                // The taller of caption and editor decides, each with 10 added for its margins,
                // and a tenth is added on top. A caption of 17 beside an editor of 28 gives 38 *
                // 1.1 = 41.8.
                line->SetHeight(std::max(caption->Height() + 10, editorHeight + 10) * 1.1f);
                std::vector<TValidationResultObject> broken;
                // Starts as false so that a rule that throws leaves the line framed, just like a
                // broken one.
                bool isValid = false;
                try {
                    isValid = rules->IsValidProperty(bo, accessor, broken, isForRecommendedItem);
                } catch (const std::exception& e) {
                    // A rule that cannot be judged marks its line; the screen is built on.
                    LogMessage(ltScriptError, QStringLiteral("Validation of %1 failed: %2")
                                                  .arg(accessor->Name(), QString::fromUtf8(e.what())));
                }
                if (ui::Rectangle* frame = FrameOf(editor)) {
                    frame->SetVisible(!isValid);
                    // GenerateLayoutLine made the frame ignore clicks; it takes them from here on,
                    // so that DoClickValidator can be reached for this property. The handler keeps
                    // the accessor pointer, which must stay valid as long as the frame does.
                    frame->SetHitTest(true);
                    frame->OnClick = [this, accessor](rtl::TObject*) { DoClickValidator(accessor); };
                }
                // Finds the tagged editor area, which is the editor's parent or, for an editor
                // wrapped in one more control, the level above. If neither carries the tag,
                // nothing is switched.
                ui::Control* area = editor->Parent();
                if (area && !(dynamic_cast<ui::Layout*>(area) && area->Tag() == 1)) area = area->Parent();
                // Read-only acts on the area around the editor, because creators switch the editor
                // itself on.
                if (area && dynamic_cast<ui::Layout*>(area) && area->Tag() == 1) area->SetEnabled(!accessor->IsReadOnly());
            } else {
                // Stands in when no editor was made. Nothing is registered with the adapter, and
                // the line keeps the height it was created with.
                auto* sidebar = new ui::Text(editorArea);
                sidebar->SetParent(editorArea);
                sidebar->SetFont(font);
                sidebar->SetText(QStringLiteral("See Sidebar"));
                sidebar->SetHitTest(false);
                sidebar->SetHorzTextAlign(ui::TextAlign::Leading);
                sidebar->SetVertTextAlign(ui::TextAlign::Center);
                sidebar->SetMargins(ui::Bounds(10, 5, 10, 5));
                sidebar->SetAlign(ui::AlignLayout::Client);
                sidebar->SetWidth(captionArea->Width() - 5);
            }
        } catch (const std::exception& e) {
            // The first property that fails ends the whole group: the error goes on to the caller
            // with its text kept, and lines built before it stay in the parent. A failing
            // validation rule does not come this far, as it is caught above.
            throw EDetailViewError(QStringLiteral("Error in GenerateControls: ") + QString::fromUtf8(e.what()));
        }
    }
}

// The height is the sum of the visible children, so it has to be worked out again whenever a line
// is shown, hidden or resized. In an expander the lines sit in its content, and those are the ones
// counted.
void TLayoutStrategyOneColumn::AdjustGroupSize(ui::Control* groupControl) {
    double sum = 0;
    if (dynamic_cast<TKelvaneExpander*>(groupControl)) {
        ui::Control* content = ContentOrSelf(groupControl);
        for (ui::Control* child : content->Controls())
            if (child->Visible()) sum += child->Height();
        // The content's top margin is the room above the lines and belongs to the group's height.
        // Three lines of 41.8 under a margin of 25 give 150.4. Without a content child there is no
        // such margin to add.
        if (content != groupControl) sum += content->Margins().top;
    } else {
        for (ui::Control* child : groupControl->Controls())
            if (child->Visible()) sum += child->Height();
    }
    groupControl->SetHeight(float(sum));
}

void TLayoutStrategyOneColumn::ReorderGroupContent(ui::Control* groupControl) {
    ui::Control* content = ContentOrSelf(groupControl);
    // A copy of the list, so that moving the children cannot disturb the loop.
    const std::vector<ui::Control*> children = content->Controls();
    // Goes from last to first. Each child is sent to the top in turn, so the first one is moved
    // last and ends above the others.
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->SetPosition({0, 0});
}

void TLayoutStrategyOneColumn::UpdateGroupStatus() {
    // Calls that come before the tick find the timer already on, so a burst of changes does not
    // queue one status update per change. The flag suppresses the update while it is set.
    if (!disableDeferredUpdateGroupStatusTimer) deferredUpdateGroupStatusTimer->SetEnabled(true);
}

void TLayoutStrategyOneColumn::ExpressionEngineInit() {
    // Needs an object, so it has to run after boInstance has been set; without one, or with
    // expressions switched off, the rules engine is left as it was.
    if (!boInstance || !isEvaluateExpressions) return;
    // An object that is not an area item is still set up, with a null area; likewise a missing
    // application gives a null file.
    auto* item = dynamic_cast<TIBF_AreaItem*>(boInstance);
    IApplicationServices* app = Application();
    rules->SetupPropertyChange(app ? app->CurrentFile() : nullptr, item ? item->Area() : nullptr, boInstance,
                               existingItem, transformation, measureID);
}

void TLayoutStrategyOneColumn::ForgetObject() {
    // A pending tick is stopped first, or HandleEditorChange would still run for the object being
    // given up. The remembered last change goes too, so it cannot be matched against the next
    // object.
    deferredUpdateGroupStatusTimer->SetEnabled(false);
    lastChangedPropertyName.clear();
    lastChangedPropertyValue = meta::TValue();
    TLayoutStrategyBase::ForgetObject();
}

// ---- editors -------------------------------------------------------------------------------

void TLayoutStrategyOneColumn::AddEditor(ui::Control* editor, const TAreaItemPropertyMappingAccessor* accessor,
                                         ui::Control* editorArea, float& height, bool fullWidth) {
    if (!editor) throw EDetailViewError(QStringLiteral("Editor not assigned"));
    // These margins are the default for editors; a creator that needs others sets them after this
    // call, as CreateCheckEditor does.
    editor->SetMargins(ui::Bounds(5, 5, 20, 5));
    // Full-width editors follow the area's width through their left and right anchors. The others
    // keep the width they came with.
    if (fullWidth) {
        editor->SetAlign(ui::AlignLayout::VertCenter);
        editor->SetWidth(editorArea->Width());
        editor->SetAnchors(ui::AnchorLeft | ui::AnchorTop | ui::AnchorRight);
    } else {
        editor->SetAlign(ui::AlignLayout::Left);
    }
    editor->SetParent(editorArea);
    height = editor->Height();

    // The registration ties the control to its property, object and group. The adapter takes
    // ownership of it, and handlers later find it again by the editor pointer, so an editor that
    // skips this step has nothing to write to.
    auto item = std::make_unique<TBOEditorAdpaterItem>();
    item->editor = editor;
    item->boProperty = accessor;
    item->boInstance = boInstance;
    item->isChanged = false;
    item->groupControl = currentGroup;
    boEditorAdapter->AddItem(std::move(item));
    editor->SetTagObject(boEditorAdapter.get());

    if (auto* combo = dynamic_cast<ui::ComboBox*>(editor)) {
        combo->SetItemStyleLookup(QStringLiteral("generatedlistboxitemstyle"));
        // The generated editors' item style shows the chosen value as the other
        // editors show theirs: size 16, bold, black.
        ui::TextSettings settings = combo->TextSettings();
        settings.font.size = 16;
        settings.font.style = ui::FontBold;
        settings.fontColor = Black;
        // These three settings are taken out of the style's control; otherwise the style would go
        // on deciding size, weight and colour, and the values set here would not show.
        combo->SetStyledSettings(combo->StyledSettings() & ~(ui::StyledSize | ui::StyledStyle | ui::StyledFontColor));
        combo->SetTextSettings(settings);
        combo->SetHeight(28);
        // Scrolling the page with the pointer over the list would otherwise change the selection,
        // and with it the property.
        combo->SetWheelEnabled(false);
        // The height reported above was read before the control was resized, so it is replaced;
        // GenerateControls sizes the line from it.
        height = 28;
    } else if (auto* comboEdit = dynamic_cast<ui::ComboEdit*>(editor)) {
        ui::Font font;
        font.size = 16;
        font.style = ui::FontBold;
        comboEdit->SetFont(font);
        comboEdit->SetFontColor(Black);
        comboEdit->SetHeight(28);
        height = 28;
    }
}

// The area is just the owner here. The edit gets its parent, margins and alignment in AddEditor,
// which the caller must still run.
TKelvaneEdit* TLayoutStrategyOneColumn::CreateStyledEdit(ui::Control* editorArea) {
    auto* edit = new TKelvaneEdit(editorArea);
    ui::Font font;
    font.size = 16;
    font.style = ui::FontBold;
    edit->SetFont(font);
    edit->SetFontColor(Black);
    edit->SetHeight(28);
    return edit;
}

// Nullable numbers get a text field, since an empty field can stand for null while a number box
// shows null as 0. A kind not listed gives null, which GenerateControls turns into a text in place
// of the editor.
ui::Control* TLayoutStrategyOneColumn::CreateEditorOfKind(TEditorKind kind,
                                                          const TAreaItemPropertyMappingAccessor* accessor,
                                                          ui::Control* editorArea, float& height) {
    switch (kind) {
    case TEditorKind::String:
    case TEditorKind::NullableString:
    case TEditorKind::NullableInteger:
    case TEditorKind::NullableDouble: return CreateTextEditor(accessor, editorArea, height, kind);
    case TEditorKind::Integer: return CreateNumberBox(accessor, editorArea, height, true);
    case TEditorKind::Double: return CreateNumberBox(accessor, editorArea, height, false);
    case TEditorKind::Boolean: return CreateCheckEditor(accessor, editorArea, height, false);
    case TEditorKind::NullableBoolean: return CreateCheckEditor(accessor, editorArea, height, true);
    case TEditorKind::Date: return CreateDateEditor(accessor, editorArea, height);
    case TEditorKind::List: return CreateListEditor(accessor, editorArea, height);
    case TEditorKind::OperatingSchedule: return CreateOperatingScheduleEditor(accessor, editorArea, height);
    case TEditorKind::ValueListString:
    case TEditorKind::ValueListInteger:
    case TEditorKind::ValueListDouble:
    case TEditorKind::ValueListNullableInteger:
    case TEditorKind::ValueListNullableDouble:
    case TEditorKind::ValueListNullableString: return CreateValueListEditor(accessor, editorArea, height, kind);
    }
    return nullptr;
}

ui::Control* TLayoutStrategyOneColumn::CreateTextEditor(const TAreaItemPropertyMappingAccessor* accessor,
                                                        ui::Control* editorArea, float& height, TEditorKind kind) {
    TKelvaneEdit* edit = CreateStyledEdit(editorArea);
    const bool isText = kind == TEditorKind::String || kind == TEditorKind::NullableString;
    if (isText) {
        edit->SetTextPrompt(QStringLiteral("Enter text"));
    } else if (kind == TEditorKind::NullableInteger) {
        edit->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
        ui::SetNumberFilter(*edit, QStringLiteral("-0123456789"));
        // Eleven characters hold the longest 32-bit value, -2147483648, sign included.
        edit->SetMaxLength(11);
    } else {
        edit->SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
        ui::SetNumberFilter(*edit, QStringLiteral("-0123456789."));
    }
    AddEditor(edit, accessor, editorArea, height, true);
    // Without an object the field is laid out and registered, but has no value and no handlers.
    if (!boInstance) return edit;
    if (isText) {
        edit->SetStyleLookup(QStringLiteral("editstyle"));
        edit->SetReadOnly(false);
        edit->SetEnabled(true);
        edit->SetMaxLength(MaxLengthOf(accessor));
    }
    // Set before the handlers are attached, so filling the field does not write to the property.
    edit->SetText(ValueText(kind, accessor->GetValue(boInstance)));
    if (!isText) {
        // The number is written while it is typed. A number written with a comma (or
        // with a point, in a whole-number field) is not: the property goes back to the
        // value it had when the field was entered, and leaving the field names the
        // refusal.
        auto entered = std::make_shared<std::optional<meta::TValue>>();
        // The object is captured by itself, so a later change of boInstance does not alter which
        // object the handlers read. The remembered value is shared between the enter and change
        // handlers, and is empty until the field is first entered.
        rtl::TObject* instance = boInstance;
        edit->OnEnter = [entered, accessor, instance](rtl::TObject*) { *entered = accessor->GetValue(instance); };
        edit->OnExit = [edit, accessor](rtl::TObject*) { ui::CheckNumberField(accessor->Name(), *edit); };
        edit->OnChangeTracking = [this, edit, kind, entered, accessor, instance](rtl::TObject*) {
            const QString text = edit->GetText();
            if (!ui::NumberTextError(accessor->Name(), text, ui::IsWholeNumberField(*edit)).isEmpty()) {
                // A field entered at 12 in which 3 is typed has already written 3; once the text
                // is refused, 12 goes back, not 3. The comparison skips the write when the
                // property already holds 12, so further refused keystrokes do not repeat it.
                if (entered->has_value() && !(accessor->GetValue(instance) == **entered))
                    WriteBack(edit, TEditorWrite::Of(**entered));
                return;
            }
            WriteBack(edit, kind == TEditorKind::NullableInteger ? editorconv::NullableInteger(text)
                                                                   : editorconv::NullableDouble(text));
        };
        edit->OnEnterPressed = [this](rtl::TObject* sender) { EditorEnterPressed(sender); };
        return edit;
    }
    // Text is written at each change exactly as it stands. Clearing the field writes an empty
    // string, for the nullable kind too, not a null.
    edit->OnChangeTracking = [this, edit, kind](rtl::TObject*) {
        const QString text = edit->GetText();
        switch (kind) {
        case TEditorKind::String: WriteBack(edit, TEditorWrite::Of(meta::TValue(text))); break;
        case TEditorKind::NullableString: WriteBack(edit, TEditorWrite::Of(meta::TValue(text))); break;
        case TEditorKind::NullableInteger: WriteBack(edit, editorconv::NullableInteger(text)); break;
        default: WriteBack(edit, editorconv::NullableDouble(text)); break;
        }
    };
    edit->OnEnterPressed = [this](rtl::TObject* sender) { EditorEnterPressed(sender); };
    return edit;
}

ui::Control* TLayoutStrategyOneColumn::CreateNumberBox(const TAreaItemPropertyMappingAccessor* accessor,
                                                       ui::Control* editorArea, float& height, bool isInteger) {
    auto* box = new TKelvaneNumberBox(editorArea);
    ui::Font font;
    font.size = 16;
    font.style = ui::FontBold;
    box->SetFont(font);
    box->SetFontColor(Black);
    box->SetHeight(28);
    AddEditor(box, accessor, editorArea, height, true);
    box->SetValueType(isInteger ? ui::NumValueType::Integer : ui::NumValueType::Float);
    if (!isInteger) {
        box->SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
        // Fifteen significant digits are about what a double can hold in decimal form.
        box->SetDecimalDigits(15);
    }
    box->SetStyleLookup(QStringLiteral("numberboxstyle"));
    // The wide limits are set before the value, so the stored number is measured against this
    // range.
    box->SetMin(-1e30);
    box->SetMax(1e30);
    if (!boInstance) return box;
    const meta::TValue value = accessor->GetValue(boInstance);
    // Null shows as 0. The change handler is not attached yet, so showing that 0 does not write
    // it.
    box->SetValue(value.IsEmptyOrNull() ? 0.0 : value.AsDouble());
    box->SetFieldName(accessor->Name());
    // As in the text fields: a number written with a comma puts the value the field
    // had when it was entered back, and the box names the refusal when it commits.
    auto entered = std::make_shared<std::optional<meta::TValue>>();
    rtl::TObject* instance = boInstance;
    box->OnEnter = [entered, accessor, instance](rtl::TObject*) { *entered = accessor->GetValue(instance); };
    box->OnChangeTracking = [this, box, isInteger, entered, accessor, instance](rtl::TObject*) {
        // While the text has a refused separator, the box's number is not used: the value from
        // entering the field is restored if an earlier keystroke had changed it, and the handler
        // stops there.
        if (!box->SeparatorError().isEmpty()) {
            if (entered->has_value() && !(accessor->GetValue(instance) == **entered))
                WriteBack(box, TEditorWrite::Of(**entered));
            return;
        }
        WriteBack(box, isInteger ? editorconv::IntegerBox(box->GetText(), box->Value())
                                 : editorconv::DoubleBox(box->GetText(), box->Value()));
    };
    box->OnEnterPressed = [this](rtl::TObject* sender) { EditorEnterPressed(sender); };
    return box;
}

ui::Control* TLayoutStrategyOneColumn::CreateCheckEditor(const TAreaItemPropertyMappingAccessor* accessor,
                                                         ui::Control* editorArea, float& height, bool nullable) {
    auto* check = new ui::CheckBox(editorArea);
    // Sized before AddEditor, which reports the height of 30 and, without full width, leaves the
    // width of 80 alone.
    check->SetSize(80, 30);
    AddEditor(check, accessor, editorArea, height, false);
    check->SetMargins(ui::Bounds(5, 10, 20, 10));
    const meta::TValue value = accessor->GetValue(boInstance);
    // A nullable property shows null as unchecked. Once the box has been toggled it writes true or
    // false, so the null cannot be brought back through the box.
    check->SetIsChecked(nullable ? (!value.IsEmptyOrNull() && value.AsBoolean()) : value.AsBoolean());
    check->SetEnabled(false);
    check->SetEnabled(true);
    check->OnChange = [this, check](rtl::TObject*) {
        WriteBack(check, TEditorWrite::Of(meta::TValue(check->IsChecked())));
    };
    return check;
}

ui::Control* TLayoutStrategyOneColumn::CreateDateEditor(const TAreaItemPropertyMappingAccessor* accessor,
                                                        ui::Control* editorArea, float& height) {
    auto* date = new ui::DateEdit(editorArea);
    date->SetHeight(28);
    AddEditor(date, accessor, editorArea, height, true);
    const meta::TValue value = accessor->GetValue(boInstance);
    // Null is shown as date value 0, which is 30 December 1899 in this date format. The handler
    // comes later, so that date is not stored by being shown.
    date->SetDateTime(value.IsEmptyOrNull() ? 0.0 : value.AsDateTime());
    date->SetEnabled(false);
    date->SetEnabled(true);
    date->OnChange = [this, date](rtl::TObject*) {
        TBOEditorAdpaterItem* item = boEditorAdapter->FindByEditor(date);
        meta::TValue stored;
        // The stored date is read afresh at each change, because what is to be written depends on
        // it as well as on the date shown. If it cannot be read, just the group status is
        // refreshed.
        if (!boEditorAdapter->GetBOProperty(item, stored)) return UpdateGroupStatus();
        const std::optional<rtl::TDateTime> write =
            editorconv::DateToWrite(stored.IsEmptyOrNull() ? 0.0 : stored.AsDateTime(), date->DateTime());
        // No result from DateToWrite means that there is no new date to store, and this is passed
        // on as None.
        WriteBack(date, write ? TEditorWrite::Of(meta::TValue::FromDateTime(*write)) : TEditorWrite::None());
    };
    return date;
}

ui::Control* TLayoutStrategyOneColumn::CreateListEditor(const TAreaItemPropertyMappingAccessor* accessor,
                                                        ui::Control* editorArea, float& height) {
    auto* combo = new ui::ComboBox(editorArea);
    combo->SetDropDownKind(ui::DropDownKind::Custom);
    AddEditor(combo, accessor, editorArea, height, true);
    if (!boInstance) return combo;
    // The list starts with no entries and no selection; the property's present value is not shown
    // here.
    combo->SetItemIndex(-1);
    combo->OnChange = [this, combo](rtl::TObject*) {
        // An index below 0 means that no entry is chosen, so None is passed on instead of an empty
        // text that could overwrite the property.
        WriteBack(combo, combo->ItemIndex() < 0 ? TEditorWrite::None()
                                                : TEditorWrite::Of(meta::TValue(combo->SelectedText())));
    };
    return combo;
}

// manualEntry is a result, filled by the accessor: it tells whether values outside the list may be
// typed.
QStringList TLayoutStrategyOneColumn::SortedValueList(const TAreaItemPropertyMappingAccessor* accessor,
                                                      TEditorKind kind, bool& manualEntry) const {
    QStringList list = accessor->GetValueListStrings(CurrentProgram(), manualEntry);
    if (!IsNumericKind(kind)) {
        // Case is ignored, and the stable sort leaves entries that differ only in case in the
        // order the accessor gave them.
        std::stable_sort(list.begin(), list.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return list;
    }
    // Sorted by value, because as text "10" would come before "9". The original spelling travels
    // with each number, so the sorted entries can still be matched by their text.
    std::vector<std::pair<double, QString>> numbers;
    for (const QString& entry : list) {
        double v = 0;
        // One unreadable entry costs just itself: it is logged and skipped, and the rest of the
        // list stays usable.
        if (!rtl::TryStrToFloat(entry, v)) {
            LogMessage(ltExcept, QStringLiteral("Value list %1 of property %2: \"%3\" is not a number and is left out")
                                     .arg(accessor->ValueListClassIdentifier(), accessor->Name(), entry));
            continue;
        }
        numbers.emplace_back(v, entry);
    }
    std::stable_sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    for (const auto& n : numbers) sorted << n.second;
    return sorted;
}

ui::Control* TLayoutStrategyOneColumn::CreateValueListEditor(const TAreaItemPropertyMappingAccessor* accessor,
                                                             ui::Control* editorArea, float& height,
                                                             TEditorKind kind) {
    // With no object there is no value to look up, and the null makes GenerateControls show its
    // text instead.
    if (!boInstance) return nullptr;
    const QString current = ValueText(kind, accessor->GetValue(boInstance));
    bool manualEntry = false;
    const QStringList list = SortedValueList(accessor, kind, manualEntry);

    // Turns a chosen or typed text into the write for this kind. It holds the kind by value
    // because the change handlers keep it long after this method has returned.
    auto handlerValue = [kind](const QString& text) {
        switch (kind) {
        case TEditorKind::ValueListInteger: return editorconv::ValueListInteger(text);
        case TEditorKind::ValueListDouble: return editorconv::ValueListDouble(text);
        case TEditorKind::ValueListNullableInteger: return editorconv::ValueListNullableInteger(text);
        case TEditorKind::ValueListNullableDouble: return editorconv::ValueListNullableDouble(text);
        default: return TEditorWrite::Of(meta::TValue(text));
        }
    };

    // A closed list: the user can pick but not type.
    if (!manualEntry) {
        auto* combo = new ui::ComboBox(editorArea);
        combo->SetDropDownKind(ui::DropDownKind::Custom);
        AddEditor(combo, accessor, editorArea, height, true);
        combo->Items().Assign(list);
        // A value that is not in the list gives -1, so nothing appears selected. The property
        // keeps its value until an entry is chosen, since the handler is attached further down.
        combo->SetItemIndex(list.indexOf(current));
        combo->SetEnabled(true);
        combo->SetHitTest(true);
        combo->OnChange = [this, combo, handlerValue](rtl::TObject*) {
            WriteBack(combo, combo->ItemIndex() < 0 ? TEditorWrite::None() : handlerValue(combo->SelectedText()));
        };
        return combo;
    }
    // Free entry with nothing to choose from: a plain editor for the same value type takes over,
    // with its own handlers. UpdateEditorOfKind allows for this by falling through to the plain
    // controls.
    if (list.isEmpty()) {
        switch (kind) {
        case TEditorKind::ValueListString: return CreateTextEditor(accessor, editorArea, height, TEditorKind::String);
        case TEditorKind::ValueListInteger: return CreateNumberBox(accessor, editorArea, height, true);
        case TEditorKind::ValueListDouble: return CreateNumberBox(accessor, editorArea, height, false);
        case TEditorKind::ValueListNullableInteger:
            return CreateTextEditor(accessor, editorArea, height, TEditorKind::NullableInteger);
        case TEditorKind::ValueListNullableDouble:
            return CreateTextEditor(accessor, editorArea, height, TEditorKind::NullableDouble);
        default: return CreateTextEditor(accessor, editorArea, height, TEditorKind::NullableString);
        }
    }
    auto* comboEdit = new ui::ComboEdit(editorArea);
    comboEdit->SetDropDownKind(ui::DropDownKind::Custom);
    AddEditor(comboEdit, accessor, editorArea, height, true);
    comboEdit->Items().Assign(list);
    comboEdit->SetItemIndex(list.indexOf(current));
    // Set after the index, so a value outside the list is still shown: with entries 10 and 20 and
    // a stored 15, the index is -1 and the text is 15.
    comboEdit->SetText(current);
    comboEdit->SetEnabled(true);
    switch (kind) {
    case TEditorKind::ValueListInteger:
    case TEditorKind::ValueListNullableInteger:
        comboEdit->SetFilterChar(QStringLiteral("0123456789-+"));
        comboEdit->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
        break;
    case TEditorKind::ValueListDouble:
    case TEditorKind::ValueListNullableDouble: {
        // Both point and comma can be typed, and the system's decimal separator is added if it is
        // neither of them. Whether the text is a number is left to the conversion in handlerValue.
        QString filter = QStringLiteral("0123456789.,-+");
        const QChar separator = rtl::FormatSettings().DecimalSeparator;
        if (!filter.contains(separator)) filter += separator;
        comboEdit->SetFilterChar(filter);
        comboEdit->SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
        break;
    }
    // Text kinds are limited by the column's declared size; the number kinds above are limited by
    // their characters.
    default: comboEdit->SetMaxLength(MaxLengthOf(accessor)); break;
    }
    // Taps reach every editable list here: no native control stands in for this one.
    comboEdit->SetHitTest(true);
    // Attached last, so that filling the list and setting the text above do not write to the
    // property.
    comboEdit->OnChange = [this, comboEdit, handlerValue](rtl::TObject*) {
        WriteBack(comboEdit, handlerValue(comboEdit->GetText()));
    };
    return comboEdit;
}

// Leaves the list empty when the object is not an area item or belongs to no file.
void TLayoutStrategyOneColumn::FillScheduleComboBox(ui::ComboBox& comboBox, const rtl::Nullable<double>& hours) const {
    auto* item = dynamic_cast<TIBF_AreaItem*>(boInstance);
    const TIBF_File* file = item && item->Area() ? item->Area()->_File() : nullptr;
    if (!file) return;
    const TOperatingScheduleList schedules = TOperatingScheduleUXHelper::SchedulesOf(file);
    comboBox.BeginUpdate();
    // Manual entry comes first, at index 0, which is also the fallback selection below.
    comboBox.Items().Add(TOperatingScheduleUXHelper::ManualEntry);
    for (const TIBF_OperatingSchedule* s : schedules) comboBox.Items().Add(s->Name());
    const TIBF_OperatingSchedule* found =
        hours.HasValue() ? TOperatingScheduleUXHelper::FindByHours(schedules, hours.Value()) : nullptr;
    // With schedules A and B the list holds manual entry, A, B; hours that match B select index 2.
    // Null hours, or hours that match no schedule, select 0.
    const int index = found ? comboBox.Items().IndexOf(found->Name()) : -1;
    comboBox.SetItemIndex(index >= 0 ? index : 0);
    comboBox.EndUpdate();
}

ui::Control* TLayoutStrategyOneColumn::CreateOperatingScheduleEditor(const TAreaItemPropertyMappingAccessor* accessor,
                                                                     ui::Control* editorArea, float& height) {
    auto* editor = new TOperatingScheduleEditor(editorArea);
    ui::Font font;
    font.size = 16;
    font.style = ui::FontBold;
    editor->numberEdit->SetFont(font);
    editor->numberEdit->SetFontColor(Black);
    editor->numberEdit->SetHeight(28);
    editor->comboBox->SetHeight(28);
    // The number field and the list are 28 high each with 10 between them, 66 in all. This is set
    // before AddEditor, which reports it as the height for the line.
    editor->SetHeight(28 + 10 + 28);
    AddEditor(editor, accessor, editorArea, height, true);
    if (!boInstance) return editor;
    const meta::TValue value = accessor->GetValue(boInstance);
    const rtl::Nullable<double> hours =
        value.IsEmptyOrNull() ? rtl::Nullable<double>() : rtl::Nullable<double>(value.AsDouble());
    editor->numberEdit->SetText(hours.HasValue() ? editorconv::FloatText(hours.Value()) : QString());
    // The list is filled before its change handler exists, so the first selection does not count
    // as a choice.
    FillScheduleComboBox(*editor->comboBox, hours);
    // Hours written with a comma are not taken (the property goes back to the value it
    // had when the field was entered); leaving the field names the refusal.
    auto entered = std::make_shared<std::optional<meta::TValue>>();
    rtl::TObject* instance = boInstance;
    editor->numberEdit->OnEnter = [entered, accessor, instance](rtl::TObject*) { *entered = accessor->GetValue(instance); };
    editor->numberEdit->OnExit = [editor, accessor](rtl::TObject*) { ui::CheckNumberField(accessor->Name(), *editor->numberEdit); };
    editor->numberEdit->OnChangeTracking = [this, editor, entered, accessor, instance](rtl::TObject*) {
        if (!ui::NumberTextError(accessor->Name(), editor->numberEdit->GetText()).isEmpty()) {
            // Same rule as in the text fields: a refused text restores the value from entering the
            // field, once, and does not touch a property that already holds it.
            if (entered->has_value() && !(accessor->GetValue(instance) == **entered))
                WriteBackSchedule(editor, TEditorWrite::Of(**entered), false, QString());
            return;
        }
        const rtl::Nullable<double> typed = editorconv::ScheduleHours(editor->numberEdit->GetText());
        QString name;
        if (auto* item = dynamic_cast<TIBF_AreaItem*>(boInstance); item && item->Area() && item->Area()->_File()) {
            // The schedules are read again at each change, so schedules added or altered since the
            // editor was built are taken into account. The name stays empty when no schedule has
            // the typed hours.
            const TOperatingScheduleList schedules = TOperatingScheduleUXHelper::SchedulesOf(item->Area()->_File());
            if (const TIBF_OperatingSchedule* s =
                    typed.HasValue() ? TOperatingScheduleUXHelper::FindByHours(schedules, typed.Value()) : nullptr)
                name = s->Name();
        }
        // Text that yields no hours, such as an emptied field, is written as null, not as 0.
        WriteBackSchedule(editor, typed.HasValue() ? TEditorWrite::Of(meta::TValue(typed.Value())) : TEditorWrite::Null(),
                          true, name);
    };
    editor->numberEdit->OnEnterPressed = [this](rtl::TObject* sender) { EditorEnterPressed(sender); };
    editor->comboBox->OnChange = [this, editor](rtl::TObject*) {
        const QString name = editor->comboBox->SelectedText();
        auto* item = dynamic_cast<TIBF_AreaItem*>(boInstance);
        const TIBF_File* file = item && item->Area() ? item->Area()->_File() : nullptr;
        // The name is looked up among the file's current schedules. The manual entry is not one of
        // the schedules added from the file, so choosing it normally leads to the branch without
        // hours.
        const TIBF_OperatingSchedule* s =
            file ? TOperatingScheduleUXHelper::FindByName(TOperatingScheduleUXHelper::SchedulesOf(file), name) : nullptr;
        if (s && s->HoursPerYear().HasValue()) {
            const double h = s->HoursPerYear().Value();
            // Without the silence the number field would report this as typing, and the same hours
            // would be written a second time through its own handler.
            SetTextSilently(*editor->numberEdit, editorconv::FloatText(h), editor->numberEdit->OnChangeTracking);
            WriteBackSchedule(editor, TEditorWrite::Of(meta::TValue(h)), false, QString());
        } else {
            // Manual entry, or a schedule without hours, offers no value and leaves the number
            // field's text as it is, ready to be edited.
            WriteBackSchedule(editor, TEditorWrite::None(), false, QString());
        }
    };
    return editor;
}

void TLayoutStrategyOneColumn::UpdateEditorOfKind(TEditorKind kind, TBOEditorAdpaterItem* item) {
    meta::TValue value;
    // When the property cannot be read, the editor keeps what it shows.
    if (!boEditorAdapter->GetBOProperty(item, value)) return;
    ui::Control* editor = item->editor;
    const QString text = ValueText(kind, value);
    switch (kind) {
    case TEditorKind::Boolean:
    case TEditorKind::NullableBoolean:
        if (auto* check = dynamic_cast<ui::CheckBox*>(editor))
            check->SetIsChecked(!value.IsEmptyOrNull() && value.AsBoolean());
        return;
    case TEditorKind::Date:
        if (auto* date = dynamic_cast<ui::DateEdit*>(editor))
            date->SetDateTime(value.IsEmptyOrNull() ? 0.0 : value.AsDateTime());
        return;
    case TEditorKind::Integer:
    case TEditorKind::Double:
        // Null shows as 0, as at creation. A property that is shown by a label instead of a box
        // gets the formatted text.
        if (auto* box = dynamic_cast<TKelvaneNumberBox*>(editor)) box->SetValue(value.IsEmptyOrNull() ? 0.0 : value.AsDouble());
        else if (auto* label = dynamic_cast<ui::Text*>(editor)) label->SetText(text);
        return;
    // This kind fetches its entries again at each update, while the other value-list kinds below
    // search the entries set at creation.
    case TEditorKind::ValueListNullableString: {
        bool manualEntry = false;
        const QStringList list = SortedValueList(item->boProperty, kind, manualEntry);
        if (auto* combo = dynamic_cast<ui::ComboBox*>(editor)) {
            // The handler is taken off while the entries are replaced, because both the new list
            // and the new index can change the selection, which would otherwise be written back to
            // the property.
            ui::TNotifyEvent handler = std::move(combo->OnChange);
            combo->OnChange = nullptr;
            combo->Items().Assign(list);
            combo->SetItemIndex(list.indexOf(text));
            combo->OnChange = std::move(handler);
        } else if (auto* comboEdit = dynamic_cast<ui::ComboEdit*>(editor)) {
            ui::TNotifyEvent handler = std::move(comboEdit->OnChange);
            comboEdit->OnChange = nullptr;
            comboEdit->Items().Assign(list);
            // The text is set after the entries, so a value that is not in the new list remains
            // visible.
            comboEdit->SetText(text);
            comboEdit->OnChange = std::move(handler);
        } else if (auto* edit = dynamic_cast<ui::Edit*>(editor)) {
            edit->SetText(text);
        }
        return;
    }
    case TEditorKind::ValueListString:
    case TEditorKind::ValueListInteger:
    case TEditorKind::ValueListDouble:
    case TEditorKind::ValueListNullableInteger:
    case TEditorKind::ValueListNullableDouble:
        if (auto* combo = dynamic_cast<ui::ComboBox*>(editor)) {
            // Null is not searched for: its text is empty and could match an empty entry, so the
            // selection is cleared directly.
            combo->SetItemIndex(value.IsEmptyOrNull() ? -1 : combo->Items().ToStringList().indexOf(text));
            return;
        }
        if (auto* comboEdit = dynamic_cast<ui::ComboEdit*>(editor)) {
            comboEdit->SetItemIndex(value.IsEmptyOrNull() ? -1 : comboEdit->Items().ToStringList().indexOf(text));
            // As at creation, the text follows the index, so a typed value that is not in the list
            // is still shown.
            comboEdit->SetText(text);
            return;
        }
        break;  // a plain editor stood in for an empty list
    default: break;
    }
    // Reached by the text and nullable-number kinds and by plain editors that stand in for an
    // empty value list. The number box is tried first so that it receives a number, with 0 for
    // null, while a text field gets the formatted text, which is empty for null.
    if (auto* box = dynamic_cast<TKelvaneNumberBox*>(editor)) box->SetValue(value.IsEmptyOrNull() ? 0.0 : value.AsDouble());
    else if (auto* edit = dynamic_cast<ui::Edit*>(editor)) edit->SetText(text);
    else if (auto* label = dynamic_cast<ui::Text*>(editor)) label->SetText(text);
}
