// The REST client's masking of secrets in texts that are shown or logged: one pass over the
// text that finds JSON members (also inside JSON strings and in Qt's debug form of a hash),
// header fields, query strings and form bodies, and a URL's password.

#include "network/apibase.h"

#include <QRegularExpression>
#include <QStringView>

#include <cstring>

namespace {

const QString kMask = QStringLiteral("***");
// Longer names are no names of secrets anyone gives.
constexpr int kMaxNameChecked = 200;

// What a name's value turned out to be: a count, a flag or nothing given is no secret under
// names that only speak of one ("tokens": 3, "password_min_length": 8).
enum class ValueKind { Text, Number, Literal, Compound };

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isSpace(QChar c)
{
    return isBlank(c) || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f')
           || c == QLatin1Char('\v');
}

// The characters of a header's or a form field's name; a form's name may be percent-encoded
// and hold brackets ("user%5Bpassword%5D", "user[password]").
bool isNameChar(QChar c)
{
    return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
           || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('%');
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - '0';
    const ushort lower = c.toLower().unicode();
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The name's words in lower case: split at every character that is no letter or digit
// (percent escapes decoded first) and where a lower-case letter meets an upper-case one
// ("X-Api-Key", "api_key", "apiKey" and "APIKey" are all "api key").
QStringList wordsOf(QStringView name)
{
    QString decoded;
    decoded.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        if (name.at(i) == QLatin1Char('%') && i + 2 < name.size() && hexValue(name.at(i + 1)) >= 0
            && hexValue(name.at(i + 2)) >= 0) {
            decoded.append(QChar(hexValue(name.at(i + 1)) * 16 + hexValue(name.at(i + 2))));
            i += 2;
        } else {
            decoded.append(name.at(i));
        }
    }
    QStringList words;
    QString word;
    for (int i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded.at(i);
        if (!c.isLetterOrNumber()) {
            if (!word.isEmpty())
                words.append(word.toLower());
            word.clear();
            continue;
        }
        const bool startsWord = !word.isEmpty() && c.isUpper()
                                && (word.back().isLower()
                                    || (i + 1 < decoded.size() && decoded.at(i + 1).isLower() && word.back().isUpper()));
        if (startsWord) {
            words.append(word.toLower());
            word.clear();
        }
        word.append(c);
    }
    if (!word.isEmpty())
        words.append(word.toLower());
    return words;
}

// Most names hold none of these, and are let go without being split into words.
bool mayNameSecret(QStringView name)
{
    static const char *const stems[] = {"pass", "secret", "token", "pwd", "key", "authoriz", "cookie", "session", "credential"};
    // The name in lower case, as far as the longest name worth a look.
    char lower[kMaxNameChecked + 1];
    const int size = int(qMin<qsizetype>(name.size(), kMaxNameChecked));
    for (int i = 0; i < size; ++i) {
        const ushort c = name.at(i).unicode();
        if (c == '%')
            return true;
        lower[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c < 128 ? char(c) : '?';
    }
    lower[size] = 0;
    for (const char *stem : stems) {
        if (std::strstr(lower, stem))
            return true;
    }
    return false;
}

bool holdsPassword(const QString &word)
{
    return word.contains(QLatin1String("password")) || word.contains(QLatin1String("passwd"));
}

// Whether the value of a name is a secret. The name's last word says what the value is: a
// password ("newPassword", "user[password]"), a secret ("client_secret", not "secretary"), a
// token ("X-User-Token", "csrftoken", not "token_type"), an API or private key, an
// authorization, a cookie, a session id, credentials. A secret word further in front names a
// secret too ("PasswordConfirm") unless the value is a count or a flag
// ("password_min_length": 8). A plural with a number counts ("tokens": 3). The project's
// "project_token" is the project's id, no secret. A bare "token" counts only where the caller
// says it is a name (not in prose such as "Refresh user token: ...").
bool isSecretName(QStringView name, bool bareTokenIsSecret, ValueKind kind, QString *lastWord = nullptr)
{
    if (!mayNameSecret(name))
        return false;
    const QStringList words = wordsOf(name);
    if (words.isEmpty())
        return false;
    if (lastWord)
        *lastWord = words.last();
    if (words.size() == 2 && words.at(0) == QLatin1String("project") && words.at(1) == QLatin1String("token"))
        return false;
    const bool countable = kind == ValueKind::Number || kind == ValueKind::Literal;
    const QString &last = words.last();
    const QString previous = words.size() > 1 ? words.at(words.size() - 2) : QString();

    static const QStringList secretWords{"passphrase", "pwd",        "secret",    "authorization", "cookie",
                                         "sessionid",  "credential", "apikey",    "privatekey",    "secretkey"};
    static const QStringList pluralWords{"passwords", "passphrases", "secrets", "cookies", "credentials", "apikeys"};
    static const QStringList keyOwners{"api", "private", "secret", "access", "client", "signing", "encryption", "master"};
    if (pluralWords.contains(last))
        return !countable;
    if (holdsPassword(last) || secretWords.contains(last))
        return true;
    if (last.endsWith(QLatin1String("tokens")))
        return !countable;
    if (last.endsWith(QLatin1String("token")))
        return bareTokenIsSecret || words.size() > 1 || last.size() > 5;
    if ((last == QLatin1String("key") || last == QLatin1String("keys")) && keyOwners.contains(previous))
        return !(countable && last == QLatin1String("keys"));
    if (last == QLatin1String("id") && previous == QLatin1String("session"))
        return true;
    for (int i = 0; i + 1 < words.size(); ++i) {
        const QString &word = words.at(i);
        if (holdsPassword(word) || word == QLatin1String("secret") || word == QLatin1String("passphrase"))
            return !countable;
    }
    return false;
}

// The text with its secrets masked, built in one pass: every look ahead either ends where
// the next one may start, or is taken in whole, so no character is looked at more than a
// few times whatever the text holds.
class Masker
{
public:
    explicit Masker(const QString &text)
        : m_text(text)
        , m_size(text.size())
    {
    }

    QString run()
    {
        int pos = 0;
        while (pos < m_size) {
            const QChar c = at(pos);
            if (c == QLatin1Char('"'))
                pos = quoted(pos);
            else if (c == QLatin1Char(':') && at(pos + 1) == QLatin1Char('/') && at(pos + 2) == QLatin1Char('/'))
                pos = userInfo(pos);
            else if (isLetter(c) && (pos == 0 || !startsNoName(at(pos - 1))))
                pos = named(pos);
            else
                ++pos;
        }
        if (m_copied == 0)
            return m_text;
        m_out.append(m_text.constData() + m_copied, m_size - m_copied);
        return m_out;
    }

private:
    QChar at(int pos) const { return pos < m_size ? m_text.at(pos) : QChar(); }

    // A letter after these goes on a word, it starts no name.
    static bool startsNoName(QChar c)
    {
        return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
               || c == QLatin1Char('%') || c == QLatin1Char(']') || c == QLatin1Char('[');
    }

    void replace(int start, int end, const QString &with)
    {
        if (QStringView(m_text).mid(start, end - start).compare(with) == 0)
            return;
        if (m_copied == 0 && m_out.isEmpty())
            m_out.reserve(m_size);
        m_out.append(m_text.constData() + m_copied, start - m_copied);
        m_out.append(with);
        m_copied = end;
    }

    // Whether only blanks stand between the start of the line and pos; followed along the
    // text once, as the positions asked for only grow.
    bool blankLineBefore(int pos)
    {
        for (; m_lineScanned < pos; ++m_lineScanned) {
            const QChar c = m_text.at(m_lineScanned);
            if (c == QLatin1Char('\n'))
                m_lineBlank = true;
            else if (!isSpace(c))
                m_lineBlank = false;
        }
        return m_lineBlank;
    }

    int backslashesBefore(int pos) const
    {
        int count = 0;
        while (pos - count - 1 >= 0 && m_text.at(pos - count - 1) == QLatin1Char('\\'))
            ++count;
        return count;
    }

    // Whether a quote after so many backslashes stands at the level of JSON text whose
    // quotes have level backslashes: 0 for JSON, 1 for JSON inside a JSON string ("\""), 3
    // inside that one, and so on. At each level an escaped backslash doubles what precedes.
    static bool quoteOfLevel(int backslashes, int level)
    {
        const int step = level + 1;
        if ((step & level) == 0)
            return backslashes % (2 * step) == level;
        return backslashes == level;
    }

    // A quote at pos: a JSON member's name ("name": value, at any level of nesting inside
    // JSON strings) or a pair of Qt's debug form of a hash (("name", value)). Returns where
    // to go on.
    int quoted(int pos)
    {
        const int level = backslashesBefore(pos);
        int end = pos + 1;
        while (end < m_size && end - pos <= kMaxJsonName) {
            const QChar c = m_text.at(end);
            if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('\n'))
                break;
            ++end;
        }
        // The closing quote of the name, after as many backslashes as the opening one.
        int close = end;
        while (close < m_size && m_text.at(close) == QLatin1Char('\\'))
            ++close;
        if (end == pos + 1 || close - end != level || at(close) != QLatin1Char('"'))
            return pos + 1;
        const QStringView name = QStringView(m_text).mid(pos + 1, end - pos - 1);
        int next = close + 1;
        while (next < m_size && isSpace(m_text.at(next)))
            ++next;
        if (at(next) == QLatin1Char(':'))
            return member(name, level, next + 1);
        if (at(next) == QLatin1Char(',') && level == 0 && pos > 0 && m_text.at(pos - 1) == QLatin1Char('('))
            return debugPair(name, next + 1);
        return pos + 1;
    }

    // The value of a JSON member whose name has been read, from after its colon.
    int member(QStringView name, int level, int from)
    {
        int start = from;
        while (start < m_size && isSpace(m_text.at(start)))
            ++start;
        const int quoteSize = level + 1;
        const QChar c = at(start);
        const bool text = quoteAt(start, level);
        const bool compound = !text && (c == QLatin1Char('[') || c == QLatin1Char('{'));
        const bool number = !text && !compound && (c == QLatin1Char('-') || isDigit(c));
        if (!text && !compound && !number)
            return from;
        // The name is looked at before the value is measured: a value that is no secret is
        // gone through once, by the main pass, however deep it nests.
        if (!isSecretName(name, true, text ? ValueKind::Text : compound ? ValueKind::Compound : ValueKind::Number))
            return from;
        int end = -1;
        if (text) {
            end = stringEnd(start + quoteSize, level);
            // An empty value ("", [], {}) shows that nothing was given, and stays.
            if (end == start + 2 * quoteSize)
                return end;
        } else if (compound) {
            end = compoundEnd(start, level);
            int inside = start + 1;
            while (inside < end && isSpace(m_text.at(inside)))
                ++inside;
            if (inside == end - 1)
                return end;
        } else {
            end = start + 1;
            while (end < m_size && (isDigit(m_text.at(end)) || QStringLiteral(".eE+-").contains(m_text.at(end))))
                ++end;
        }
        const QString quote = QString(level, QLatin1Char('\\')) + QLatin1Char('"');
        replace(start, end, quote + kMask + quote);
        return end;
    }

    // Whether level backslashes and a quote stand at pos.
    bool quoteAt(int pos, int level) const
    {
        if (pos + level >= m_size || m_text.at(pos + level) != QLatin1Char('"'))
            return false;
        for (int i = pos; i < pos + level; ++i) {
            if (m_text.at(i) != QLatin1Char('\\'))
                return false;
        }
        return true;
    }

    // Past the closing quote of a string of that level whose content starts at from; a string
    // left open ends with its line.
    int stringEnd(int from, int level) const
    {
        int backslashes = 0;
        for (int i = from; i < m_size; ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('"') && quoteOfLevel(backslashes, level))
                return i + 1;
            if (c == QLatin1Char('\n'))
                return i;
            backslashes = c == QLatin1Char('\\') ? backslashes + 1 : 0;
        }
        return m_size;
    }

