/*
 * Holds a path as one flat list of points and converts it to and from SVG path text. A move, a
 * line or a close takes one entry and a cubic curve three in a row, the two controls and the end;
 * quadratic curves and arcs are turned into cubics as they are added. SetData reads the text
 * through PathReader, which finds numbers, flags and letters, and calls the same building methods
 * that code may call directly. Data writes the list back with absolute commands, so relative ones,
 * H, V, S, Q, T and A do not survive a round trip as such.
 */
#include "platform/ui/PathData.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace ui {

// The figure's start is remembered for ClosePath, which has to lead back to it.
void PathData::MoveTo(PointF p) {
    m_points.push_back({PathPointKind::MoveTo, p});
    m_figureStart = p;
}

void PathData::LineTo(PointF p) { m_points.push_back({PathPointKind::LineTo, p}); }

void PathData::CurveTo(PointF c1, PointF c2, PointF end) {
    m_points.push_back({PathPointKind::CurveTo, c1});
    m_points.push_back({PathPointKind::CurveTo, c2});
    m_points.push_back({PathPointKind::CurveTo, end});
}

// The same curve as a cubic: each control lies two thirds of the way from an end to the
// quadratic's control. From (0,0) with control (3,3) to (6,0) they are (2,2) and (4,2). On an
// empty path the start is (0,0).
void PathData::QuadCurveTo(PointF c, PointF end) {
    const PointF start = LastPoint();
    CurveTo(start + (c - start) * (2.f / 3), end + (c - end) * (2.f / 3), end);
}

// The entry carries the figure's start as its point, so LastPoint is right for what is drawn after
// a close.
void PathData::ClosePath() { m_points.push_back({PathPointKind::Close, m_figureStart}); }

PointF PathData::LastPoint() const { return m_points.empty() ? PointF() : m_points.back().point; }

// Control points count as well, so the box can be larger than the drawn curve but does not cut it:
// in the example at QuadCurveTo it reaches y = 2 while the curve peaks at 1.5.
RectF PathData::GetBounds() const {
    if (m_points.empty()) return {};
    RectF r{m_points[0].point.x, m_points[0].point.y, m_points[0].point.x, m_points[0].point.y};
    for (const PathPoint& p : m_points) {
        r.left = std::min(r.left, p.point.x);
        r.top = std::min(r.top, p.point.y);
        r.right = std::max(r.right, p.point.x);
        r.bottom = std::max(r.bottom, p.point.y);
    }
    return r;
}

QString PathData::Data() const {
    // The invariant format keeps the decimal sign a dot whatever the user's locale; a decimal
    // comma would read as a separator.
    auto num = [](float v) { return rtl::FloatToStr(double(v), rtl::InvariantFormatSettings()); };
    auto pt = [&](PointF p) { return num(p.x) + QLatin1Char(',') + num(p.y); };
    QString out;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const PathPoint& p = m_points[i];
        switch (p.kind) {
        case PathPointKind::MoveTo: out += QLatin1Char('M') + pt(p.point) + QLatin1Char(' '); break;
        case PathPointKind::LineTo: out += QLatin1Char('L') + pt(p.point) + QLatin1Char(' '); break;
        case PathPointKind::Close: out += QStringLiteral("Z "); break;
        case PathPointKind::CurveTo:
            // Takes the curve's three entries at once; the loop's own step passes the third. A
            // curve with fewer entries left is not written.
            if (i + 2 < m_points.size()) {
                out += QLatin1Char('C') + pt(p.point) + QLatin1Char(' ') + pt(m_points[i + 1].point) + QLatin1Char(' ') +
                       pt(m_points[i + 2].point) + QLatin1Char(' ');
                i += 2;
            }
            break;
        }
    }
    return out;
}

