// The application's icon font: one drawing per letter, in a cell of 1 by 1 with the
// baseline at the bottom. A letter keeps one meaning wherever the screens show it, and
// its drawing fits every one of those places ("C" the circular background of a
// button, "#" a menu or more, "q" information, "$" remove or delete, "c" add, "U"
// done, "%" failed, "h" the background of a check box, "B" open to edit, "r" view,
// "w" a project file, "R" a proposal or report, "F" and "H" previous and next, "O" and
// "t" delete, "Q" undo, ...). A letter without a drawing shows a square.

#include "platform/ui/internal/QtConvert.h"

#include <QHash>
#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

namespace ui::internal {
namespace {

// Outline of a stroked figure of the given width, round caps and joins.
QPainterPath Stroked(const QPainterPath& figure, qreal width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(figure);
}

QPainterPath Polyline(std::initializer_list<QPointF> pts) {
    QPainterPath p;
    bool first = true;
    for (const QPointF& q : pts) {
        if (first) p.moveTo(q);
        else p.lineTo(q);
        first = false;
    }
    return p;
}

QPainterPath Circle(qreal cx, qreal cy, qreal r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath Ring(qreal cx, qreal cy, qreal r, qreal width) { return Stroked(Circle(cx, cy, r), width); }

QPainterPath RoundRect(qreal x, qreal y, qreal w, qreal h, qreal radius) {
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return p;
}

QPainterPath Unite(std::initializer_list<QPainterPath> parts) {
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (const QPainterPath& p : parts) out.addPath(p);
    return out;
}

// A pen or pencil pointing down to the left from `tip`, going up to the right: its
// point ends `pointLength` along, its body `length`, `halfWidth` to each side.
QPainterPath DiagonalPen(QPointF tip, qreal pointLength, qreal length, qreal halfWidth) {
    constexpr qreal k = std::numbers::sqrt2 / 2;
    const QPointF along(k, -k), across(halfWidth * k, halfWidth * k);
    QPainterPath pen;
    pen.moveTo(tip);
    pen.lineTo(tip + pointLength * along + across);
    pen.lineTo(tip + length * along + across);
    pen.lineTo(tip + length * along - across);
    pen.lineTo(tip + pointLength * along - across);
    pen.closeSubpath();
    return pen;
}

constexpr qreal kLine = 0.09;  // stroke width of line glyphs

QPainterPath Build(QChar letter) {
    switch (letter.unicode()) {
    case 'C': return Circle(0.5, 0.5, 0.46);                                  // circular background
    case 'p': return RoundRect(0.06, 0.06, 0.88, 0.88, 0.16);                // tile background
    case 'h': return RoundRect(0.14, 0.14, 0.72, 0.72, 0.12);                // check-box background
    case 'U': return Stroked(Polyline({{0.22, 0.52}, {0.42, 0.72}, {0.78, 0.3}}), 0.12);  // done
    case '%':                                                                 // failed, cancel
    case '0':                                                                 // cross
        return Unite({Stroked(Polyline({{0.28, 0.28}, {0.72, 0.72}}), 0.11), Stroked(Polyline({{0.72, 0.28}, {0.28, 0.72}}), 0.11)});
    case 'c':                                                                 // add
    case '2':
        return Unite({Stroked(Polyline({{0.5, 0.22}, {0.5, 0.78}}), 0.12), Stroked(Polyline({{0.22, 0.5}, {0.78, 0.5}}), 0.12)});
    case '$': return Stroked(Polyline({{0.24, 0.5}, {0.76, 0.5}}), 0.12);     // remove
    case '#':                                                                 // menu
        return Unite({Stroked(Polyline({{0.24, 0.3}, {0.76, 0.3}}), kLine), Stroked(Polyline({{0.24, 0.5}, {0.76, 0.5}}), kLine),
                      Stroked(Polyline({{0.24, 0.7}, {0.76, 0.7}}), kLine)});
    case 'q':                                                                 // information
        return Unite({Ring(0.5, 0.5, 0.38, 0.07), Circle(0.5, 0.32, 0.055), Stroked(Polyline({{0.5, 0.46}, {0.5, 0.7}}), kLine)});
    case 'F':                                                                 // previous
    case 'T': return Stroked(Polyline({{0.62, 0.22}, {0.34, 0.5}, {0.62, 0.78}}), 0.11);  // back
    case 'H': return Stroked(Polyline({{0.38, 0.22}, {0.66, 0.5}, {0.38, 0.78}}), 0.11);  // forward
    case 'u':                                                                 // search
    case '(': {                                                               // zoom
        QPainterPath glass = Unite({Ring(0.42, 0.42, 0.22, kLine), Stroked(Polyline({{0.58, 0.58}, {0.8, 0.8}}), 0.12)});
        if (letter == QLatin1Char('u')) return glass;
        return Unite({glass, Stroked(Polyline({{0.42, 0.32}, {0.42, 0.52}}), 0.06), Stroked(Polyline({{0.32, 0.42}, {0.52, 0.42}}), 0.06)});
    }
    case 'L':                                                                 // notes and measures
    case 'P': {                                                               // note
        QPainterPath page = Stroked(RoundRect(0.24, 0.14, 0.52, 0.72, 0.05), 0.07);
        return Unite({page, Stroked(Polyline({{0.34, 0.36}, {0.66, 0.36}}), 0.06), Stroked(Polyline({{0.34, 0.5}, {0.66, 0.5}}), 0.06),
                      Stroked(Polyline({{0.34, 0.64}, {0.56, 0.64}}), 0.06)});
    }
    case 'w': {                                                               // project file: a folder
        QPainterPath folder;
        folder.moveTo(0.12, 0.24);
        folder.lineTo(0.4, 0.24);
        folder.lineTo(0.48, 0.34);
        folder.lineTo(0.88, 0.34);
        folder.lineTo(0.88, 0.8);
        folder.lineTo(0.12, 0.8);
        folder.closeSubpath();
        return Unite({Stroked(folder, 0.07), Stroked(Polyline({{0.12, 0.44}, {0.88, 0.44}}), 0.06)});
    }
    case 'R': {                                                               // proposal, report: a page with a bar chart
        QPainterPath page = Stroked(RoundRect(0.22, 0.12, 0.56, 0.76, 0.05), 0.07);
        return Unite({page, RoundRect(0.32, 0.54, 0.09, 0.24, 0.01), RoundRect(0.455, 0.34, 0.09, 0.44, 0.01),
                      RoundRect(0.59, 0.46, 0.09, 0.32, 0.01)});
    }
    case 'z': {                                                               // photos
        QPainterPath body = Stroked(RoundRect(0.14, 0.3, 0.72, 0.5, 0.08), 0.07);
        return Unite({body, Ring(0.5, 0.55, 0.14, 0.07), RoundRect(0.36, 0.2, 0.28, 0.12, 0.03)});
    }
    case 'D':                                                                 // schedule
        return Unite({Ring(0.5, 0.5, 0.38, 0.07), Stroked(Polyline({{0.5, 0.28}, {0.5, 0.5}, {0.66, 0.6}}), 0.07)});
    case 'N': {                                                               // qualification
        QPainterPath shield;
        shield.moveTo(0.5, 0.12);
        shield.lineTo(0.8, 0.24);
        shield.cubicTo(0.8, 0.56, 0.68, 0.76, 0.5, 0.88);
        shield.cubicTo(0.32, 0.76, 0.2, 0.56, 0.2, 0.24);
        shield.closeSubpath();
        return Unite({Stroked(shield, 0.07), Stroked(Polyline({{0.36, 0.5}, {0.47, 0.61}, {0.65, 0.4}}), 0.07)});
    }
    case 'Z': {                                                               // recommend: a star
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 == 0 ? 0.42 : 0.18;
            const qreal a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const QPointF q(0.5 + r * std::cos(a), 0.54 + r * std::sin(a));
            if (i == 0) star.moveTo(q);
            else star.lineTo(q);
        }
        star.closeSubpath();
        return star;
    }
    case 'M':                                                                 // controlled items: two links
        return Unite({Stroked(RoundRect(0.12, 0.38, 0.44, 0.24, 0.12), 0.07), Stroked(RoundRect(0.44, 0.38, 0.44, 0.24, 0.12), 0.07)});
    case 'v': {  // multiplicity: stacked squares in outline, the count written inside the front one
        const QPainterPath front = RoundRect(0.14, 0.26, 0.62, 0.62, 0.06);
        return Unite({Stroked(RoundRect(0.3, 0.1, 0.58, 0.58, 0.06), 0.06).subtracted(front), Stroked(front, 0.06)});
    }
    case 'B': {                                                               // open to edit: a page and a pencil
        const QPainterPath pencil = DiagonalPen(QPointF(0.5, 0.84), 0.12, 0.5, 0.075);
        QPainterPath page = Unite({Stroked(RoundRect(0.16, 0.12, 0.5, 0.72, 0.05), 0.07),
                                   Stroked(Polyline({{0.27, 0.34}, {0.55, 0.34}}), 0.06),
                                   Stroked(Polyline({{0.27, 0.48}, {0.48, 0.48}}), 0.06)});
        // The page gives way around the pencil, so the two read apart.
        return Unite({page.subtracted(Stroked(pencil, 0.1)), pencil});
    }
    case 'r': {                                                               // view: an eye
        QPainterPath eye;
        eye.moveTo(0.1, 0.5);
        eye.quadTo(0.5, 0.12, 0.9, 0.5);
        eye.quadTo(0.5, 0.88, 0.1, 0.5);
        return Unite({Stroked(eye, 0.07), Circle(0.5, 0.5, 0.13)});
    }
    case '1': {                                                               // pencil
        QPainterPath pencil;
        pencil.moveTo(0.22, 0.78);
        pencil.lineTo(0.26, 0.6);
        pencil.lineTo(0.64, 0.22);
        pencil.lineTo(0.78, 0.36);
        pencil.lineTo(0.4, 0.74);
        pencil.closeSubpath();
        return pencil;
    }
    case 's': {                                                               // synchronise: two arcs with heads
        QPainterPath a1, a2;
        a1.arcMoveTo(QRectF(0.2, 0.2, 0.6, 0.6), 200);
        a1.arcTo(QRectF(0.2, 0.2, 0.6, 0.6), 200, -150);
        a2.arcMoveTo(QRectF(0.2, 0.2, 0.6, 0.6), 20);
        a2.arcTo(QRectF(0.2, 0.2, 0.6, 0.6), 20, -150);
        return Unite({Stroked(a1, 0.08), Stroked(a2, 0.08), Stroked(Polyline({{0.62, 0.2}, {0.74, 0.3}, {0.62, 0.38}}), 0.07),
                      Stroked(Polyline({{0.38, 0.8}, {0.26, 0.7}, {0.38, 0.62}}), 0.07)});
    }
    case 'a': {                                                               // account: a person
        QPainterPath shoulders;
        shoulders.moveTo(0.18, 0.86);
        shoulders.cubicTo(0.18, 0.58, 0.82, 0.58, 0.82, 0.86);
        shoulders.closeSubpath();
        return Unite({Circle(0.5, 0.34, 0.17), shoulders});
    }
    case 'X':                                                                 // move: four arrows
        return Unite({Stroked(Polyline({{0.5, 0.14}, {0.5, 0.86}}), 0.07), Stroked(Polyline({{0.14, 0.5}, {0.86, 0.5}}), 0.07),
                      Stroked(Polyline({{0.4, 0.24}, {0.5, 0.14}, {0.6, 0.24}}), 0.07), Stroked(Polyline({{0.4, 0.76}, {0.5, 0.86}, {0.6, 0.76}}), 0.07),
                      Stroked(Polyline({{0.24, 0.4}, {0.14, 0.5}, {0.24, 0.6}}), 0.07), Stroked(Polyline({{0.76, 0.4}, {0.86, 0.5}, {0.76, 0.6}}), 0.07)});
    case 'W': {                                                               // document: a page with a folded corner
        QPainterPath page;
        page.moveTo(0.24, 0.12);
        page.lineTo(0.58, 0.12);
        page.lineTo(0.76, 0.3);
        page.lineTo(0.76, 0.88);
        page.lineTo(0.24, 0.88);
        page.closeSubpath();
        return Unite({Stroked(page, 0.07), Stroked(Polyline({{0.58, 0.12}, {0.58, 0.3}, {0.76, 0.3}}), 0.06),
                      Stroked(Polyline({{0.34, 0.52}, {0.66, 0.52}}), 0.06), Stroked(Polyline({{0.34, 0.68}, {0.66, 0.68}}), 0.06)});
    }
    case 'I': {                                                               // directions: a road sign with a turn arrow
        QPainterPath sign;
        sign.moveTo(0.5, 0.08);
        sign.lineTo(0.92, 0.5);
        sign.lineTo(0.5, 0.92);
        sign.lineTo(0.08, 0.5);
        sign.closeSubpath();
        QPainterPath head;
        head.moveTo(0.56, 0.37);
        head.lineTo(0.7, 0.5);
        head.lineTo(0.56, 0.63);
        head.closeSubpath();
        return Unite({Stroked(sign, 0.07), Stroked(Polyline({{0.36, 0.7}, {0.36, 0.5}, {0.58, 0.5}}), 0.08), head});
    }
    case 'o':                                                                 // case complete: a ticked circle
        return Unite({Ring(0.5, 0.5, 0.38, 0.07), Stroked(Polyline({{0.33, 0.51}, {0.45, 0.63}, {0.68, 0.38}}), 0.09)});
    case 'A':                                                                 // qualifications: a ticked clipboard
        return Unite({Stroked(RoundRect(0.2, 0.17, 0.6, 0.71, 0.06), 0.07), RoundRect(0.35, 0.1, 0.3, 0.13, 0.03),
                      Stroked(Polyline({{0.34, 0.53}, {0.45, 0.64}, {0.66, 0.41}}), 0.08)});
    case 'O':                                                                 // delete
    case 't': {                                                               // delete a drawing: a waste bin
        QPainterPath bin;
        bin.moveTo(0.27, 0.34);
        bin.lineTo(0.32, 0.86);
        bin.lineTo(0.68, 0.86);
        bin.lineTo(0.73, 0.34);
        return Unite({Stroked(Polyline({{0.18, 0.26}, {0.82, 0.26}}), 0.08),
                      Stroked(Polyline({{0.4, 0.24}, {0.4, 0.14}, {0.6, 0.14}, {0.6, 0.24}}), 0.06), Stroked(bin, 0.07),
                      Stroked(Polyline({{0.43, 0.44}, {0.44, 0.76}}), 0.05), Stroked(Polyline({{0.57, 0.44}, {0.56, 0.76}}), 0.05)});
    }
    case '[': {                                                               // view, no drawing tool: a pointer
        QPainterPath pointer;
        pointer.moveTo(0.3, 0.12);
        pointer.lineTo(0.3, 0.78);
        pointer.lineTo(0.45, 0.64);
        pointer.lineTo(0.56, 0.88);
        pointer.lineTo(0.67, 0.83);
        pointer.lineTo(0.56, 0.6);
        pointer.lineTo(0.76, 0.6);
        pointer.closeSubpath();
        return Stroked(pointer, 0.06);
    }
    case 'e': {                                                               // area, drawing: an L-shaped floor plan
        QPainterPath plan;
        plan.moveTo(0.14, 0.14);
        plan.lineTo(0.86, 0.14);
        plan.lineTo(0.86, 0.6);
        plan.lineTo(0.58, 0.6);
        plan.lineTo(0.58, 0.86);
        plan.lineTo(0.14, 0.86);
        plan.closeSubpath();
        return Unite({Stroked(plan, 0.07), Stroked(Polyline({{0.58, 0.14}, {0.58, 0.36}}), 0.06),
                      Stroked(Polyline({{0.14, 0.5}, {0.38, 0.5}}), 0.06)});
    }
    case '&': {                                                               // pen: a pen over a scribble
        const QPainterPath pen = DiagonalPen(QPointF(0.3, 0.66), 0.13, 0.6, 0.07);
        QPainterPath scribble;
        scribble.moveTo(0.14, 0.84);
        scribble.cubicTo(0.26, 0.72, 0.34, 0.94, 0.48, 0.84);
        scribble.cubicTo(0.58, 0.77, 0.66, 0.9, 0.8, 0.84);
        return Unite({pen, Stroked(scribble, 0.06)});
    }
    case 'Q': {                                                               // undo: a hooked arrow to the left
        QPainterPath hook;
        hook.moveTo(0.28, 0.4);
        hook.lineTo(0.6, 0.4);
        hook.arcTo(QRectF(0.41, 0.4, 0.38, 0.38), 90, -180);
        hook.lineTo(0.36, 0.78);
        return Unite({Stroked(hook, 0.08), Stroked(Polyline({{0.38, 0.27}, {0.24, 0.4}, {0.38, 0.53}}), 0.08)});
    }
    default: return Stroked(RoundRect(0.2, 0.2, 0.6, 0.6, 0.06), 0.06);
    }
}

}  // namespace

const QPainterPath& IconGlyph(QChar letter) {
    static QHash<QChar, QPainterPath> cache;
    auto it = cache.find(letter);
    if (it == cache.end()) it = cache.insert(letter, Build(letter));
    return it.value();
}

}  // namespace ui::internal
