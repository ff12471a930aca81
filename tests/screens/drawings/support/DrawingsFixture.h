#pragma once
// The drawings screen on the main form (the shared screen fixture) over the case
// screens and the item list: a signed-in user, a file made with the stored-file
// builder (its drawings text set as a test gives it), the screen presented from the
// project list with the file current and left through its back button. Strokes and
// taps reach the window as Qt's mouse or touch events, at points of the paint box.

#include "tests/support/ScreenFixture.h"
#include "tests/support/StoredFileBuilder.h"

#include <QPointF>
#include <QPointingDevice>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TControllerDrawings;
class TDrawings;
class TDrawingTile;
class TIBF_Area;
class TVectorPaintBox;

namespace drawingstest {

class DrawingsFixture : public screentest::ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;

    // Stores the file `build` describes (after File(company)) with `drawings` as its
    // FileDrawings (null: none), starts on the project list and makes the file current.
    TIBF_File* StartWith(const QString& drawings = QString(),
                         const std::function<void(testsupport::FileBuilder&)>& build = {});
    // Presents the drawings screen with the file current.
    void Open();
    // Taps the back button of the header and lets the switch run; the file is made
    // current again (the project list lets it go).
    void Leave();

    TDrawings& View() const;
    TControllerDrawings& Ctl() const;
    TVectorPaintBox& Box() const;

    // The tiles in their order (the add tile first) and their captions.
    std::vector<TDrawingTile*> Tiles() const;
    QStringList TileCaptions() const;
    // The tile whose rectangle shows the selection.
    int SelectedTile() const;
    // Taps the tile through the window and lets its deferred handling run.
    void TapTile(int index);

    // Window points of a point of the paint box.
    QPointF At(float x, float y) const;
    // A press, moves and a release at points of the paint box, as the mouse or a
    // finger gives them.
    void Mouse(const std::vector<QPointF>& boxPoints);
    void Touch(const std::vector<QPointF>& boxPoints);
    // A tap on the paint box with the area tool, the name typed into the area dialog
    // and Done.
    void LinkByName(float x, float y, const QString& name);

    // A drawing document with the drawings given as JSON objects.
    static QString Document(const QStringList& drawings);
    // A drawing as JSON: title, id, one rectangle per `shapes` and the links
    // (name, compare id, x, y).
    struct Link {
        QString name;
        QString compareID;
        double x = 100;
        double y = 100;
    };
    static QString Drawing(const QString& title, const QString& id, int shapes = 0, const std::vector<Link>& links = {});

    // The file's areas by name.
    QStringList AreaNames() const;
    TIBF_Area* AreaNamed(const QString& name) const;

    std::unique_ptr<testsupport::StoredFileBuilder> files;
    TIBF_File* file = nullptr;
    QPointingDevice touchScreen{"test touch screen", 4713, QInputDevice::DeviceType::TouchScreen,
                                QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 0};
};

}  // namespace drawingstest