namespace {

// Reads SVG path data: numbers separated by blanks or commas, signs and dots
// starting new numbers, exponents. Works on the text's UTF-16 units directly: a
// free-hand drawing's path runs to millions of numbers.
class PathReader {
public:
    // Points into the string's own buffer, so the string must outlive the reader and stay
    // unchanged.
    explicit PathReader(const QString& s) : m_p(Units(s)), m_end(Units(s) + s.size()) {}
    void SkipSeparators() {
        while (m_p < m_end && (*m_p == u',' || QChar::isSpace(*m_p))) ++m_p;
    }
    bool AtEnd() {
        SkipSeparators();
        return m_p >= m_end;
    }
    // Looks without consuming, so that SetData can tell repeated arguments from a new command.
    bool AtNumber() {
        SkipSeparators();
        if (m_p >= m_end) return false;
        const char16_t c = *m_p;
        return QChar::isDigit(c) || c == u'-' || c == u'+' || c == u'.';
    }
    // Does not check for the end: call it after AtEnd has returned false, which also leaves the
    // position on a non-separator.
    char16_t Command() { return *m_p++; }
    bool Number(float& out) {
        SkipSeparators();
        const char16_t* start = m_p;
        // A number of at most 15 digits without an exponent, as the text form writes
        // coordinates, is read as it is scanned, without the locale machinery. The
        // digits as an integer and the power of ten are exact in double precision, so
        // their quotient is the correctly rounded value, as the general reading (to
        // double, then to single precision) gives it; any other number is left to the
        // general reading.
        uint64_t value = 0;
        // Both count digits, decimals those after the dot: "-12.50" gives the value 1250 with 2
        // decimals, hence -12.5. Fifteen digits at most keep the value below 2^53 and the index
        // within the table of powers.
        int count = 0, decimals = 0;
        bool plain = true;
        const auto digits = [&](bool fraction) {
            const char16_t* from = m_p;
            for (; m_p < m_end && QChar::isDigit(*m_p); ++m_p) {
                if (*m_p > u'9' || ++count > 15) {
                    plain = false;
                    // Goes on scanning rather than stopping, so that the general reading gets the
                    // whole number.
                    continue;
                }
                value = value * 10 + uint64_t(*m_p - u'0');
                decimals += fraction;
            }
            return m_p > from;
        };
        const bool negative = m_p < m_end && *m_p == u'-';
        if (m_p < m_end && (*m_p == u'-' || *m_p == u'+')) ++m_p;
        bool any = digits(false);
        if (m_p < m_end && *m_p == u'.') {
            ++m_p;
            // The scan stands first in the condition: with `any` in front, the digits after "1."
            // would be skipped. Both "5." and ".5" count as numbers, a lone sign or dot does not.
            any = digits(true) || any;
        }
        if (!any) {
            m_p = start;
            return false;
        }
        if (m_p < m_end && (*m_p == u'e' || *m_p == u'E')) {
            const char16_t* mark = m_p++;
            if (m_p < m_end && (*m_p == u'-' || *m_p == u'+')) ++m_p;
            const char16_t* exponent = m_p;
            while (m_p < m_end && QChar::isDigit(*m_p)) ++m_p;
            // An "e" without digits behind it is no exponent; it is given back and will be read as
            // the next command, which SetData refuses.
            if (m_p == exponent)
                m_p = mark;
            else
                plain = false;
        }
        if (plain) {
            static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double v = double(value) / kPowers[decimals];
            out = float(negative ? -v : v);
            return true;
        }
        bool ok = false;
        out = QStringView(start, m_p).toFloat(&ok);
        // A number too large for single precision fails here instead of putting an infinity into
        // the path.
        return ok && std::isfinite(out);
    }
    // An arc flag: a single 0 or 1, which may run straight into the next number.
    bool Flag(bool& out) {
        SkipSeparators();
        if (m_p >= m_end || (*m_p != u'0' && *m_p != u'1')) return false;
        // Takes one character, so in "0110,5" the flags are 0 and 1 and the number after them is
        // 10; Number would have swallowed all four digits.
        out = *m_p++ == u'1';
        return true;
    }
    // The command letters in the text: a guess of the path's length, to reserve it
    // (repeated arguments add entries without a letter, a curve adds three).
    static size_t CommandCount(const QString& s) {
        size_t count = 0;
        for (const char16_t *p = Units(s), *end = p + s.size(); p < end; ++p) {
            // Folds upper case to lower. The "e" is left out as it marks an exponent: "M0 0L1e3
            // 5Z" counts 3.
            const char16_t lower = *p | 0x20;
            count += lower >= u'a' && lower <= u'z' && lower != u'e';
        }
        return count;
    }

private:
    static const char16_t* Units(const QString& s) { return reinterpret_cast<const char16_t*>(s.constData()); }

