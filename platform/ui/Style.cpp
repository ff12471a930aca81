/*
 * Builds the control trees that give styled controls their look and attaches them on demand. A
 * StyleBook maps lower-case lookup names to builder functions; a StyledControl picks a book, has
 * it build a fresh tree and inserts that tree as its first child. This happens at the first paint
 * or the first search for a style part, and again after NeedStyleLookup has dropped the tree.
 * Parts are found by style name, and colours, fonts and images are carried by controls made for
 * that purpose.
 */
#include "platform/ui/Style.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "platform/ui/PathData.h"
#include "platform/ui/Shapes.h"

namespace ui {

// Only carries a named colour within a style tree for FindStyleColor, so it is hidden and takes no
// hits.
ColorObject::ColorObject(Component* owner, const QString& styleName, TAlphaColor color) : Control(owner), m_color(color) {
    SetStyleName(styleName);
    SetHitTest(false);
    SetVisible(false);
}

FontObject::FontObject(Component* owner, const QString& styleName, const ui::Font& font) : Control(owner), m_font(font) {
    SetStyleName(styleName);
    SetHitTest(false);
    SetVisible(false);
}

StyleImage::StyleImage(Component* owner, const QString& styleName, SizeF size, Drawer drawer)
    : Control(owner), m_size(size), m_drawer(std::move(drawer)) {
    SetStyleName(styleName);
    SetHitTest(false);
    SetSize(size.width, size.height);
}

void StyleImage::DrawToCanvas(Canvas& canvas, const RectF& rect, float opacity, TAlphaColor tint) const {
    if (m_drawer) m_drawer(canvas, rect, opacity, tint);
}

void StyleImage::Paint(Canvas& canvas) { DrawToCanvas(canvas, LocalRect(), AbsoluteOpacity()); }

namespace {

// Tests the root before searching below it, so a style consisting of a single named control is
// found too. A null style gives null, which lets the callers below pass on a missing style
// unchecked.
const Control* FindPart(const Control* style, const QString& name) {
    if (!style) return nullptr;
    if (style->StyleName() == name) return style;
    return style->FindStyleName(name);
}

}  // namespace

// A Text part also answers with its own colour, so a style can define a colour by a sample text. A
// part of another type counts as not found.
std::optional<TAlphaColor> FindStyleColor(const Control* style, const QString& name) {
    const Control* part = FindPart(style, name);
    if (auto* c = dynamic_cast<const ColorObject*>(part)) return c->Color();
    if (auto* t = dynamic_cast<const Text*>(part)) return t->Color();
    return std::nullopt;
}

std::optional<Font> FindStyleFont(const Control* style, const QString& name) {
    const Control* part = FindPart(style, name);
    if (auto* f = dynamic_cast<const FontObject*>(part)) return f->Font();
    if (auto* t = dynamic_cast<const Text*>(part)) return t->Font();
    return std::nullopt;
}

// The cast removes the const that FindPart adds; a part that is no StyleImage gives null, as does
// a missing one.
StyleImage* FindStyleImage(const Control* style, const QString& name) {
    return dynamic_cast<StyleImage*>(const_cast<Control*>(FindPart(style, name)));
}

// --- StyleBook

void StyleBook::Register(const QString& lookupName, Builder builder) { m_styles.insert(lookupName.toLower(), std::move(builder)); }

bool StyleBook::Has(const QString& lookupName) const { return m_styles.contains(lookupName.toLower()); }

std::unique_ptr<Control> StyleBook::CreateStyle(const QString& lookupName) const {
    auto it = m_styles.constFind(lookupName.toLower());
    // A name registered with an empty builder is treated like an unknown one, since calling an
    // empty std::function would throw.
    if (it == m_styles.constEnd() || !it.value()) return nullptr;
    return it.value()();
}

namespace {

// The book set by the innermost StyleBookScope, not owned; null means that the application's book
// applies.
StyleBook* g_current = nullptr;

// --- the drawings of the application's style

TAlphaColor Tinted(TAlphaColor own, TAlphaColor tint) { return tint ? tint : own; }

// Sized by the shorter side and centred. In a 30 by 30 box at the origin the stroke runs from (12,
// 8.4) through (18.6, 15) to (12, 21.6) and is 2.4 thick; the 1.5 minimum keeps it visible in
// boxes smaller than 18.75.
void Chevron(Canvas& c, const RectF& r, float o, TAlphaColor color) {
    PathData p;
    const float s = std::min(r.Width(), r.Height());
    const PointF m = r.Center();
    p.MoveTo({m.x - s * 0.1f, m.y - s * 0.22f});
    p.LineTo({m.x + s * 0.12f, m.y});
    p.LineTo({m.x - s * 0.1f, m.y + s * 0.22f});
    Stroke st = Stroke::Solid(color, std::max(1.5f, s * 0.08f));
    st.cap = StrokeCap::Round;
    st.join = StrokeJoin::Round;
    c.DrawPath(p, o, st);
}

// Scales the same way as Chevron: a 30 by 30 box at the origin gives (8.4, 15), (13.2, 19.8) and
// (22.2, 9.6) with a stroke of 2.7.
void Check(Canvas& c, const RectF& r, float o, TAlphaColor color) {
    PathData p;
    const float s = std::min(r.Width(), r.Height());
    const PointF m = r.Center();
    p.MoveTo({m.x - s * 0.22f, m.y});
    p.LineTo({m.x - s * 0.06f, m.y + s * 0.16f});
    p.LineTo({m.x + s * 0.24f, m.y - s * 0.18f});
    Stroke st = Stroke::Solid(color, std::max(1.5f, s * 0.09f));
    st.cap = StrokeCap::Round;
    st.join = StrokeJoin::Round;
    c.DrawPath(p, o, st);
}

// The centred square whose side is the given share of the shorter side: for 40 by 30 at the origin
// and 0.8 the side is 24, from (8, 3) to (32, 27). Drawings based on it stay round in boxes that
// are not square.
RectF Square(const RectF& r, float share) {
    const float s = std::min(r.Width(), r.Height()) * share;
    const PointF m = r.Center();
    return {m.x - s / 2, m.y - s / 2, m.x + s / 2, m.y + s / 2};
}

void Disc(Canvas& c, const RectF& r, float o, TAlphaColor color) { c.FillEllipse(Square(r, 0.8f), o, Brush::Solid(color)); }

// Uses the same 0.8 square as Disc, so the sign fits the disc beneath it: a 30 point box gives a
// bar 12 long and 2.88 thick. With `vertical` a second bar crosses the first and makes a plus,
// otherwise it is a minus.
void Bar(Canvas& c, const RectF& r, float o, TAlphaColor color, bool vertical) {
    const RectF q = Square(r, 0.8f);
    const float len = q.Width() * 0.5f, thick = std::max(2.f, q.Width() * 0.12f);
    const PointF m = q.Center();
    const RectF h{m.x - len / 2, m.y - thick / 2, m.x + len / 2, m.y + thick / 2};
    c.FillRect(h, 0, 0, 0, o, Brush::Solid(color));
    if (vertical) c.FillRect({m.x - thick / 2, m.y - len / 2, m.x + thick / 2, m.y + len / 2}, 0, 0, 0, o, Brush::Solid(color));
}

// A resource image: found by name and drawn by its user, never shown by itself.
void AddImage(Control* root, const QString& name, StyleImage::Drawer drawer) {
    auto* image = new StyleImage(root, name, {30, 30}, std::move(drawer));
    image->SetVisible(false);
    image->SetParent(root);
}

// The parts are created with the root as owner and also get it as parent: the first is for
// lifetime, the second places them in the tree that the style name search walks. Renaming a part
// breaks the lookups that ask for it by that name.
std::unique_ptr<Control> ButtonStyle() {
    auto root = std::make_unique<Layout>();
    auto* bg = new Rectangle(root.get());
    bg->SetStyleName("normalbackground");
    bg->SetAlign(AlignLayout::Contents);
    bg->SetFillColor(Colors::White);
    bg->SetStroke(Stroke::Solid(0xFFB4B4B4));
    bg->SetXRadius(4);
    bg->SetYRadius(4);
    bg->SetHitTest(false);
    bg->SetParent(root.get());
    auto* text = new Text(root.get());
    text->SetStyleName("text");
    text->SetAlign(AlignLayout::Client);
    text->SetMargins(Bounds(4, 2, 4, 2));
    text->SetFont({QString(), 14, 0});
    text->SetWordWrap(false);
    text->SetTrimming(TextTrimming::Character);
    text->SetHitTest(false);
    text->SetParent(root.get());
    return root;
}

std::unique_ptr<Control> ImageButtonStyle() {
    auto root = std::make_unique<Layout>();
    auto* bg = new Rectangle(root.get());
    bg->SetStyleName("normalbackground");
    bg->SetAlign(AlignLayout::Contents);
    bg->SetFillColor(0xFFD3D3D3);
    bg->SetStrokeKind(BrushKind::None);
    bg->SetHitTest(false);
    bg->SetParent(root.get());
    auto* text = new Text(root.get());
    text->SetStyleName("text");
    text->SetAlign(AlignLayout::MostBottom);
    text->SetHeight(36);
    text->SetFont({QString(), 12, 0});
    text->SetColor(Colors::White);
    text->SetHitTest(false);
    text->SetParent(root.get());
    auto* glyphs = new Layout(root.get());
    glyphs->SetStyleName("glyphlayout");
    glyphs->SetAlign(AlignLayout::Client);
    glyphs->SetParent(root.get());
    // The three texts share the whole glyph layout, so icon glyphs set in them lie on top of each
    // other and can form one picture in several colours.
    for (const char* layer : {"backgroundtext", "middletext", "foregroundtext"}) {
        auto* g = new Text(root.get());
        g->SetStyleName(QLatin1String(layer));
        g->SetAlign(AlignLayout::Contents);
        g->SetFont({IconFontFamily(), 36, 0});
        g->SetWordWrap(false);
        g->SetHitTest(false);
        g->SetParent(glyphs);
    }
    return root;
}

std::unique_ptr<Control> ListViewStyle() {
    auto root = std::make_unique<Layout>();
    Control* r = root.get();
    // The colours at the values the list view falls back to.
    const std::pair<const char*, TAlphaColor> colors[] = {
        {"background", 0xFFFFFFFF}, {"foreground", 0xFF000000}, {"selectiontext", 0xFF000000},
        {"detailtext", 0xFF000000}, {"headertext", 0xFFFFFFFF}, {"headertextshadow", 0xFFFFFFFF},
        {"buttontext", 0xFFFFFFFF}, {"buttontextpressed", 0xFF000000}, {"deletebuttontext", 0xFFFFFFFF},
        {"deletebuttontextpressed", 0xFFFFFFFF}, {"glow", 0xFF87C3DC}, {"indicator", 0xFF686F7B},
        {"pullrefreshstroke", 0xFF008CBB},
    };
    // Each entry becomes a hidden child of the root that FindStyleColor reaches by name; the fonts
    // below work the same way through FindStyleFont.
    for (const auto& [name, color] : colors) (new ColorObject(r, QLatin1String(name), color))->SetParent(r);
    const std::pair<const char*, Font> fonts[] = {
        {"font", {QStringLiteral("Helvetica"), 14, 0}},      {"detailfont", {QStringLiteral("Helvetica"), 12, 0}},
        {"headerfont", {QStringLiteral("Helvetica"), 14, FontBold}}, {"buttonfont", {QStringLiteral("Helvetica"), 12, 0}},
        {"deletebuttonfont", {QStringLiteral("Helvetica"), 14, 0}},
    };
    for (const auto& [name, font] : fonts) (new FontObject(r, QLatin1String(name), font))->SetParent(r);

    const TAlphaColor grey = 0xFFC7C7CC, blue = 0xFF007AFF, green = 0xFF4CD964, red = 0xFFFF3B30;
    // A tint of zero selects the colour given here, any other value replaces it; Tinted makes this
    // choice for the drawers below.
    AddImage(r, "accessorymore", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) { Chevron(c, q, o, Tinted(grey, t)); });
    AddImage(r, "accessorymoreselected", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) { Chevron(c, q, o, Tinted(Colors::White, t)); });
    AddImage(r, "accessorycheckmark", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) { Check(c, q, o, Tinted(blue, t)); });
    AddImage(r, "accessorycheckmarkselected", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) { Check(c, q, o, Tinted(Colors::White, t)); });
    // Returns a drawer bound to one colour. The inner lambda copies the colour, which it must,
    // since it is called long after this function has returned.
    auto detail = [=](TAlphaColor color) {
        return [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
            const TAlphaColor k = Tinted(color, t);
            c.DrawEllipse(Square(q, 0.7f), o, Stroke::Solid(k, 1.5f));
            c.FillText(Square(q, 0.7f), QStringLiteral("i"), false, o, {QString(), 14, FontBold}, k, TextAlign::Center, TextAlign::Center);
        };
    };
    AddImage(r, "accessorydetail", detail(blue));
    AddImage(r, "accessorydetailselected", detail(Colors::White));
    AddImage(r, "checkboxunchecked", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
        c.DrawEllipse(Square(q, 0.75f), o, Stroke::Solid(Tinted(grey, t), 1.5f));
    });
    AddImage(r, "checkboxchecked", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
        c.FillEllipse(Square(q, 0.75f), o, Brush::Solid(Tinted(blue, t)));
        // The tick stays white whatever the tint, so that it stands out from the tinted disc.
        Check(c, Square(q, 0.75f), o, Colors::White);
    });
    // Both names get the same drawing, so pressing does not change the look; the delete images
    // below do likewise.
    for (const char* name : {"additembutton", "additembuttonpressed"})
        AddImage(r, name, [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
            Disc(c, q, o, Tinted(green, t));
            Bar(c, q, o, Colors::White, true);
        });
    for (const char* name : {"deleteitembutton", "deleteitembuttonglyph"})
        AddImage(r, name, [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
            Disc(c, q, o, Tinted(red, t));
            Bar(c, q, o, Colors::White, false);
        });
    AddImage(r, "button", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
        // Drawn one point inside the box, leaving room for the outer half of the stroke. The
        // pressed image fills the same rectangle, so the shape does not jump when the state
        // changes.
        c.DrawRect(q.Inflate(-1, -1), 4, 4, AllCorners, o, Stroke::Solid(Tinted(blue, t)));
    });
    AddImage(r, "buttonpressed", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
        c.FillRect(q.Inflate(-1, -1), 4, 4, AllCorners, o, Brush::Solid(Tinted(blue, t)));
    });
    for (const char* name : {"deletebutton", "deletebuttonpressed"})
        AddImage(r, name, [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
            c.FillRect(q, 0, 0, 0, o, Brush::Solid(Tinted(red, t)));
        });
    AddImage(r, "header", [=](Canvas& c, const RectF& q, float o, TAlphaColor t) {
        c.FillRect(q, 0, 0, 0, o, Brush::Solid(Tinted(0xFFF7F7F7, t)));
        // The line is centred half a point above the bottom edge to stay within the header. Its
        // colour ignores the tint.
        c.DrawLine({q.left, q.bottom - 0.5f}, {q.right, q.bottom - 0.5f}, o, Stroke::Solid(0xFFC8C7CC));
    });
    return root;
}

}  // namespace

