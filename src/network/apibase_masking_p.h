#pragma once

// Limits, kinds and small helpers shared by the files that mask secrets in the REST client's
// texts (ApiBase::maskSecrets and the names it judges); not part of ApiBase's interface.

#include <QChar>
#include <QStringView>

namespace Masking {

// Longer names are no names of secrets anyone gives.
constexpr int kMaxNameChecked = 200;

// What a name's value turned out to be: a count, a flag or nothing given is no secret under
// names that only speak of one ("tokens": 3, "password_min_length": 8).
enum class ValueKind { Text, Number, Literal, Compound };

// How surely a name names a secret. A short bare word ("token", "pass", "pw", "session") is
// also a word of prose ("Refresh user token: success is false", "tests pass: 12"): where the text gives
// it no structure (a field inside a line of prose) its value counts only when it looks like
// a secret.
enum class Secrecy { None, Ambiguous, Named };

inline bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

inline int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - '0';
    const ushort lower = c.toLower().unicode();
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

inline bool isEscape(QStringView text, int pos)
{
    return pos + 2 < text.size() && text.at(pos) == QLatin1Char('%') && hexValue(text.at(pos + 1)) >= 0
           && hexValue(text.at(pos + 2)) >= 0;
}

} // namespace Masking
