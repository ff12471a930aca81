// The application's icon font: one drawing per letter, in a cell of 1 by 1 with the
// baseline at the bottom. The letters and their roles are those the screens use
// ("C" the circular background of a button, "#" a menu, "q" information, "$" remove,
// "c" add, "U" done, "%" failed, "h" the background of a check box, ...).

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
    case 'r':
        return Unite({Ring(0.5, 0.5, 0.38, 0.07), Circle(0.5, 0.32, 0.055), Stroked(Polyline({{0.5, 0.46}, {0.5, 0.7}}), kLine)});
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
    case 'w':                                                                 // new file
        return Unite({Stroked(RoundRect(0.22, 0.14, 0.5, 0.72, 0.05), 0.07), Stroked(Polyline({{0.66, 0.56}, {0.66, 0.86}}), 0.08),
                      Stroked(Polyline({{0.51, 0.71}, {0.81, 0.71}}), 0.08)});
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
    case 'B': {                                                               // view: an eye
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
    case 'W': {                                                               // warning
        QPainterPath tri;
        tri.moveTo(0.5, 0.14);
        tri.lineTo(0.88, 0.82);
        tri.lineTo(0.12, 0.82);
        tri.closeSubpath();
        return Unite({Stroked(tri, 0.07), Stroked(Polyline({{0.5, 0.38}, {0.5, 0.6}}), 0.08), Circle(0.5, 0.71, 0.045)});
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