// Built at the first call and kept until the program ends. Callers share this one object by
// reference, so a style registered later is seen by controls that look it up afterwards.
StyleBook& StyleBook::Application() {
    static StyleBook book = [] {
        StyleBook b;
        b.Register(QStringLiteral("buttonstyle"), ButtonStyle);
        b.Register(QStringLiteral("imagebuttonstyle"), ImageButtonStyle);
        b.Register(QStringLiteral("listviewstyle"), ListViewStyle);
        return b;
    }();
    return book;
}

StyleBook& StyleBook::Current() { return g_current ? *g_current : Application(); }

// Scopes nest by remembering the previous book: with A set and then B, the end of B's scope brings
// A back. They must therefore end in reverse order, and the book must outlive its scope because
// only its address is kept.
StyleBookScope::StyleBookScope(StyleBook& book) : m_previous(g_current) { g_current = &book; }
StyleBookScope::~StyleBookScope() { g_current = m_previous; }

// --- StyledControl

StyledControl::StyledControl(Component* owner) : Control(owner) {}

StyledControl::~StyledControl() = default;

// Removes one leading T and appends "style": TCustomScrollBox gives "customscrollboxstyle". A
// class that changes its ClassName thereby changes the style it looks up.
QString StyledControl::GetDefaultStyleLookupName() const {
    QString name = ClassName();
    if (name.startsWith(QLatin1Char('T'))) name.remove(0, 1);
    return name.toLower() + QStringLiteral("style");
}

