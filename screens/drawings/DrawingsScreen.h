#pragma once
// The drawings screen (Drawings): the named sketches of the current project file, one
// tile each in a row of tiles under the header with a tile that adds a drawing, the
// drawing itself on the vector paint box with its tool bar, and the area dialog that
// ties a point of the drawing to an area of the file, by an existing area's compare
// id or by a new name.
//
// The drawings are read from the file's FileDrawings when the screen is entered and
// written back when it is left, on every way out; leaving also creates the areas
// that links name but the file does not hold yet and points the links at them. A
// stored text that is no drawing document is never written over: the screen says the
// drawings cannot be read, shows no tile, title, tool or paint box (nothing can be
// drawn), and leaving writes nothing. In the view mode a tap on an area marker
// opens the item list on that area. Areas removed from the file (kept in it with a
// deleted history) count as absent: the dialog does not offer them, a name does not
// find them and a link's compare id does not match them, so a link to one gets a new
// area of its name when the screen is left.
//
// The tool palette: view, area, pen, circle, rectangle and move-area tools, each
// drawing tool remembering its own thickness and colours; a second tap on the active
// drawing tool opens the option callout (smoothing, thickness and stroke colour for the
// pen; thickness, stroke and fill colour for the shapes); Undo and Delete.
//
// Main thread only. Whoever presents the screen makes the file current first.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "controls/common/VectorPaintBox.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Shapes.h"

#include <QString>
#include <array>
#include <memory>

class TDrawingDTOs;
class TDrawings;
class TIBF_Area;
class TKelvaneButton;
class TKOApplication;
class TNavigationHeader;
namespace ui {
class CalloutPanel;
class Edit;
class FlowLayout;
class ListBox;
class ListBoxItem;
class Timer;
class VertScrollBox;
}  // namespace ui

// A circle in the rectangle's fill and stroke: the round buttons of the palette, their
// samples and the circle tool's button.
class TCircleShape : public ui::Rectangle {
public:
    explicit TCircleShape(ui::Component* owner = nullptr) : ui::Rectangle(owner) {}
    QString ClassName() const override { return QStringLiteral("TCircle"); }

protected:
    void Paint(ui::Canvas& canvas) override;
};

// An option button of the callout: a circle whose ring (its stroke) shows only when
// the option is the current one. Tag holds an integer value (a thickness, a colour),
// TagFloat the smoothing value.
class TOptionButton : public TCircleShape {
public:
    explicit TOptionButton(ui::Component* owner = nullptr) : TCircleShape(owner) {}
    float TagFloat = 0;
    // The sample in the middle (takes no taps).
    ui::Control* sample = nullptr;
};

// A drawing tile: a 90 by 90 panel with its selection rectangle, a glyph and the
// caption; TagString is the drawing's id, or "+" on the tile that adds a drawing.
class TDrawingTile : public ui::Layout {
public:
    explicit TDrawingTile(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TPanel"); }
    QString TagString;
    ui::Rectangle* rect = nullptr;
    ui::Text* glyph = nullptr;
    ui::Text* caption = nullptr;
};

class TControllerDrawings : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kNavigateToArea = "Navigating to Area. Please wait.";
    static constexpr const char* kNewDrawing = "New Drawing";
    static constexpr const char* kAddTileTag = "+";
    static constexpr const char* kDrawingsUnreadable =
        "The drawings of this project cannot be read on this device. They are left as they are, and nothing can be "
        "drawn here; the program's operator can correct them on the server.";
    static constexpr const char* kDeleteQuestion = "Do you want to delete the drawing?";
    static constexpr const char* kNotUnique =
        "The Area Name is not unique.\r\nThe Area name must be unqiue. Please try again and enter a different name.";
    static constexpr int kDeferMs = 10;
    static constexpr float kTileSize = 90;
    static constexpr ui::TAlphaColor kSelectedTileFill = 0xFFFFA500;
    static constexpr ui::TAlphaColor kSelectedTileStroke = 0xFF6495ED;
    static constexpr ui::TAlphaColor kTileColor = 0xFFC0C0C0;

    // The pen settings one tool remembers.
    struct TToolSettings {
        float thickness = 2;
        ui::TAlphaColor stroke = 0xFF000000;
        ui::TAlphaColor fill = 0xFFFFFFFF;
        bool noFill = false;
    };

    TControllerDrawings(TKOApplication& application, TDrawings& view);
    ~TControllerDrawings() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void BeforeLeaveView() override;
    // The areas the links name, the file's drawings, then the save.
    bool StoreLeave(bool quitting) override;
    bool CanLeaveView() override { return true; }

    // --- drawings
    void RebuildDrawingTiles();
    // The tile strip as tall as its rows of tiles at its present width.
    void FitDrawingTiles();
    TDrawingTile* AddDrawingTile(const QString& tag, const QString& caption);
    void SelectDrawing(const QString& drawingID);
    void CreateAreasForLinks();
    void ShowAreaDialog();
    void HideAreaDialog();
    void FillAreaList(const QString& filter);
    TIBF_Area* FindAreaByName(const QString& name) const;

