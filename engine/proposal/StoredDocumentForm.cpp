#include "engine/proposal/StoredDocumentForm.h"

#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"

#include <cstdint>
#include <memory>

namespace {

bool SameNumber(const json::Number& a, const json::Number& b) {
    if (a.Latin1Text() == b.Latin1Text()) return true;
    int64_t x = 0;
    int64_t y = 0;
    if (a.ToInt64(x) && b.ToInt64(y)) return x == y;
    double u = 0;
    double v = 0;
    return a.ToDouble(u) && b.ToDouble(v) && u == v;
}

bool SameNode(const json::Node& a, const json::Node& b);

bool SameObject(const json::Object& a, const json::Object& b) {
    if (a.Count() != b.Count()) return false;
    bool inOrder = true;
    for (int i = 0, n = a.Count(); i < n; ++i) {
        const json::Node* other = nullptr;
        if (a.Name(i) == b.Name(i)) {
            other = b.ValueAt(i);
        } else {
            inOrder = false;
            other = b.Find(a.Name(i));
        }
        if (!other || !SameNode(*a.ValueAt(i), *other)) return false;
    }
    // Members in another order: every name of the other one is found here too.
    if (!inOrder)
        for (int i = 0, n = b.Count(); i < n; ++i)
            if (!a.Find(b.Name(i))) return false;
    return true;
}

bool SameNode(const json::Node& a, const json::Node& b) {
    if (a.Type() != b.Type()) return false;
    switch (a.Type()) {
        case json::NodeType::Null:
        case json::NodeType::False:
        case json::NodeType::True:
            return true;
        case json::NodeType::Number:
            return SameNumber(*a.AsNumber(), *b.AsNumber());
        case json::NodeType::String:
            return a.AsString()->Value() == b.AsString()->Value();
        case json::NodeType::Object:
            return SameObject(*a.AsObject(), *b.AsObject());
        case json::NodeType::Array: {
            const json::Array& x = *a.AsArray();
            const json::Array& y = *b.AsArray();
            if (x.Count() != y.Count()) return false;
            for (int i = 0, n = x.Count(); i < n; ++i)
                if (!SameNode(*x.At(i), *y.At(i))) return false;
            return true;
        }
    }
    return false;
}

// The two texts read side by side without building either: it finds most texts of
// other content at their first difference, which is where a changed document usually
// differs from its stored text, at no cost of reading the rest. It answers Different
// only where reading both whole would find other content too (or no JSON); anything it
// cannot tell this way (members in another order, escaped text, a text that is no
// JSON) and texts that end alike are left to the full comparison.
class SideBySide {
public:
    enum class Verdict { Alike, Different, Undecided };

    SideBySide(QStringView a, QStringView b) : m_a(a), m_b(b) {}

    Verdict Compare() {
        const Verdict v = Value(0);
        if (v != Verdict::Alike) return v;
        SkipSpace(m_a, m_pa);
        SkipSpace(m_b, m_pb);
        return m_pa == m_a.size() && m_pb == m_b.size() ? Verdict::Alike : Verdict::Undecided;
    }

private:
    enum class Kind { None, Object, Array, String, Number, Literal };

    QStringView m_a, m_b;
    qsizetype m_pa = 0, m_pb = 0;

    static void SkipSpace(QStringView t, qsizetype& p) {
        while (p < t.size()) {
            const char16_t c = t[p].unicode();
            if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t') break;
            ++p;
        }
    }
    static char16_t At(QStringView t, qsizetype p) { return p < t.size() ? t[p].unicode() : u'\0'; }
    static Kind KindAt(QStringView t, qsizetype p) {
        switch (At(t, p)) {
            case u'{': return Kind::Object;
            case u'[': return Kind::Array;
            case u'"': return Kind::String;
            case u't':
            case u'f':
            case u'n': return Kind::Literal;
            default: break;
        }
        const char16_t c = At(t, p);
        return c == u'-' || (c >= u'0' && c <= u'9') ? Kind::Number : Kind::None;
    }
    // A string token from its opening quote: its text between the quotes and whether
    // it holds an escape; false when it does not end.
    static bool StringToken(QStringView t, qsizetype& p, QStringView& text, bool& escaped) {
        const qsizetype start = ++p;
        escaped = false;
        while (p < t.size()) {
            const char16_t c = t[p].unicode();
            if (c == u'"') {
                text = t.mid(start, p - start);
                ++p;
                return true;
            }
            if (c == u'\\') {
                escaped = true;
                ++p;
            }
            ++p;
        }
        return false;
    }
    static QStringView NumberToken(QStringView t, qsizetype& p) {
        const qsizetype start = p;
        while (p < t.size()) {
            const char16_t c = t[p].unicode();
            if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E')) break;
            ++p;
        }
        return t.mid(start, p - start);
    }
    static QStringView LiteralToken(QStringView t, qsizetype& p) {
        for (const char* word : {"true", "false", "null"}) {
            const QLatin1StringView w(word);
            if (t.mid(p).startsWith(w)) {
                p += w.size();
                return t.mid(p - w.size(), w.size());
            }
        }
        return {};
    }