void StyledControl::SetStyleLookup(const QString& name) {
    if (name == m_styleLookup) return;
    m_styleLookup = name;
    NeedStyleLookup();
}

void StyledControl::NeedStyleLookup() {
    // With no style applied yet there is nothing to drop, and the next lookup reads the current
    // name anyway.
    if (!m_styleApplied) return;
    // Called while the tree still exists, so that an override can let go of the parts it holds
    // before they are deleted.
    FreeStyle();
    delete m_resourceLink;
    m_resourceLink = nullptr;
    // Cleared last; the new tree is not built here but at the next paint or FindStyleResource.
    m_styleApplied = false;
    Repaint();
}

void StyledControl::ApplyStyleLookup() {
    // Does nothing once a style is in place. The second flag stops a nested call, which inserting
    // the tree could cause, from building another tree halfway through.
    if (m_styleApplied || m_applying) return;
    m_applying = true;
    const QString name = m_styleLookup.isEmpty() ? GetDefaultStyleLookupName() : m_styleLookup;
    Form* form = RootForm();
    // The form's own book comes first; without a form or a book on it, the current one is used.
    const StyleBook& book = form && form->StyleBook() ? *form->StyleBook() : StyleBook::Current();
    if (std::unique_ptr<Control> tree = book.CreateStyle(name)) {
        // Ownership passes from the unique_ptr to this control, and m_resourceLink remains as a
        // plain pointer for NeedStyleLookup to delete. Hits are switched off so that the style's
        // root does not take presses meant for the control.
        m_resourceLink = tree.release();
        m_resourceLink->SetOwner(this);
        m_resourceLink->SetAlign(AlignLayout::Contents);
        m_resourceLink->SetHitTest(false);
        m_resourceLink->SetLocked(true);
        InsertObject(0, m_resourceLink);
    }
    // Set before ApplyStyle, because an override that calls FindStyleResource comes back into this
    // method and must find the work done. It is set without a tree too, so an unknown name is not
    // looked up again at each paint.
    m_styleApplied = true;
    ApplyStyle();
    m_applying = false;
}