    const char16_t* m_p;
    const char16_t* m_end;
};

// The SVG elliptical arc from `from` to `to` as cubic curves.
void AppendArc(PathData& path, PointF from, float rx, float ry, float angleDeg, bool largeArc, bool sweep, PointF to) {
    // Equal ends leave the ellipse undetermined, so nothing is added; a zero radius makes the arc
    // a straight line.
    if (from == to) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        path.LineTo(to);
        return;
    }
    const double phi = angleDeg * std::numbers::pi / 180.0;
    const double cphi = std::cos(phi), sphi = std::sin(phi);
    const double dx2 = (from.x - to.x) / 2.0, dy2 = (from.y - to.y) / 2.0;
    // Half the chord, turned into the ellipse's own axes, where the centre can be found without
    // the rotation.
    const double x1p = cphi * dx2 + sphi * dy2;
    const double y1p = -sphi * dx2 + cphi * dy2;
    double rxs = double(rx) * rx, rys = double(ry) * ry;
    const double lambda = x1p * x1p / rxs + y1p * y1p / rys;
    // Radii too small to span the two ends are enlarged together until they just do. From (0,0) to
    // (10,0) with both radii 2, lambda is 6.25, so they grow by 2.5 to 5.
    if (lambda > 1) {
        rx *= float(std::sqrt(lambda));
        ry *= float(std::sqrt(lambda));
        rxs = double(rx) * rx;
        rys = double(ry) * ry;
    }
    double num = rxs * rys - rxs * y1p * y1p - rys * x1p * x1p;
    const double den = rxs * y1p * y1p + rys * x1p * x1p;
    // Rounding can bring the numerator slightly below zero when the radii only just fit; the limit
    // keeps the root valid.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two ellipses pass through both ends; the flags together select the centre, on one side of
    // the chord or the other.
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cphi * cxp - sphi * cyp + (from.x + to.x) / 2.0;
    const double cy = sphi * cxp + cphi * cyp + (from.y + to.y) / 2.0;
    // The signed angle from the first vector to the second, between -pi and pi.
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // Makes the turn follow the sweep flag: a quarter turn of +90 degrees without sweep becomes
    // -270.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // At most a quarter turn for one cubic, which keeps it close to the ellipse. The small
    // subtraction stops a half circle that rounds to just over 2 quarters from getting a third
    // piece.
    const int segments = std::max(1, int(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / segments;
    // The control's distance along the tangent as a share of the radius, about 0.5523 for a
    // quarter turn. It takes the sign of the step, so the controls are right in both directions.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    // The ellipse's point at t, moved by an offset in the ellipse's own axes, then rotated and
    // shifted to the centre.
    auto point = [&](double t, double ox, double oy) {
        const double ex = rx * std::cos(t) + ox, ey = ry * std::sin(t) + oy;
        return PointF(float(cphi * ex - sphi * ey + cx), float(sphi * ex + cphi * ey + cy));
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        const PointF c1 = point(t, -k * rx * std::sin(t), k * ry * std::cos(t));
        const PointF c2 = point(t2, k * rx * std::sin(t2), -k * ry * std::cos(t2));
        // The last piece ends on the given point itself, so rounding leaves no gap before what
        // follows.
        path.CurveTo(c1, c2, i + 1 == segments ? to : point(t2, 0, 0));
        t = t2;
    }
}

}  // namespace

// Replaces the path with the text's. On an error it returns false and keeps the commands read so
// far, so the caller has to look at the result. Empty text succeeds with an empty path.
bool PathData::SetData(const QString& svg) {
    m_points.clear();
    m_points.reserve(PathReader::CommandCount(svg));
    PathReader in(svg);
    PointF current, lastControl;
    // The commands as upper-case ASCII letters; anything else is no command.
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c; };
    char16_t lastCommand = 0;
    while (!in.AtEnd()) {
        char16_t command;
        if (in.AtNumber()) {
            // Repeated arguments repeat the command (a move-to continues as line-to).
            if (lastCommand == 0 || upper(lastCommand) == u'Z') return false;
            // "M0 0 10 0 10 10" thus gives a move and two lines. The letter's case is kept, so
            // repeats of a relative command stay relative.
            command = lastCommand == u'M' ? u'L' : lastCommand == u'm' ? u'l' : lastCommand;
        } else {
            command = in.Command();
        }
        const bool rel = command >= u'a' && command <= u'z';
        // A copy of the point where the command starts: all points of a relative curve count from
        // there, not from one another.
        const PointF base = rel ? current : PointF();
        auto pointArg = [&](PointF& p) {
            float x, y;
            if (!in.Number(x) || !in.Number(y)) return false;
            p = PointF(x, y) + base;
            return true;
        };
        const char16_t c = upper(command);
        PointF p, c1, c2;
        float v;
        switch (c) {
        case u'M':
            if (!pointArg(p)) return false;
            MoveTo(p);
            current = lastControl = p;
            break;
        case u'L':
            if (!pointArg(p)) return false;
            LineTo(p);
            current = lastControl = p;
            break;
        case u'H':
            if (!in.Number(v)) return false;
            // A single coordinate bypasses pointArg, so the relative offset is added here, on the
            // one axis that moves.
            current = lastControl = PointF(rel ? current.x + v : v, current.y);
            LineTo(current);
            break;
        case u'V':
            if (!in.Number(v)) return false;
            current = lastControl = PointF(current.x, rel ? current.y + v : v);
            LineTo(current);
            break;
        case u'C':
            if (!pointArg(c1) || !pointArg(c2) || !pointArg(p)) return false;
            CurveTo(c1, c2, p);
            lastControl = c2;
            current = p;
            break;
        case u'S': {
            const bool smooth = upper(lastCommand) == u'C' || upper(lastCommand) == u'S';
            // The previous second control mirrored at the current point: at (10,0) with the last
            // control (8,4) it is (12,-4). After anything but a cubic the current point itself
            // serves.
            c1 = smooth ? current + (current - lastControl) : current;
            if (!pointArg(c2) || !pointArg(p)) return false;
            CurveTo(c1, c2, p);
            lastControl = c2;
            current = p;
            break;
        }
        case u'Q':
            if (!pointArg(c1) || !pointArg(p)) return false;
            QuadCurveTo(c1, p);
            // The quadratic's own control is kept, not those of the cubic made from it, because T
            // mirrors this one.
            lastControl = c1;
            current = p;
            break;
        case u'T': {
            const bool smooth = upper(lastCommand) == u'Q' || upper(lastCommand) == u'T';
            c1 = smooth ? current + (current - lastControl) : current;
            if (!pointArg(p)) return false;
            QuadCurveTo(c1, p);
            lastControl = c1;
            current = p;
            break;
        }
        case u'A': {
            float rx, ry, angle;
            bool large, sweep;
            if (!in.Number(rx) || !in.Number(ry) || !in.Number(angle) || !in.Flag(large) || !in.Flag(sweep) || !pointArg(p))
                return false;
            // Runs before the current point moves, since the arc starts there. Of the arguments
            // only the end point is relative.
            AppendArc(*this, current, rx, ry, angle, large, sweep, p);
            current = lastControl = p;
            break;
        }
        case u'Z':
            ClosePath();
            // Drawing goes on from the figure's start, so a relative command after Z counts from
            // there.
            current = lastControl = m_figureStart;
            break;
        default:
            return false;
        }
        // Stored after the substitution above, so numbers following an implied line repeat the
        // line.
        lastCommand = command;
    }
    return true;
}

}  // namespace ui