    Verdict Value(int depth) {
        SkipSpace(m_a, m_pa);
        SkipSpace(m_b, m_pb);
        const Kind ka = KindAt(m_a, m_pa);
        const Kind kb = KindAt(m_b, m_pb);
        if (ka == Kind::None || kb == Kind::None || depth > json::MaxDepth) return Verdict::Undecided;
        if (ka != kb) return ka == Kind::Literal || kb == Kind::Literal ? Literals(ka, kb) : Verdict::Different;
        switch (ka) {
            case Kind::Object: return Members(depth + 1);
            case Kind::Array: return Elements(depth + 1);
            case Kind::String: {
                QStringView x, y;
                bool ex = false, ey = false;
                if (!StringToken(m_a, m_pa, x, ex) || !StringToken(m_b, m_pb, y, ey)) return Verdict::Undecided;
                if (x == y) return Verdict::Alike;
                return ex || ey ? Verdict::Undecided : Verdict::Different;
            }
            case Kind::Number: {
                const QStringView x = NumberToken(m_a, m_pa);
                const QStringView y = NumberToken(m_b, m_pb);
                if (x == y) return Verdict::Alike;
                try {
                    return SameNumber(json::Number(x), json::Number(y)) ? Verdict::Alike : Verdict::Different;
                } catch (const json::EJsonException&) {
                    return Verdict::Undecided;
                }
            }
            case Kind::Literal: return Literals(ka, kb);
            case Kind::None: break;
        }
        return Verdict::Undecided;
    }
    // At least one side a literal: true, false and null differ from each other and
    // from every other kind.
    Verdict Literals(Kind ka, Kind kb) {
        QStringView x, y;
        if (ka == Kind::Literal && (x = LiteralToken(m_a, m_pa)).isEmpty()) return Verdict::Undecided;
        if (kb == Kind::Literal && (y = LiteralToken(m_b, m_pb)).isEmpty()) return Verdict::Undecided;
        if (ka != kb) return Verdict::Different;
        return x == y ? Verdict::Alike : Verdict::Different;
    }
    // After a member or an element: ',' on both sides goes on, the closing mark on both
    // ends alike, one of each means a different count.
    Verdict Separator(char16_t close, bool& more) {
        SkipSpace(m_a, m_pa);
        SkipSpace(m_b, m_pb);
        const char16_t x = At(m_a, m_pa);
        const char16_t y = At(m_b, m_pb);
        const bool xKnown = x == u',' || x == close;
        const bool yKnown = y == u',' || y == close;
        if (!xKnown || !yKnown) return Verdict::Undecided;
        ++m_pa;
        ++m_pb;
        if (x != y) return Verdict::Different;
        more = x == u',';
        return Verdict::Alike;
    }
    // An empty object or array on one side or both.
    Verdict Empty(char16_t close, bool& empty) {
        ++m_pa;
        ++m_pb;
        SkipSpace(m_a, m_pa);
        SkipSpace(m_b, m_pb);
        const bool x = At(m_a, m_pa) == close;
        const bool y = At(m_b, m_pb) == close;
        empty = x && y;
        if (empty) {
            ++m_pa;
            ++m_pb;
        }
        return x == y ? Verdict::Alike : Verdict::Different;
    }
    Verdict Members(int depth) {
        bool empty = false;
        if (const Verdict v = Empty(u'}', empty); v != Verdict::Alike || empty) return v;
        for (bool more = true; more;) {
            SkipSpace(m_a, m_pa);
            SkipSpace(m_b, m_pb);
            if (At(m_a, m_pa) != u'"' || At(m_b, m_pb) != u'"') return Verdict::Undecided;
            QStringView x, y;
            bool ex = false, ey = false;
            // Names compare in order only: other names may be the same members in
            // another order.
            if (!StringToken(m_a, m_pa, x, ex) || !StringToken(m_b, m_pb, y, ey) || x != y) return Verdict::Undecided;
            SkipSpace(m_a, m_pa);
            SkipSpace(m_b, m_pb);
            if (At(m_a, m_pa) != u':' || At(m_b, m_pb) != u':') return Verdict::Undecided;
            ++m_pa;
            ++m_pb;
            if (const Verdict v = Value(depth); v != Verdict::Alike) return v;
            if (const Verdict v = Separator(u'}', more); v != Verdict::Alike) return v;
        }
        return Verdict::Alike;
    }
    Verdict Elements(int depth) {
        bool empty = false;
        if (const Verdict v = Empty(u']', empty); v != Verdict::Alike || empty) return v;
        for (bool more = true; more;) {
            if (const Verdict v = Value(depth); v != Verdict::Alike) return v;
            if (const Verdict v = Separator(u']', more); v != Verdict::Alike) return v;
        }
        return Verdict::Alike;
    }
};

}  // namespace

bool SameJsonContent(QStringView a, QStringView b) {
    if (a == b) return true;
    // Texts that end alike are still read whole: only the parser says what is JSON.
    if (SideBySide(a, b).Compare() == SideBySide::Verdict::Different) return false;
    try {
        const std::unique_ptr<json::Node> x = json::Parse(a);
        const std::unique_ptr<json::Node> y = json::Parse(b);
        return x && y && SameNode(*x, *y);
    } catch (const json::EJsonException&) {
        return false;
    }
}

bool TStoredDocumentForm::Keeps(const rtl::Nullable<QString>& stored, const QString& written) {
    if (!stored.HasValue()) return false;
    const QString& text = stored.Value();
    if (text == written) return true;
    // A text known to hold what this program wrote before: another written text is
    // other content, as the program writes one content in one form.
    if (known && text == knownStored) return written == knownWritten;
    if (!SameJsonContent(text, written)) return false;
    knownStored = text;
    knownWritten = written;
    known = true;
    return true;
}

void TStoredDocumentForm::Stored(const QString& written) {
    knownStored = written;
    knownWritten = written;
    known = true;
}