// Builds the style first if needed, so callers need not wait for a paint; the const is cast away
// for that. Null means that the style or the part is missing.
Control* StyledControl::FindStyleResource(const QString& name) const {
    const_cast<StyledControl*>(this)->ApplyStyleLookup();
    if (!m_resourceLink) return nullptr;
    if (m_resourceLink->StyleName() == name) return m_resourceLink;
    return m_resourceLink->FindStyleName(name);
}

bool StyledControl::TriggerState(const QString&) const { return false; }

void StyledControl::ApplyTriggerEffect(StyledControl* instance, const QString& name) {
    const bool state = instance ? instance->TriggerState(name) : false;
    // Holds the controls still to visit, starting with a copy of the direct children, so the whole
    // subtree is searched without recursion. Without an instance the animations are given the
    // state false.
    std::vector<Control*> pending(Controls().begin(), Controls().end());
    while (!pending.empty()) {
        Control* c = pending.back();
        pending.pop_back();
        if (auto* a = dynamic_cast<FloatAnimation*>(c)) a->ApplyTrigger(name, state);
        pending.insert(pending.end(), c->Controls().begin(), c->Controls().end());
    }
}

// Draws nothing itself; it makes sure the style exists by the time the control is painted. An
// override that skips this call must apply the style in another way.
void StyledControl::Paint(Canvas&) { ApplyStyleLookup(); }

}  // namespace ui
