// Regular expressions for scripts on PCRE2 (16-bit code units, as QString holds
// them), with a match context that bounds every match.

#include "engine/expression/ScriptRegularExpressions.h"

// Must stand before the include: pcre2.h uses it to map the generic names, such as pcre2_compile,
// to the 16-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <utility>
#include <vector>

namespace scriptregex {

namespace {

// Memory the matcher's backtracking may take, in KiB.
constexpr uint32_t HeapLimitKiB = 20 * 1024;

// The buffer size is passed in code units, not bytes. PCRE2 returns the message length, or a
// negative number when it has no text for the code; then the bare number is shown.
QString ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof(buffer) / sizeof(buffer[0]));
    return n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n) : QStringLiteral("error %1").arg(code);
}

// Borrows the string's own storage, so the pointer must not outlive the string or a change to it.
PCRE2_SPTR Units(const QString& text) { return reinterpret_cast<PCRE2_SPTR>(text.utf16()); }

// One match: the offsets of the whole match and of every group (PCRE2_UNSET for a
// group that took no part).
using Match = std::vector<std::pair<PCRE2_SIZE, PCRE2_SIZE>>;

// Owns a compiled pattern with one match data block and one match context. Each search writes into
// that same block, even though All is const, so one instance must not be used by two threads at
// once.
class Pattern {
public:
    explicit Pattern(const QString& pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // The explicit length lets a pattern contain zero characters. PCRE2_UTF makes a surrogate
        // pair count as one character and has PCRE2 check the text for valid UTF-16.
        m_code = pcre2_compile(Units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), PCRE2_UTF, &error, &offset,
                               nullptr);
        if (!m_code)
            throw ERegularExpressionError(QStringLiteral("Error in regular expression at offset %1: %2")
                                              .arg(static_cast<qulonglong>(offset))
                                              .arg(ErrorText(error)));
        // Sized from the pattern, so the offset vector has room for the whole match and each
        // group.
        m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
        m_context = pcre2_match_context_create(nullptr);
        if (!m_data || !m_context) {
            // The destructor does not run when a constructor throws, so what was already allocated
            // has to be released here.
            Free();
            throw ERegularExpressionError(QStringLiteral("Regular expression: out of memory"));
        }
        // Both limits apply to each pcre2_match call, so a subject with many matches starts afresh
        // for each one.
        pcre2_set_match_limit(m_context, MatchLimit);
        pcre2_set_heap_limit(m_context, HeapLimitKiB);
        uint32_t groups = 0;
        pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &groups);
        m_groups = groups;
    }
    ~Pattern() { Free(); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Every match in the subject, left to right; an empty match is followed by a
    // search one character further on.
    std::vector<Match> All(const QString& subject, bool firstOnly = false) const {
        std::vector<Match> matches;
        const PCRE2_SIZE length = static_cast<PCRE2_SIZE>(subject.size());
        PCRE2_SIZE start = 0;
        uint32_t options = 0;
        // Example: "a*" on "baa" gives (0,0), then finds nothing non-empty at 0 and moves to 1,
        // gives (1,3), and ends with the empty match (3,3).
        for (;;) {
            const int rc = pcre2_match(m_code, Units(subject), length, start, options, m_data, m_context);
            if (rc == PCRE2_ERROR_NOMATCH) {
                // With no options the search has covered the whole rest, so a miss is final. After
                // an empty match it has tried one place, and the scan goes on unless that place is
                // the end.
                if (options == 0 || start >= length) break;
                // No non-empty match at the place of an empty one: one character on.
                ++start;
                // A start between the two halves of a surrogate pair would be rejected as a bad
                // UTF offset, so the step covers both units.
                if (start < length && subject.at(static_cast<qsizetype>(start)).isLowSurrogate()) ++start;
                options = 0;
                continue;
            }
            // Reached limits and invalid UTF-16 end here; matches found so far are dropped.
            if (rc < 0) throw ERegularExpressionError(QStringLiteral("Regular expression: ") + ErrorText(rc));
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_data);
            Match m;
            // The offsets are copied because the next search overwrites the vector. Each match
            // gets Groups() + 1 entries, which Expand relies on when it indexes by group number.
            for (uint32_t g = 0; g <= m_groups; ++g) m.emplace_back(ovector[2 * g], ovector[2 * g + 1]);
            matches.push_back(std::move(m));
            if (firstOnly) break;
            const PCRE2_SIZE begin = ovector[0];
            start = ovector[1];
            // After an empty match the same place is tried once more for a non-empty one; a plain
            // search from there would find the same empty match for ever.
            options = begin == start ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        }
        return matches;
    }

    uint32_t Groups() const { return m_groups; }
    int GroupNumber(const QString& name) const {
        // The lookup reads the name up to a zero unit. An unknown name gives a negative code,
        // which Expand turns into empty text.
        const QString terminated = name + QChar(0);
        return pcre2_substring_number_from_name(m_code, Units(terminated));
    }

private:
    void Free() {
        if (m_context) pcre2_match_context_free(m_context);
        if (m_data) pcre2_match_data_free(m_data);
        if (m_code) pcre2_code_free(m_code);
        m_context = nullptr;
        m_data = nullptr;
        m_code = nullptr;
    }
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_data = nullptr;
    pcre2_match_context* m_context = nullptr;
    uint32_t m_groups = 0;
};

