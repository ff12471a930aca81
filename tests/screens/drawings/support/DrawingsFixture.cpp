/*
 * Drives the drawings screen the way a user would and builds the JSON it loads. StartWith signs
 * in, stores a file and sets the `file` pointer that Open, Leave and the area lookups rely on, so
 * it has to run first. Open then presents the screen, and the accessors look it up afresh on every
 * call instead of caching it. Gestures go through At, which turns paint box points into window
 * points, and reach the host widget as Qt events. Document and Drawing need no screen and supply
 * text for StartWith.
 */
#include "tests/screens/drawings/support/DrawingsFixture.h"

#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "model/ProjectFile.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FlowLayout.h"
#include "screens/case/CaseScreens.h"
#include "screens/drawings/DrawingScreens.h"
#include "screens/drawings/DrawingsScreen.h"
#include "screens/items/ItemScreens.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWidget>

namespace drawingstest {

void DrawingsFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    RegisterCaseScreens(registry, application);
    RegisterItemScreens(registry, application);
    RegisterDrawingScreens(registry, application);
}

TIBF_File* DrawingsFixture::StartWith(const QString& drawings,
                                      const std::function<void(testsupport::FileBuilder&)>& build) {
    SignIn();
    files = std::make_unique<testsupport::StoredFileBuilder>(*app);
    testsupport::FileBuilder builder =
        files->File(QStringLiteral("Acme Bakery"))
            .Address(QStringLiteral("12 Main St"), QStringLiteral("Springfield"), QStringLiteral("62701"),
                     QStringLiteral("IL"))
            .Stage(3);
    // A default `build` is an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (build) build(builder);
    file = builder.Save().file;
    // Tests for null, not for empty: a non-null empty string is still stored as the drawings text.
    if (!drawings.isNull()) {
        file->SetFileDrawings(drawings);
        app->SaveAnchor();
    }
    Start();
    app->SetCurrentFile(file);
    return file;
}

void DrawingsFixture::Open() {
    app->SetCurrentFile(file);
    // A failing ASSERT returns from Open only; the calling test carries on unless it checks for
    // fatal failures.
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::Drawings));
    ASSERT_EQ(Current(), TViewEnum::Drawings);
    Drain();
}

void DrawingsFixture::Leave() {
    Tap(View().NavigationHeader1->btnLeft);
    Settle();
    Drain();
    app->SetCurrentFile(file);
}

// Throws because gtest's ASSERT macros need a void function, and this one must return a reference.
TDrawings& DrawingsFixture::View() const {
    auto* view = Frame<TDrawings>(TViewEnum::Drawings);
    if (!view) throw std::runtime_error("the drawings screen is not registered");
    return *view;
}

TControllerDrawings& DrawingsFixture::Ctl() const { return View().DrawingsController(); }

TVectorPaintBox& DrawingsFixture::Box() const { return *View().fDrawBox; }

std::vector<TDrawingTile*> DrawingsFixture::Tiles() const {
    std::vector<TDrawingTile*> tiles;
    for (ui::Control* child : View().fldrawings->Controls())
        if (auto* tile = dynamic_cast<TDrawingTile*>(child)) tiles.push_back(tile);
    return tiles;
}

QStringList DrawingsFixture::TileCaptions() const {
    QStringList captions;
    for (const TDrawingTile* tile : Tiles()) captions << tile->caption->GetText();
    return captions;
}

// Returns the index of the selected tile, -1 for none and -2 for several, judged by fill colour
// alone. With tiles 1 and 3 filled, `selected` becomes 1 and the loop returns -2 at 3.
int DrawingsFixture::SelectedTile() const {
    const std::vector<TDrawingTile*> tiles = Tiles();
    int selected = -1;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i]->rect->Fill().color != TControllerDrawings::kSelectedTileFill) continue;
        if (selected >= 0) return -2;  // more than one
        selected = int(i);
    }
    return selected;
}

void DrawingsFixture::TapTile(int index) {
    // at() throws std::out_of_range for a bad index; a negative one wraps to a huge size_t and
    // throws too.
    Tap(Tiles().at(size_t(index)));
    Settle();
}

QPointF DrawingsFixture::At(float x, float y) const {
    const ui::PointF p = Box().LocalToAbsolute(ui::PointF(x, y));
    return QPointF(p.x, p.y);
}