    // --- the palette
    void ResetToolButtons();
    void UpdateToolButtons();
    void ApplyToolSettings();
    void SetUndoEnabled(bool enabled);
    void BuildColorTable();
    void BuildThicknessButtons();
    void BuildForegroundColorButtons();
    void BuildBackgroundColorButtons();
    void BuildSmoothingButtons();

    // What the screen holds (tests read it).
    const TDrawingDTOs& AllDrawings() const { return *allDrawings; }
    const QString& CurrentDrawingID() const { return currentDrawingID; }
    const TToolSettings& Settings(TFunctionDraw tool) const { return settings[size_t(tool)]; }

    std::array<ui::TAlphaColor, 9> colors{};
    std::array<TToolSettings, 7> settings{};
    ui::PointF lastItemClick;
    std::array<TOptionButton*, 9> thicknessBtns{};
    std::array<TOptionButton*, 9> foregroundColorBtns{};
    std::array<TOptionButton*, 9> backgroundColorBtns{};
    std::array<TOptionButton*, 3> SmoothnessBtns{};

private:
    // Handlers of the palette.
    void DrawingToolTapped(TFunctionDraw tool);
    void ModeToolTapped(TFunctionDraw tool);
    void OptionTapped(TOptionButton* button);
    void Undo();
    // Handlers of the screen.
    void TileTapped(TDrawingTile* tile);
    void DeferTimerTick();
    void DeleteDrawing();
    void AddAreaLinkClick(float x, float y);
    void AreaListItemClick(ui::ListBoxItem* item);
    void AreaDone();
    void FilterExit();
    void AreaLinkClick(const TAreaLinkEntry& link);
    // A new drawing (new id, "New Drawing") appended to allDrawings; its id.
    QString AppendNewDrawing();
    TOptionButton* AddOptionButton(ui::Control* parent, int tag, float tagFloat);
    TIBF_Area* FindLinkedArea(const QString& compareID) const;

    TKOApplication& application;
    TDrawings& view;
    QString currentDrawingID;
    std::unique_ptr<TDrawingDTOs> allDrawings;
    std::unique_ptr<ui::Timer> deferTimer;
    QString drawingTagString;
    // FileDrawings as it was when the screen was entered, and whether it read as a
    // drawing document: a text that did not is shown as unreadable and never written.
    QString storedDrawings;
    bool storedDrawingsReadable = true;
};

class TDrawings : public TScreenFrame {
public:
    TDrawings(ui::Component* owner, TKOApplication& application);
    ~TDrawings() override;
    QString ClassName() const override { return QStringLiteral("TDrawings"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerDrawings& DrawingsController() { return *controller; }

    TNavigationHeader* NavigationHeader1 = nullptr;
    ui::VertScrollBox* VertScrollBox1 = nullptr;
    ui::FlowLayout* fldrawings = nullptr;
    // Says that the stored drawings cannot be read (shown in place of the tiles and
    // the drawing area).
    ui::Text* lblUnreadable = nullptr;
    ui::Rectangle* Rectangle1 = nullptr;
    ui::Layout* layTitle = nullptr;
    ui::Text* lblTitle = nullptr;
    ui::Edit* edtTitle = nullptr;
    ui::Layout* Layout6 = nullptr;
    ui::Rectangle* imgSelect = nullptr;
    ui::Rectangle* pLinkArea = nullptr;
    ui::Rectangle* pPen = nullptr;
    ui::Text* pPendraw = nullptr;
    ui::Layout* Layout2 = nullptr;
    TCircleShape* pCircle = nullptr;
    ui::Layout* Layout12 = nullptr;
    ui::Rectangle* pRect = nullptr;
    ui::Rectangle* pMove = nullptr;
    ui::Rectangle* pUndo = nullptr;
    ui::Rectangle* pDeleteDrawing = nullptr;
    TVectorPaintBox* fDrawBox = nullptr;
    ui::CalloutPanel* cpPen = nullptr;
    ui::FlowLayout* laySmoothing = nullptr;
    ui::FlowLayout* layThickness = nullptr;
    ui::FlowLayout* layColor = nullptr;
    ui::FlowLayout* LayFill = nullptr;
    ui::Rectangle* rectDialogBackground = nullptr;
    ui::Rectangle* rectItemSelection = nullptr;
    ui::Text* Text2 = nullptr;
    TKelvaneButton* btnOkArea = nullptr;
    TKelvaneButton* btnCancelArea = nullptr;
    ui::Edit* edtFilter = nullptr;
    ui::ListBox* lbItems = nullptr;

private:
    std::unique_ptr<TControllerDrawings> controller;
};

TScreenFactory DrawingsScreen(TKOApplication& application);
