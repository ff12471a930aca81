#pragma once
// The layout strategy of a generated detail screen: creates the group controls, one
// line per mapped property with its caption and the editor its kind asks for (see
// EditorKinds.h), refreshes the editors from the object, and handles the editors'
// events: every change is written into the object at once (EditorConversions.h), and
// one tick of a 10 ms timer after a burst of changes runs the heavier work for the
// whole screen once: validation marks, the property-change scripts of the last
// changed property with the refresh of what they changed, and the scripts' dynamic
// visibility and colours of lines, groups and the notes rectangle.

#include "engine/expression/ScriptHost.h"
#include "platform/meta/Value.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewRules.h"
#include "screens/items/EditorConversions.h"
#include "screens/items/EditorKinds.h"

#include <QString>
#include <functional>
#include <memory>

class TAreaItemPropertyMappingAccessor;
class TBOBaseObject;
class TransformationV1;
class TNodeHolder;
class TKelvaneEdit;
namespace ui {
class CheckBox;
class ComboBox;
class ComboEdit;
class Control;
class Layout;
class Rectangle;
class Timer;
}  // namespace ui

// The content pane of an expander group, or the group itself when it has none.
ui::Control* ContentOrSelf(ui::Control* group);

class TLayoutStrategyBase : public rtl::TObject {
public:
    TLayoutStrategyBase();
    ~TLayoutStrategyBase() override;

    // The editor of the property's kind in `editorArea` (null when its creator makes
    // none); `height` the room it needs. Raises EDetailViewError for a data type
    // without editor.
    ui::Control* CreateEditor(const TAreaItemPropertyMappingAccessor* accessor, TBOBaseObject* bo,
                              ui::Control* editorArea, float& height);
    // Shows the property's current value in the item's editor.
    void UpdateEditor(TBOEditorAdpaterItem* item);

    virtual ui::Control* CreateEditorOfKind(TEditorKind kind, const TAreaItemPropertyMappingAccessor* accessor,
                                            ui::Control* editorArea, float& height) = 0;
    virtual void UpdateEditorOfKind(TEditorKind kind, TBOEditorAdpaterItem* item) = 0;
    virtual ui::Control* GenerateDisplayGroup(const QString& groupName, const QString& groupImageName,
                                              ui::Control* parent) = 0;
    virtual void GenerateLayoutLine(ui::Control* parent, ui::Layout*& line, ui::Layout*& captionArea,
                                    ui::Layout*& editorArea) = 0;
    virtual void GenerateControls(TNodeHolder& group, TBOBaseObject* bo, ui::Control* groupControl) = 0;
    virtual void AdjustGroupSize(ui::Control* groupControl) = 0;
    virtual void ReorderGroupContent(ui::Control* groupControl) = 0;
    virtual void UpdateGroupStatus() = 0;
    virtual void ExpressionEngineInit() = 0;
    // The form was taken down: nothing of it may run later on the object it showed.
    virtual void ForgetObject() { boInstance = nullptr; }

    std::unique_ptr<TDetailViewBOEditorAdapter> boEditorAdapter;
    std::function<void(rtl::TObject* sender)> OnBOChanged;
    bool isEvaluateExpressions = false;
    TBOBaseObject* boInstance = nullptr;
    bool isForRecommendedItem = false;
    TBOBaseObject* existingItem = nullptr;
    const TransformationV1* transformation = nullptr;
    QString measureID;
    ui::Rectangle* notesRect = nullptr;
};

class TLayoutStrategyOneColumn : public TLayoutStrategyBase {
public:
    TLayoutStrategyOneColumn();
    ~TLayoutStrategyOneColumn() override;