QString Piece(const QString& text, PCRE2_SIZE from, PCRE2_SIZE to) {
    // Offsets are unsigned, so a reversed pair would wrap round in the subtraction below.
    if (from == PCRE2_UNSET || to == PCRE2_UNSET || to < from) return QString();
    return text.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from));
}

// The replacement text of one match (see Replace in the header).
QString Expand(const Pattern& pattern, const QString& input, const Match& m, const QString& replacement) {
    QString out;
    const qsizetype n = replacement.size();
    // The range check comes before the indexing: a number the pattern does not have, or a negative
    // one, yields empty text.
    auto group = [&](int g) { return g >= 0 && static_cast<uint32_t>(g) <= pattern.Groups() ? Piece(input, m[g].first, m[g].second) : QString(); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement.at(i);
        // A "\" or "$" at the very end has nothing to introduce and is copied.
        if ((c != QLatin1Char('\\') && c != QLatin1Char('$')) || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = replacement.at(i + 1);
        if (next == c) {
            out += c;
            ++i;
        } else if (next == QLatin1Char('&')) {
            out += group(0);
            ++i;
        } else if (next.isDigit() && next.unicode() < 128) {
            int number = next.digitValue();
            qsizetype used = 1;
            // A second digit counts only if that group exists: with three groups "$12" is group 1
            // followed by a literal "2", with twelve it is group 12. The test below 128 keeps out
            // digits of other scripts, which isDigit accepts.
            if (i + 2 < n && replacement.at(i + 2).isDigit() && replacement.at(i + 2).unicode() < 128) {
                const int two = number * 10 + replacement.at(i + 2).digitValue();
                if (static_cast<uint32_t>(two) <= pattern.Groups()) {
                    number = two;
                    used = 2;
                }
            }
            out += group(number);
            i += used;
        } else if (next == QLatin1Char('`')) {
            out += Piece(input, 0, m[0].first);
            ++i;
        } else if (next == QLatin1Char('\'')) {
            out += Piece(input, m[0].second, static_cast<PCRE2_SIZE>(input.size()));
            ++i;
        } else if (next == QLatin1Char('_')) {
            out += input;
            ++i;
        } else {
            // ${name} or ${n}; \g<name> or \g<n>.
            const bool dollar = c == QLatin1Char('$') && next == QLatin1Char('{');
            const bool backslash = c == QLatin1Char('\\') && next == QLatin1Char('g') && i + 2 < n &&
                                   replacement.at(i + 2) == QLatin1Char('<');
            const QChar close = dollar ? QLatin1Char('}') : QLatin1Char('>');
            const qsizetype open = dollar ? i + 2 : i + 3;
            const qsizetype end = (dollar || backslash) ? replacement.indexOf(close, open) : -1;
            // For an unknown sequence or a missing closing bracket only the introducing character
            // is written; the next pass copies what follows, so "$a" stays "$a".
            if (end < 0) {
                out += c;
                continue;
            }
            const QString name = replacement.mid(open, end - open);
            bool isNumber = false;
            const int number = name.toInt(&isNumber);
            out += group(isNumber ? number : pattern.GroupNumber(name));
            // Stops on the closing bracket; the loop's own increment steps past it.
            i = end;
        }
    }
    return out;
}

}  // namespace

bool IsMatch(const QString& input, const QString& pattern) {
    const Pattern p(pattern);
    return !p.All(input, true).empty();
}

QString Replace(const QString& input, const QString& pattern, const QString& replacement) {
    const Pattern p(pattern);
    QString out;
    PCRE2_SIZE last = 0;
    // Offsets refer to the unchanged input, so inserted text is never searched again.
    for (const Match& m : p.All(input)) {
        out += Piece(input, last, m[0].first);
        out += Expand(p, input, m, replacement);
        last = m[0].second;
    }
    out += Piece(input, last, static_cast<PCRE2_SIZE>(input.size()));
    return out;
}

QStringList Split(const QString& input, const QString& pattern) {
    const Pattern p(pattern);
    // Comes after the compilation, so a bad pattern raises its error for an empty input too.
    if (input.isEmpty()) return {QString()};
    QStringList pieces;
    PCRE2_SIZE last = 0;
    for (const Match& m : p.All(input)) {
        // An empty match at the start, at the end or where the previous one ended
        // splits nothing.
        const bool empty = m[0].first == m[0].second;
        // Splitting "abc" at the empty pattern skips the matches at 0 and 3 and gives "a", "b",
        // "c". A non-empty match at the start does split: "," on ",a" gives "" and "a".
        if (empty && (m[0].first == last || m[0].first == static_cast<PCRE2_SIZE>(input.size()))) continue;
        pieces << Piece(input, last, m[0].first);
        last = m[0].second;
    }
    // Added even when empty, so "a," at "," gives "a" and "".
    pieces << Piece(input, last, static_cast<PCRE2_SIZE>(input.size()));
    return pieces;
}

}  // namespace scriptregex