// Needs at least one point, since front() and back() are undefined on an empty vector. Points a,
// b, c give press a, move b, move c, release c; a single point is a plain click.
void DrawingsFixture::Mouse(const std::vector<QPointF>& boxPoints) {
    QWidget* widget = host->Widget();
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at = At(float(p.x()), float(p.y()));
        QMouseEvent e(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    };
    send(QEvent::MouseButtonPress, boxPoints.front(), Qt::LeftButton, Qt::LeftButton);
    // Qt reports moves with no causing button but with the held ones, whereas the release below
    // lists none still held.
    for (size_t i = 1; i < boxPoints.size(); ++i) send(QEvent::MouseMove, boxPoints[i], Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, boxPoints.back(), Qt::LeftButton, Qt::NoButton);
}

void DrawingsFixture::Touch(const std::vector<QPointF>& boxPoints) {
    QWidget* widget = host->Widget();
    auto send = [&](QEvent::Type type, QEventPoint::State state, QPointF p) {
        const QPointF at = At(float(p.x()), float(p.y()));
        // The point id stays 1 throughout, so the events form one finger's stroke.
        QTouchEvent e(type, &touchScreen, Qt::NoModifier, {QEventPoint(1, state, at, widget->mapToGlobal(at))});
        QApplication::sendEvent(widget, &e);
    };
    send(QEvent::TouchBegin, QEventPoint::State::Pressed, boxPoints.front());
    for (size_t i = 1; i < boxPoints.size(); ++i) send(QEvent::TouchUpdate, QEventPoint::State::Updated, boxPoints[i]);
    send(QEvent::TouchEnd, QEventPoint::State::Released, boxPoints.back());
}

void DrawingsFixture::LinkByName(float x, float y, const QString& name) {
    Touch({{x, y}});
    // Stops here if the tap did not bring up the area dialog, before anything is typed.
    ASSERT_TRUE(View().rectItemSelection->Visible());
    TypeInto(View().edtFilter, name);
    Tap(View().btnOkArea);
    Drain();
}

QString DrawingsFixture::Document(const QStringList& drawings) {
    return QStringLiteral(R"({"drawings":[%1]})").arg(drawings.join(QLatin1Char(',')));
}

// Texts go in unescaped, so a quote or backslash in a title, id or link name would break the JSON.
// Rectangles are 100 wide with gaps of 20: shape 0 spans 300 to 400, shape 1 spans 420 to 520.
QString DrawingsFixture::Drawing(const QString& title, const QString& id, int shapes, const std::vector<Link>& links) {
    QStringList data;
    for (int i = 0; i < shapes; ++i)
        data << QStringLiteral(R"({"pathType":"rect","pathData":"","foreGroundColor":4278190080,)"
                               R"("backGroundColor":4294967295,"lineThickness":2.0,"noFill":false,)"
                               R"("boundingRectangle":{"left":%1,"top":300.0,"right":%2,"bottom":400.0}})")
                    .arg(300 + 120 * i)
                    .arg(400 + 120 * i);
    QStringList linkTexts;
    for (const Link& link : links)
        linkTexts << QStringLiteral(R"({"areaCompareID":"%1","name":"%2","position":{"x":%3,"y":%4},)"
                                    R"("scale":{"cx":1.0,"cy":1.0}})")
                         .arg(link.compareID, link.name)
                         .arg(link.x)
                         .arg(link.y);
    // The multi-argument arg() substitutes in one pass, so a %1 inside a title is not replaced
    // again.
    return QStringLiteral(R"({"title":"%1","id":"%2","data":[%3],"areaLinks":[%4],"targetSize":{"cx":728.0,"cy":700.0}})")
        .arg(title, id, data.join(QLatin1Char(',')), linkTexts.join(QLatin1Char(',')));
}

QStringList DrawingsFixture::AreaNames() const {
    QStringList names;
    for (const TIBF_Area* area : *file->Areas()) names << area->Name();
    return names;
}

// Gives the first match when names repeat, and nullptr when there is none.
TIBF_Area* DrawingsFixture::AreaNamed(const QString& name) const {
    for (TIBF_Area* area : *file->Areas())
        if (area->Name() == name) return area;
    return nullptr;
}

}  // namespace drawingstest
