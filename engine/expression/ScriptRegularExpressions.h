#pragma once
// Regular expressions for scripts: the PCRE dialect with no options (case counts,
// one line), every match bounded by a match limit and a memory limit, so a pattern
// from a script cannot hold the application up. A pattern that does not compile,
// a subject that is not valid UTF-16 and a match that reaches a limit raise
// ERegularExpressionError with PCRE's message.

#include "platform/rtl/Exception.h"

#include <QString>
#include <QStringList>

class ERegularExpressionError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERegularExpressionError"); }
};

namespace scriptregex {

// Matching steps one match may take.
constexpr uint32_t MatchLimit = 1'000'000;

// Whether the pattern matches anywhere in the input.
bool IsMatch(const QString& input, const QString& pattern);
// The input with every match replaced. In the replacement, "\0", "$0", "\&" and
// "$&" stand for the match, "\n" and "$n" (one or two digits) and "${n}",
// "${name}" and "\g<name>" for a group, "\`" and "$`" for the text before the
// match, "\'" and "$'" for the text after it, "\_" and "$_" for the whole input;
// "\\" and "$$" for the character itself. Other characters are copied.
QString Replace(const QString& input, const QString& pattern, const QString& replacement);
// The pieces of the input between matches, in order (an empty input gives one
// empty piece; an empty match at the start or end of the input splits nothing).
QStringList Split(const QString& input, const QString& pattern);

}  // namespace scriptregex
