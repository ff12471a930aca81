#pragma once
// Styles: a style book maps lookup names ("buttonstyle", "listviewstyle") to
// builders of style trees, trees of controls whose parts carry style names
// ("normalbackground", "text", "glyphlayout", ...). A styled control puts a copy of
// its style tree behind its own children when the style is applied (lazily: before
// the first paint, or on ApplyStyleLookup), lets ApplyStyle pick the named parts, and
// drops the tree (after FreeStyle) when the lookup changes.
//
// Style trees also hold resources: colour objects, font objects and style images
// (drawings that paint themselves into a rectangle). The application's style book
// holds the styles this layer offers; the null style book holds none (tests).

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphics.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

class ColorObject : public Control {
public:
    ColorObject(Component* owner, const QString& styleName, TAlphaColor color);
    QString ClassName() const override { return QStringLiteral("TColorObject"); }
    TAlphaColor Color() const { return m_color; }
    void SetColor(TAlphaColor c) { m_color = c; }

private:
    TAlphaColor m_color;
};

class FontObject : public Control {
public:
    FontObject(Component* owner, const QString& styleName, const ui::Font& font);
    QString ClassName() const override { return QStringLiteral("TFontObject"); }
    const ui::Font& Font() const { return m_font; }

private:
    ui::Font m_font;
};

// A drawing of a given natural size that paints itself into any rectangle, at an
// opacity and with an optional tint (a colour that replaces the drawing's own; 0 for
// none).
class StyleImage : public Control {
public:
    using Drawer = std::function<void(Canvas& canvas, const RectF& rect, float opacity, TAlphaColor tint)>;
    StyleImage(Component* owner, const QString& styleName, SizeF size, Drawer drawer);
    QString ClassName() const override { return QStringLiteral("TStyleObject"); }
    SizeF ImageSize() const { return m_size; }
    void DrawToCanvas(Canvas& canvas, const RectF& rect, float opacity, TAlphaColor tint = 0) const;

protected:
    void Paint(Canvas& canvas) override;

private:
    SizeF m_size;
    Drawer m_drawer;
};

// Resource look-ups in a style tree (null tree: nothing found).
// A colour object's colour, else a text part's colour.
std::optional<TAlphaColor> FindStyleColor(const Control* style, const QString& name);
// A font object's font, else a text part's font.
std::optional<Font> FindStyleFont(const Control* style, const QString& name);
StyleImage* FindStyleImage(const Control* style, const QString& name);

class StyleBook {
public:
    using Builder = std::function<std::unique_ptr<Control>()>;

    // Adds or replaces the style of a lookup name (letter case ignored).
    void Register(const QString& lookupName, Builder builder);
    bool Has(const QString& lookupName) const;
    // A new style tree, or null when the book has no such style.
    std::unique_ptr<Control> CreateStyle(const QString& lookupName) const;

    // The application's style book: the styles of this layer's controls and of the
    // list view ("buttonstyle", "imagebuttonstyle", "listviewstyle"); other layers
    // register theirs.
    static StyleBook& Application();
    // The style book styled controls use when their form names none.
    static StyleBook& Current();

private:
    QHash<QString, Builder> m_styles;
};

// Makes `book` the current style book for the scope (tests: a null style is an
// empty book).
class StyleBookScope {
public:
    explicit StyleBookScope(StyleBook& book);
    ~StyleBookScope();
    StyleBookScope(const StyleBookScope&) = delete;
    StyleBookScope& operator=(const StyleBookScope&) = delete;

private:
    StyleBook* m_previous;
};

class StyledControl : public Control {
public:
    explicit StyledControl(Component* owner = nullptr);
    ~StyledControl() override;
    QString ClassName() const override { return QStringLiteral("TStyledControl"); }

    // Empty: the default lookup name of the class.
    const QString& StyleLookup() const { return m_styleLookup; }
    void SetStyleLookup(const QString& name);
    // Applies the style now when it is still pending.
    void ApplyStyleLookup();
    // Drops the applied style; it is applied again when needed.
    void NeedStyleLookup();
    bool IsStyleApplied() const { return m_styleApplied; }
    // The applied style tree (null before the style is applied, or without a style).
    Control* ResourceLink() const { return m_resourceLink; }
    // The part of the applied style with that style name, or null.
    Control* FindStyleResource(const QString& name) const;
    template <class T>
    T* FindStyleResource(const QString& name) const {
        return dynamic_cast<T*>(FindStyleResource(name));
    }
    // Fires the trigger `name` on the animations of the style, with the state that
    // `instance` reports for it.
    void ApplyTriggerEffect(StyledControl* instance, const QString& name);
    // The state of a trigger ("IsExpanded"); false unless a control tells otherwise.
    virtual bool TriggerState(const QString& name) const;

protected:
    // After the style tree was put in place: pick the parts.
    virtual void ApplyStyle() {}
    // Before the style tree goes: forget the parts.
    virtual void FreeStyle() {}
    // "buttonstyle" for TButton: the class name without its T, lower case, "style".
    virtual QString GetDefaultStyleLookupName() const;
    void Paint(Canvas& canvas) override;

private:
    QString m_styleLookup;
    Control* m_resourceLink = nullptr;
    bool m_styleApplied = false;
    bool m_applying = false;
};

}  // namespace ui