    ui::Control* CreateEditorOfKind(TEditorKind kind, const TAreaItemPropertyMappingAccessor* accessor,
                                    ui::Control* editorArea, float& height) override;
    void UpdateEditorOfKind(TEditorKind kind, TBOEditorAdpaterItem* item) override;
    ui::Control* GenerateDisplayGroup(const QString& groupName, const QString& groupImageName,
                                      ui::Control* parent) override;
    void GenerateLayoutLine(ui::Control* parent, ui::Layout*& line, ui::Layout*& captionArea,
                            ui::Layout*& editorArea) override;
    void GenerateControls(TNodeHolder& group, TBOBaseObject* bo, ui::Control* groupControl) override;
    void AdjustGroupSize(ui::Control* groupControl) override;
    void ReorderGroupContent(ui::Control* groupControl) override;
    // Arms the 10 ms tick (unless disabled); calls within one period run it once.
    void UpdateGroupStatus() override;
    void ExpressionEngineInit() override;
    // Also drops a pending tick and the last change, so that neither the scripts of the
    // object that went nor its last property reach the next form.
    void ForgetObject() override;

    // The tick's work (the timer's handler).
    void HandleEditorChange();
    // The validation message of a marked line's frame.
    void DoClickValidator(const TAreaItemPropertyMappingAccessor* accessor);
    // Return in a text or number field: the focus moves to the next one.
    void EditorEnterPressed(rtl::TObject* sender);
    void RememberChange(TBOEditorAdpaterItem* item, const meta::TValue& value);

    // The program's validators and scripts (replaceable, for tests).
    IDetailViewRules& Rules() { return *rules; }
    void SetRules(std::unique_ptr<IDetailViewRules> replacement) { rules = std::move(replacement); }

    ui::Timer* deferredUpdateGroupStatusTimer = nullptr;
    ui::Timer* deferredClickTimer = nullptr;
    ui::Timer* numberEditorDelayTimer = nullptr;
    QString lastChangedPropertyName;
    meta::TValue lastChangedPropertyValue;
    bool disableDeferredUpdateGroupStatusTimer = false;
    ui::Control* currentGroup = nullptr;

private:
    // Placement and registration shared by every editor.
    void AddEditor(ui::Control* editor, const TAreaItemPropertyMappingAccessor* accessor, ui::Control* editorArea,
                   float& height, bool fullWidth);
    TKelvaneEdit* CreateStyledEdit(ui::Control* editorArea);
    ui::Control* CreateTextEditor(const TAreaItemPropertyMappingAccessor* accessor, ui::Control* editorArea,
                                  float& height, TEditorKind kind);
    ui::Control* CreateNumberBox(const TAreaItemPropertyMappingAccessor* accessor, ui::Control* editorArea,
                                 float& height, bool isInteger);
    ui::Control* CreateCheckEditor(const TAreaItemPropertyMappingAccessor* accessor, ui::Control* editorArea,
                                   float& height, bool nullable);
    ui::Control* CreateDateEditor(const TAreaItemPropertyMappingAccessor* accessor, ui::Control* editorArea,
                                  float& height);
    ui::Control* CreateListEditor(const TAreaItemPropertyMappingAccessor* accessor, ui::Control* editorArea,
                                  float& height);
    ui::Control* CreateValueListEditor(const TAreaItemPropertyMappingAccessor* accessor, ui::Control* editorArea,
                                       float& height, TEditorKind kind);
    ui::Control* CreateOperatingScheduleEditor(const TAreaItemPropertyMappingAccessor* accessor,
                                               ui::Control* editorArea, float& height);
    // The value list's entries, sorted for the kind (numeric kinds by value; entries
    // that are no number are logged and left out).
    QStringList SortedValueList(const TAreaItemPropertyMappingAccessor* accessor, TEditorKind kind,
                                bool& manualEntry) const;
    void FillScheduleComboBox(ui::ComboBox& comboBox, const rtl::Nullable<double>& hours) const;

    // Write-back: the item of `editor`, the value (or nothing, or a message), then the
    // change is announced and the tick armed.
    void WriteBack(ui::Control* editor, const TEditorWrite& write);
    void WriteBackSchedule(ui::Control* scheduleEditor, const TEditorWrite& write, bool select,
                           const QString& selectName);
    // Marks the line of the item invalid (frame shown) or valid.
    void SetValidationMark(const TBOEditorAdpaterItem* item, bool isValid);

    std::unique_ptr<IDetailViewRules> rules;
};