    // Past the bracket that closes the array or object opening at from, skipping the strings
    // of its level; one left open ends with the text.
    int compoundEnd(int from, int level) const
    {
        int depth = 0;
        bool inString = false;
        int backslashes = 0;
        for (int i = from; i < m_size; ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('"') && quoteOfLevel(backslashes, level)) {
                inString = !inString;
            } else if (!inString) {
                if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
                    ++depth;
                } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
                    if (--depth == 0)
                        return i + 1;
                }
            }
            backslashes = c == QLatin1Char('\\') ? backslashes + 1 : 0;
        }
        return m_size;
    }

    // The value of a pair of Qt's debug form of a hash, from after the comma: a quoted text,
    // or a variant holding one or a number ("QVariant(QString, \"T\")", "QVariant(int, 5)").
    int debugPair(QStringView name, int from)
    {
        int start = from;
        while (start < m_size && isBlank(m_text.at(start)))
            ++start;
        static const QLatin1String variant("QVariant(");
        if (QStringView(m_text).mid(start).startsWith(variant)) {
            int comma = start + variant.size();
            while (comma < m_size && comma - start < kMaxTypeName && m_text.at(comma) != QLatin1Char(',')
                   && m_text.at(comma) != QLatin1Char(')'))
                ++comma;
            if (at(comma) != QLatin1Char(','))
                return from;
            start = comma + 1;
            while (start < m_size && isBlank(m_text.at(start)))
                ++start;
        }
        if (at(start) == QLatin1Char('"')) {
            const int end = stringEnd(start + 1, 0);
            if (end > start + 2 && isSecretName(name, true, ValueKind::Text))
                replace(start, end, QLatin1Char('"') + kMask + QLatin1Char('"'));
            return end;
        }
        int end = start;
        while (end < m_size && m_text.at(end) != QLatin1Char(')') && !isSpace(m_text.at(end)))
            ++end;
        if (end > start && isSecretName(name, true, ValueKind::Text))
            replace(start, end, kMask);
        return qMax(end, from);
    }

    // A word at pos that may name a header field ("Name: value") or a field of a query
    // string or form body ("name=value").
    int named(int pos)
    {
        int end = pos + 1;
        while (end < m_size && isNameChar(m_text.at(end)))
            ++end;
        const QStringView name = QStringView(m_text).mid(pos, end - pos);
        int next = end;
        while (next < m_size && isBlank(m_text.at(next)))
            ++next;
        if (at(next) == QLatin1Char(':'))
            return headerField(pos, name, next + 1, end);
        if (at(end) == QLatin1Char('=') && startsFormField(pos))
            return formField(name, end + 1);
        return end;
    }

    static bool startsFormFieldAfter(QChar c)
    {
        return c == QLatin1Char('?') || c == QLatin1Char('&') || c == QLatin1Char(';') || c == QLatin1Char('#')
               || c == QLatin1Char('"') || isSpace(c);
    }

    bool startsFormField(int pos) const { return pos == 0 || startsFormFieldAfter(m_text.at(pos - 1)); }

    // A header field: a field of its own line masks the rest of the line (a password may hold
    // blanks), one inside a line masks a word so that the fields after it stay readable, and
    // a cookie masks the rest of its line wherever it stands.
    int headerField(int pos, QStringView name, int afterColon, int nameEnd)
    {
        int start = afterColon;
        while (start < m_size && isBlank(m_text.at(start)))
            ++start;
        // "https://": no field; the address is looked at from its colon on.
        if (start == m_size || isSpace(m_text.at(start))
            || (afterColon - 1 == nameEnd && at(afterColon) == QLatin1Char('/')))
            return nameEnd;
        const bool ownLine = blankLineBefore(pos);
        QString last;
        if (!isSecretName(name, ownLine, ValueKind::Text, &last))
            return nameEnd;
        if (last == QLatin1String("authorization"))
            start = afterScheme(start);
        int end = start;
        if (ownLine || last.startsWith(QLatin1String("cookie"))) {
            while (end < m_size && m_text.at(end) != QLatin1Char('\n'))
                ++end;
            if (end > start && m_text.at(end - 1) == QLatin1Char('\r'))
                --end;
        } else {
            while (end < m_size && !isSpace(m_text.at(end)) && !QStringLiteral(",;)]}").contains(m_text.at(end)))
                ++end;
        }
        if (end > start)
            replace(start, end, kMask);
        return qMax(end, nameEnd);
    }

    // Past an authorization's scheme and its blanks ("Bearer ", "Basic "); the scheme stays
    // readable.
    int afterScheme(int start) const
    {
        static const QLatin1String schemes[] = {QLatin1String("Bearer"),    QLatin1String("Basic"),
                                                QLatin1String("Digest"),    QLatin1String("Token"),
                                                QLatin1String("Negotiate"), QLatin1String("NTLM")};
        for (const QLatin1String &scheme : schemes) {
            const int end = start + scheme.size();
            if (QStringView(m_text).mid(start).startsWith(scheme, Qt::CaseInsensitive) && end < m_size
                && isBlank(m_text.at(end))) {
                int next = end;
                while (next < m_size && isBlank(m_text.at(next)))
                    ++next;
                if (next < m_size && !isSpace(m_text.at(next)))
                    return next;
            }
        }
        return start;
    }

    // A value of a query string or form body runs to the next field, the fragment, a blank
    // or the end of the quoted text it stands in; commas and apostrophes are part of it.
    int formField(QStringView name, int start)
    {
        int end = start;
        while (end < m_size && !isSpace(m_text.at(end)) && !QStringLiteral("&#;\"\\").contains(m_text.at(end)))
            ++end;
        if (end > start && isSecretName(name, true, ValueKind::Text))
            replace(start, end, kMask);
        return end;
    }

    // "scheme://user:password@host": the password goes. The user information ends at the
    // first "@" before the address's path, query or fragment.
    int userInfo(int colon)
    {
        const int start = colon + 3;
        if (colon == 0 || !(isLetter(m_text.at(colon - 1)) || isDigit(m_text.at(colon - 1))))
            return start;
        int end = start;
        int separator = -1;
        while (end < m_size) {
            const QChar c = m_text.at(end);
            if (c == QLatin1Char('@') || c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')
                || c == QLatin1Char('"') || c == QLatin1Char('\\') || isSpace(c))
                break;
            if (c == QLatin1Char(':') && separator < 0)
                separator = end;
            ++end;
        }
        if (at(end) != QLatin1Char('@'))
            return start;
        if (separator >= 0 && end > separator + 1)
            replace(separator + 1, end, kMask);
        return end + 1;
    }

    static constexpr int kMaxJsonName = 200;
    static constexpr int kMaxTypeName = 40;

    const QString &m_text;
    const int m_size;
    QString m_out;
    int m_copied = 0;
    int m_lineScanned = 0;
    bool m_lineBlank = true;
};

} // namespace

QString ApiBase::maskSecrets(const QString &text)
{
    // Most texts name no secret at all, and a large answer is then handed back at once. The
    // stems cover every name isSecretName() takes.
    static const QRegularExpression secretStem(
        QStringLiteral("pass|secret|token|pwd|key|authoriz|cookie|session|credential|%|://"),
        QRegularExpression::CaseInsensitiveOption);
    if (!secretStem.match(text).hasMatch())
        return text;
    return Masker(text).run();
}
