// The REST client's masking of secrets in texts that are shown, logged or stored: one pass
// over the text that reads each structure it meets by its own rules (JSON members, also
// inside JSON strings and Qt's debug prints of maps and hashes, header fields and cookies,
// query strings and form bodies, percent-encoded values, command-line options, XML elements,
// YAML keys and blocks, PEM private keys, a URL's password) and falls back on heuristics
// only for names in free text.

#include "network/apibase.h"
#include "network/apibase_masking_p.h"
#include "network/nameverdict.h"

#include <QStringView>
#include <QVector>

#include <cstring>

namespace {

using namespace Masking;

const QString kMask = QStringLiteral("***");
// A percent-encoded value is decoded and looked into this many times over (a value encoded
// inside an encoded value), no more.
constexpr int kMaxDecodeDepth = 2;

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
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

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The characters of a header's or a form field's name; a form's name may be percent-encoded
// and hold brackets ("user%5Bpassword%5D", "user[password]").
bool isNameChar(QChar c)
{
    return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
           || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('%');
}

bool isOneOf(QChar c, const char *set)
{
    const ushort u = c.unicode();
    if (u == 0 || u > 127)
        return false;
    return std::strchr(set, char(u)) != nullptr;
}

ValueKind kindOfWord(QStringView value)
{
    if (value.isEmpty())
        return ValueKind::Text;
    int i = 0;
    if (value.at(0) == QLatin1Char('-') || value.at(0) == QLatin1Char('+'))
        ++i;
    bool digits = false;
    while (i < value.size() && (isDigit(value.at(i)) || value.at(i) == QLatin1Char('.'))) {
        digits = digits || isDigit(value.at(i));
        ++i;
    }
    if (digits && i == value.size())
        return ValueKind::Number;
    for (const char *literal : {"true", "false", "null", "yes", "no", "none", "on", "off"}) {
        if (value.compare(QLatin1String(literal), Qt::CaseInsensitive) == 0)
            return ValueKind::Literal;
    }
    return ValueKind::Text;
}

// Whether a word of prose after a bare "token:" is one: letters and digits mixed, or long
// and unbroken, or the start of a JSON web token.
bool looksSecret(QStringView word)
{
    if (word.startsWith(QLatin1String("eyJ")) || word.size() >= 16)
        return true;
    bool letter = false;
    bool digit = false;
    for (const QChar c : word) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    return word.size() >= 6 && letter && digit;
}

// Whether a path segment names what the segment after it is: a token or a session
// ("api/session/SECRETTOK44/refresh", "api/auth/token/eyJ..."), or the step of a link that
// carries one ("reset_password/TOK55Q7/", "verify/...").
bool namesSecretSegment(QStringView name)
{
    static const char *const steps[] = {"reset",        "verify",      "verification", "confirm",  "confirmation",
                                        "activate",     "activation",  "invite",       "invitation", "unlock",
                                        "recover",      "recovery",    "magic",        "magic_link", "magic-link",
                                        "sessions"};
    for (const char *step : steps) {
        if (name.compare(QLatin1String(step), Qt::CaseInsensitive) == 0)
            return true;
    }
    return NameVerdict(name).secret();
}

// The shell's working directories ("PWD=/home/anna", "OLDPWD=~/x") are no passwords.
bool isWorkingDirectory(QStringView name, QChar valueStart)
{
    return (name.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("oldpwd"), Qt::CaseInsensitive) == 0)
           && (valueStart == QLatin1Char('/') || valueStart == QLatin1Char('~'));
}

// The text as percent-encoding writes it in a query value: unreserved characters and "*"
// stay, every other one is escaped.
QString percentEncoded(const QString &text)
{
    QString encoded;
    const QByteArray bytes = text.toUtf8();
    for (const char byte : bytes) {
        const QChar c = QLatin1Char(byte);
        if (isLetter(c) || isDigit(c) || isOneOf(c, "-._~*"))
            encoded.append(c);
        else
            encoded.append(QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper());
    }
    return encoded;
}

// Whether the text at pos starts with the stem (in lower case), in any letter case.
bool stemAt(const ushort *text, int size, int pos, const char *stem)
{
    for (int i = 0; stem[i]; ++i) {
        if (pos + i >= size)
            return false;
        const ushort c = text[pos + i];
        const ushort lower = c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
        if (lower != ushort(stem[i]))
            return false;
    }
    return true;
}

// Whether the text holds a stem of a secret's name or the start of another form the masking
// reads: most texts (a large answer, a log line) hold none and are handed back at once. The
// stems cover every name NameVerdict takes.
bool mayHoldSecret(const QString &text)
{
    const ushort *chars = text.utf16();
    const int size = text.size();
    for (int pos = 0; pos < size; ++pos) {
        switch (chars[pos] | 0x20) {
        case 'p':
            if (stemAt(chars, size, pos, "pass") || stemAt(chars, size, pos, "pw"))
                return true;
            // "-p hunter2", "-phunter2": a password given as an option.
            if (chars[pos] == 'p' && pos > 0 && chars[pos - 1] == '-')
                return true;
            break;
        case 'e':
            if (stemAt(chars, size, pos, "eyj"))
                return true;
            break;
        // Steps of links that carry a token in their path ("reset_password/TOK55/").
        case 'r':
            if (stemAt(chars, size, pos, "reset") || stemAt(chars, size, pos, "recover"))
                return true;
            break;
        case 'v':
            if (stemAt(chars, size, pos, "verif"))
                return true;
            break;
        case 'i':
            if (stemAt(chars, size, pos, "invit"))
                return true;
            break;
        case 'u':
            if (stemAt(chars, size, pos, "unlock"))
                return true;
            break;
        case 'm':
            if (stemAt(chars, size, pos, "magic"))
                return true;
            break;

        case 's':
            if (stemAt(chars, size, pos, "secret") || stemAt(chars, size, pos, "sess"))
                return true;
            break;
        case 't':
            if (stemAt(chars, size, pos, "token"))
                return true;
            break;
        case 'j':
            if (stemAt(chars, size, pos, "jwt"))
                return true;
            break;
        case 'k':
            if (stemAt(chars, size, pos, "key"))
                return true;
            break;
        case 'a':
            if (stemAt(chars, size, pos, "authoriz") || stemAt(chars, size, pos, "activat"))
                return true;
            break;
        case 'c':
            if (stemAt(chars, size, pos, "cookie") || stemAt(chars, size, pos, "credential")
                || stemAt(chars, size, pos, "confirm"))
                return true;
            break;
        case '%' | 0x20:
            if (chars[pos] == '%')
                return true;
            break;
        case ':' | 0x20:
            if (chars[pos] == ':' && (stemAt(chars, size, pos, ":/") || stemAt(chars, size, pos, ":\\/")))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// The text with its secrets masked, built in one pass: every look ahead either ends where
// the next one may start, or is taken in whole, so no character is looked at more than a
// few times whatever the text holds.
class Masker
{
public:
    struct Cut
    {
        int start;
        int end;
        QString with;
    };

    explicit Masker(const QString &text, int depth = 0)
        : m_text(text)
        , m_size(text.size())
        , m_depth(depth)
    {
    }

    // The replacements, in the order of the text.
    const QVector<Cut> &scan()
    {
        int pos = 0;
        while (pos < m_size)
            pos = qMax(pos + 1, step(pos));
        return m_cuts;
    }

    QString run()
    {
        scan();
        if (m_cuts.isEmpty())
            return m_text;
        QString out;
        out.reserve(m_size);
        int copied = 0;
        for (const Cut &cut : qAsConst(m_cuts)) {
            out.append(m_text.constData() + copied, cut.start - copied);
            out.append(cut.with);
            copied = cut.end;
        }
        out.append(m_text.constData() + copied, m_size - copied);
        return out;
    }

private:
    QChar at(int pos) const { return pos >= 0 && pos < m_size ? m_text.at(pos) : QChar(); }
    QStringView view(int start, int end) const { return QStringView(m_text).mid(start, end - start); }
    bool startsWith(int pos, QLatin1String what) const { return QStringView(m_text).mid(pos).startsWith(what); }

    // Where the main pass goes on from pos.
    int step(int pos)
    {
        const QChar c = m_text.at(pos);
        if (c == QLatin1Char('"'))
            return quoted(pos);
        if (c == QLatin1Char('\'') && (pos == 0 || !isNameChar(m_text.at(pos - 1))))
            return singleQuoted(pos);
        if (c == QLatin1Char(':'))
            return userInfo(pos);
        if (c == QLatin1Char('<') && isLetter(at(pos + 1)))
            return element(pos);
        if (c == QLatin1Char('-'))
            return dash(pos);
        if (c == QLatin1Char('%') && pos >= m_encodedUntil && isEscape(m_text, pos))
            return encodedRun(pos);
        if (c == QLatin1Char('/'))
            return pathSegment(pos);
        if (isLetter(c) && (pos == 0 || !startsNoName(m_text.at(pos - 1))))
            return named(pos, false);
        return pos + 1;
    }

    // The line that pos is on, by its start.
    int lineOf(int pos)
    {
        blankLineBefore(pos);
        return m_lineStart;
    }

    // A letter after these goes on a word, it starts no name.
    static bool startsNoName(QChar c)
    {
        return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
               || c == QLatin1Char('%') || c == QLatin1Char(']') || c == QLatin1Char('[');
    }

    void replace(int start, int end, const QString &with)
    {
        if (end <= start && with.isEmpty())
            return;
        if (start < m_copied || view(start, end).compare(with) == 0)
            return;
        m_cuts.append({start, end, with});
        m_copied = end;
    }

    void mask(int start, int end)
    {
        if (end > start)
            replace(start, end, kMask);
    }

    // Whether only blanks stand between the start of the line and pos; followed along the
    // text once, as the positions asked for only grow.
    bool blankLineBefore(int pos)
    {
        for (; m_lineScanned < pos; ++m_lineScanned) {
            const QChar c = m_text.at(m_lineScanned);
            if (c == QLatin1Char('\n')) {
                m_lineBlank = true;
                m_lineStart = m_lineScanned + 1;
            } else if (!isSpace(c)) {
                m_lineBlank = false;
            }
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

    int skipBlanks(int pos) const
    {
        while (pos < m_size && isBlank(m_text.at(pos)))
            ++pos;
        return pos;
    }

    int lineEnd(int pos) const
    {
        while (pos < m_size && !isLineEnd(m_text.at(pos)))
            ++pos;
        return pos;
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

    // Whether level backslashes and the quote stand at pos.
    bool quoteAt(int pos, int level, QChar quote = QLatin1Char('"')) const
    {
        if (pos + level >= m_size || m_text.at(pos + level) != quote)
            return false;
        for (int i = pos; i < pos + level; ++i) {
            if (m_text.at(i) != QLatin1Char('\\'))
                return false;
        }
        return true;
    }

    // Where the closing quote of a string of that level starts (its backslashes first), the
    // content starting at from; a string left open ends with its line.
    int stringClose(int from, int level, QChar quote = QLatin1Char('"')) const
    {
        int backslashes = 0;
        for (int i = from; i < m_size; ++i) {
            const QChar c = m_text.at(i);
            if (c == quote && (quote == QLatin1Char('"') ? quoteOfLevel(backslashes, level) : backslashes % 2 == 0))
                return i - (quote == QLatin1Char('"') ? level : 0);
            if (c == QLatin1Char('\n'))
                return i;
            backslashes = c == QLatin1Char('\\') ? backslashes + 1 : 0;
        }
        return m_size;
    }

    // Past the closing quote that stringClose() found (or at the end of the open string).
    int pastClose(int close, int level, QChar quote = QLatin1Char('"')) const
    {
        return quoteAt(close, quote == QLatin1Char('"') ? level : 0, quote)
                   ? close + (quote == QLatin1Char('"') ? level : 0) + 1
                   : close;
    }

    // A quoted value at start (after as many backslashes as its level): its content goes,
    // the quotes stay. Returns where the value ends.
    int maskQuotedValue(int start)
    {
        int level = 0;
        while (at(start + level) == QLatin1Char('\\'))
            ++level;
        const QChar quote = at(start + level);
        const int from = start + level + 1;
        const int close = stringClose(from, quote == QLatin1Char('"') ? level : 0, quote);
        mask(from, close);
        return pastClose(close, level, quote);
    }

    bool quotedValueAt(int pos) const
    {
        int level = 0;
        while (at(pos + level) == QLatin1Char('\\'))
            ++level;
        const QChar c = at(pos + level);
        return c == QLatin1Char('"') || (level == 0 && c == QLatin1Char('\''));
    }

    // Past the bracket that closes the array or object opening at from, skipping the strings
    // of its level; one left open ends with the text.
    int compoundEnd(int from, int level, QChar quote = QLatin1Char('"')) const
    {
        int depth = 0;
        bool inString = false;
        int backslashes = 0;
        for (int i = from; i < m_size; ++i) {
            const QChar c = m_text.at(i);
            if (c == quote && (quote == QLatin1Char('"') ? quoteOfLevel(backslashes, level) : backslashes % 2 == 0)) {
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

    // Past the parenthesis that closes the one at from, skipping quoted texts: the debug
    // print of a map or a list.
    int parenthesesEnd(int from) const
    {
        int depth = 0;
        bool inString = false;
        int backslashes = 0;
        for (int i = from; i < m_size; ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('"') && backslashes % 2 == 0) {
                inString = !inString;
            } else if (!inString) {
                if (c == QLatin1Char('(')) {
                    ++depth;
                } else if (c == QLatin1Char(')')) {
                    if (--depth == 0)
                        return i + 1;
                }
            }
            backslashes = c == QLatin1Char('\\') ? backslashes + 1 : 0;
        }
        return m_size;
    }

    // --- JSON and Qt's debug prints ----------------------------------------------------

    // A quote at pos: a JSON member's name ("name": value, at any level of nesting inside
    // JSON strings), a key of a printed dictionary ("name" = value) or a pair of Qt's debug
    // print of a hash (("name", value)). Returns where to go on.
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
        const QStringView name = view(pos + 1, end);
        int next = close + 1;
        while (next < m_size && isSpace(m_text.at(next)))
            ++next;
        if (at(next) == QLatin1Char(':'))
            return member(name, level, next + 1, QLatin1Char('"'));
        if (level == 0 && at(next) == QLatin1Char('=') && at(next + 1) != QLatin1Char('='))
            return member(name, level, next + (at(next + 1) == QLatin1Char('>') ? 2 : 1), QLatin1Char('"'));
        if (at(next) == QLatin1Char(',') && level == 0 && pos > 0 && m_text.at(pos - 1) == QLatin1Char('('))
            return debugPair(name, next + 1, true);
        return pos + 1;
    }

    // A single quote at pos: a key of a dictionary as Python prints it ('name': value).
    int singleQuoted(int pos)
    {
        int end = pos + 1;
        while (end < m_size && end - pos <= kMaxNameChecked && isNameChar(m_text.at(end)))
            ++end;
        if (end == pos + 1 || at(end) != QLatin1Char('\''))
            return pos + 1;
        const int next = skipBlanks(end + 1);
        if (at(next) == QLatin1Char(':'))
            return member(view(pos + 1, end), 0, next + 1, QLatin1Char('\''));
        if (at(next) == QLatin1Char('=') && at(next + 1) == QLatin1Char('>'))
            return member(view(pos + 1, end), 0, next + 2, QLatin1Char('\''));
        return pos + 1;
    }

    // The value of a member whose name has been read, from after its colon.
    int member(QStringView name, int level, int from, QChar quote)
    {
        // The name is looked at before the value is measured: a value that is no secret is
        // gone through once, by the main pass, however deep it nests.
        const NameVerdict verdict(name);
        if (!verdict.secret())
            return from < m_looseUntil ? looseValue(from, level, quote) : from;
        int start = from;
        while (start < m_size && isSpace(m_text.at(start)))
            ++start;
        const QChar c = at(start);
        if (isWorkingDirectory(name, at(start + (quoteAt(start, level, quote) ? level + 1 : 0))))
            return from;
        const bool text = quoteAt(start, level, quote) || (level == 0 && quoteAt(start, 0, QLatin1Char('\'')));
        const QChar valueQuote = text && at(start + level) == QLatin1Char('\'') ? QLatin1Char('\'') : quote;
        const bool compound = !text && (c == QLatin1Char('[') || c == QLatin1Char('{'));
        const bool number = !text && !compound && (c == QLatin1Char('-') || isDigit(c));
        // A bare word as YAML or a printed dictionary writes it: up to the member's end.
        int wordEnd = start;
        if (!text && !compound && !number && level == 0 && start < m_size && !isOneOf(c, ",}]\"\\")
            && !isLineEnd(c)) {
            while (wordEnd < m_size && !isLineEnd(m_text.at(wordEnd)) && !isOneOf(m_text.at(wordEnd), ",}];\"\\"))
                ++wordEnd;
            while (wordEnd > start && isBlank(m_text.at(wordEnd - 1)))
                --wordEnd;
        }
        const bool word = wordEnd > start;
        if (!text && !compound && !number && !word)
            return from;
        ValueKind kind = text ? ValueKind::Text : compound ? ValueKind::Compound : ValueKind::Number;
        if (word)
            kind = kindOfWord(view(start, wordEnd));
        if (verdict.of(kind) == Secrecy::None || (word && kind != ValueKind::Text))
            return from;
        // An object under a word that is also prose ("session", "token") is read member by
        // member: its counts and times stay, a text in it that looks like a secret goes.
        if (compound && verdict.of(kind) == Secrecy::Ambiguous) {
            if (from >= m_looseUntil)
                m_looseUntil = compoundEnd(start, level, quote);
            return from;
        }
        const int quoteLevel = valueQuote == QLatin1Char('"') ? level : 0;
        int end = -1;
        if (text) {
            const int content = start + quoteLevel + 1;
            const int close = stringClose(content, quoteLevel, valueQuote);
            end = pastClose(close, quoteLevel, valueQuote);
            // An empty value ("", [], {}) shows that nothing was given, and stays.
            if (close == content)
                return end;
            const QString q = QString(quoteLevel, QLatin1Char('\\')) + valueQuote;
            replace(start, end, q + kMask + q);
            return end;
        }
        if (compound) {
            end = compoundEnd(start, level, quote);
            int inside = start + 1;
            while (inside < end && isSpace(m_text.at(inside)))
                ++inside;
            if (inside == end - 1)
                return end;
        } else if (number) {
            end = start + 1;
            while (end < m_size && (isDigit(m_text.at(end)) || isOneOf(m_text.at(end), ".eE+-")))
                ++end;
        } else {
            mask(start, wordEnd);
            return wordEnd;
        }
        const QString q = QString(level, QLatin1Char('\\')) + quote;
        replace(start, end, q + kMask + q);
        return end;
    }

    // A member's value inside an object under an ambiguous name, from after its colon: a text
    // that looks like a secret goes. Returns where to go on.
    int looseValue(int from, int level, QChar quote)
    {
        const int start = skipBlanks(from);
        if (!quoteAt(start, level, quote))
            return from;
        const int content = start + level + 1;
        const int close = stringClose(content, level, quote);
        if (close == content || !looksSecret(view(content, close)))
            return from;
        const int end = pastClose(close, level, quote);
        const QString q = QString(level, QLatin1Char('\\')) + quote;
        replace(start, end, q + kMask + q);
        return end;
    }

    // The value of a pair of Qt's debug print of a hash, from after the comma: a quoted text,
    // a variant holding one, a number or a map ("QVariant(QString, \"T\")", "QVariant(int,
    // 5)", "QVariant(QVariantMap, QMap(...))"), or a text printed without quotes. A pair
    // whose name is no secret is left to the main pass, which finds the pairs inside it.
    int debugPair(QStringView name, int from, bool quotedName)
    {
        const NameVerdict verdict(name);
        if (!verdict.secret())
            return from;
        int start = skipBlanks(from);
        static const QLatin1String variant("QVariant(");
        if (startsWith(start, variant)) {
            int comma = start + variant.size();
            while (comma < m_size && comma - start < kMaxTypeName && m_text.at(comma) != QLatin1Char(',')
                   && m_text.at(comma) != QLatin1Char(')'))
                ++comma;
            if (at(comma) != QLatin1Char(','))
                return from;
            start = skipBlanks(comma + 1);
        }
        if (at(start) == QLatin1Char('"')) {
            const int close = stringClose(start + 1, 0);
            if (close > start + 1) {
                mask(start + 1, close);
                return pastClose(close, 0);
            }
            return from;
        }
        // A map, a list or another object printed with its type: taken whole.
        int type = start;
        while (type < m_size && (isLetter(m_text.at(type)) || isDigit(m_text.at(type)) || m_text.at(type) == QLatin1Char(':')))
            ++type;
        if (type > start && at(type) == QLatin1Char('(')) {
            const int end = parenthesesEnd(type);
            mask(start, end);
            return end;
        }
        int end = start;
        while (end < m_size && !isLineEnd(m_text.at(end)) && !closesDebugValue(end))
            ++end;
        const Secrecy secrecy = verdict.of(kindOfWord(view(start, end)));
        if (end == start || secrecy == Secrecy::None
            || (secrecy == Secrecy::Ambiguous && !quotedName && !looksSecret(view(start, end))))
            return end;
        mask(verdict.authorization() ? afterScheme(start) : start, end);
        return end;
    }

    // A ")" that ends a value printed without quotes: the pair's or the map's end.
    bool closesDebugValue(int pos) const
    {
        if (m_text.at(pos) != QLatin1Char(')'))
            return false;
        const QChar next = at(pos + 1);
        return next.isNull() || next == QLatin1Char('(') || next == QLatin1Char(')') || isSpace(next)
               || next == QLatin1Char(',');
    }

    // --- names in text: headers, forms, options, cookies --------------------------------

    // A word at pos that may name a header field ("Name: value"), a field of a query string
    // or form body ("name=value"), an assignment ("name = value"), a command-line option
    // ("--name value") or a pair of Qt's debug print without quotes ("(name, value)").
    int named(int pos, bool option)
    {
        if (!option && m_text.at(pos) == QLatin1Char('e') && startsWith(pos, QLatin1String("eyJ"))) {
            const int encoded = encodedJson(pos);
            if (encoded > pos)
                return encoded;
        }
        int end = pos + 1;
        while (end < m_size && isNameChar(m_text.at(end)))
            ++end;
        const QStringView name = view(pos, end);
        const int next = skipBlanks(end);
        if (at(next) == QLatin1Char(':') && !option)
            return headerField(pos, name, next + 1, end);
        if (at(end) == QLatin1Char('='))
            return formField(pos, name, end + 1, option);
        // "name = value", and "name => value" as PHP, Perl and Ruby write a map.
        if (next > end && at(next) == QLatin1Char('=') && at(next + 1) == QLatin1Char('>') && !option)
            return formField(pos, name, skipBlanks(next + 2), false);
        if (next > end && at(next) == QLatin1Char('=') && at(next + 1) != QLatin1Char('=') && !option)
            return formField(pos, name, skipBlanks(next + 1), false);
        if (option && isBlank(at(end)))
            return optionValue(name, next, end);
        if (at(end) == QLatin1Char(',') && pos > 0 && m_text.at(pos - 1) == QLatin1Char('('))
            return qMax(end, debugPair(name, end + 1, false));
        if (at(end) == QLatin1Char('(') && at(end + 1) == QLatin1Char('"') && name == QLatin1String("QNetworkCookie"))
            return cookies(end + 2, true);
        if (m_depth < kMaxDecodeDepth && pos >= m_encodedUntil && name.contains(QLatin1Char('%'))) {
            maskEncoded(pos, end);
            m_encodedUntil = end;
        }
        if (!option && next > end && next < m_size && !isLineEnd(m_text.at(next))) {
            // A log-in as a .netrc file writes it: "machine h login anna password hunter2".
            // A machine starts an entry; its login goes on it, on its line or the next.
            const bool entry = name == QLatin1String("machine") || name == QLatin1String("default");
            if (entry || ((name == QLatin1String("login") || name == QLatin1String("account")) && inNetrc(pos))) {
                const int line = lineOf(pos);
                if (line != m_netrcLine) {
                    m_netrcLine = line;
                    m_netrcLineEnd = lineEnd(pos);
                }
            } else if (name.contains(QLatin1String("pass"), Qt::CaseInsensitive)
                     || name.contains(QLatin1String("pw"), Qt::CaseInsensitive))
                return qMax(end, spacedValue(pos, name, end, next));
        }
        return end;
    }

    // A value after a password's name and blanks, without a sign between them: a .netrc
    // file's "password hunter2", a table's "password<TAB>hunter2", or prose that quotes one
    // ("password hunter2 was refused"). Prose about a password ("the password is kept") stays.
    int spacedValue(int pos, QStringView name, int end, int start)
    {
        const NameVerdict verdict(name);
        if (!verdict.password())
            return end;
        const bool netrc = inNetrc(pos);
        const bool tab = m_text.at(end) == QLatin1Char('\t');
        if (quotedValueAt(start))
            return netrc || tab ? maskQuotedValue(start) : end;
        int valueEnd = start;
        while (valueEnd < m_size && !isSpace(m_text.at(valueEnd)))
            ++valueEnd;
        const QStringView value = view(start, valueEnd);
        const bool text = kindOfWord(value) == ValueKind::Text;
        if (!netrc && !(text && (tab || looksSecret(value))))
            return end;
        mask(start, valueEnd);
        return valueEnd;
    }

    // Whether the word at pos is part of a .netrc entry: on the line of its machine or its
    // login, or first on the line after it.
    bool inNetrc(int pos)
    {
        if (m_netrcLine < 0)
            return false;
        const int line = lineOf(pos);
        const int after = m_netrcLineEnd + (at(m_netrcLineEnd) == QLatin1Char('\r') ? 2 : 1);
        return line == m_netrcLine || (line == after && blankLineBefore(pos));
    }

    // A run of base64 from pos that starts as encoded JSON does ("eyJ" is "{\"" encoded): a web
    // token ("header.payload.signature") goes whole, other encoded JSON when it holds a
    // secret. Returns where it ends, or pos when it is left to the main pass.
    int encodedJson(int pos)
    {
        int end = pos;
        int dots = 0;
        const auto urlChar = [this](int i) {
            const QChar c = at(i);
            return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-');
        };
        while (end < m_size) {
            if (urlChar(end) || m_text.at(end) == QLatin1Char('=')) {
                ++end;
            } else if (m_text.at(end) == QLatin1Char('.') && dots < 2 && urlChar(end + 1)) {
                ++dots;
                ++end;
            } else {
                break;
            }
        }
        if (dots == 2 && end - pos >= kMinEncodedJson) {
            mask(pos, end);
            return end;
        }
        if (dots > 0 || m_depth >= kMaxDecodeDepth)
            return pos;
        // Plain base64 may hold "+" and "/" where the URL form has "-" and "_".
        bool plain = false;
        while (end < m_size
               && (urlChar(end) || isOneOf(m_text.at(end), "+/="))) {
            plain = plain || isOneOf(m_text.at(end), "+/");
            ++end;
        }
        if (end - pos < kMinEncodedJson)
            return pos;
        const QByteArray decoded = QByteArray::fromBase64(
            view(pos, end).toLatin1(), plain ? QByteArray::Base64Encoding : QByteArray::Base64UrlEncoding);
        const QString json = QString::fromUtf8(decoded);
        if (!mayHoldSecret(json))
            return pos;
        Masker inner(json, m_depth + 1);
        if (inner.scan().isEmpty())
            return pos;
        mask(pos, end);
        return end;
    }

    // A path segment that names what the next one is ("/session/", "/reset_password/"): the
    // next one goes when it looks like a secret. Returns where to go on.
    int pathSegment(int slash)
    {
        int end = slash + 1;
        while (end < m_size && end - slash <= kMaxNameChecked && isNameChar(m_text.at(end))
               && m_text.at(end) != QLatin1Char('%'))
            ++end;
        if (end == slash + 1 || at(end) != QLatin1Char('/') || !namesSecretSegment(view(slash + 1, end)))
            return slash + 1;
        const int start = end + 1;
        int stop = start;
        while (stop < m_size && !isSpace(m_text.at(stop)) && !isOneOf(m_text.at(stop), "/?#\"'\\&;,)]}<>"))
            ++stop;
        if (stop == start || !looksSecret(view(start, stop)))
            return slash + 1;
        mask(start, stop);
        return stop;
    }

    // A header field: a field of its own line masks the rest of the line (a password may hold
    // blanks) or, with nothing after the colon or a block sign, the lines indented under it
    // (a YAML key); one inside a line masks a word so that the fields after it stay readable;
    // a cookie header masks the value of each cookie.
    int headerField(int pos, QStringView name, int afterColon, int nameEnd)
    {
        const int start = skipBlanks(afterColon);
        // "https://": no field; the address is looked at from its colon on.
        if (afterColon - 1 == nameEnd && at(afterColon) == QLatin1Char('/'))
            return nameEnd;
        // The name first: a value under a name that is no secret's is left to the main pass.
        const NameVerdict verdict(name);
        if (!verdict.secret())
            return nameEnd;
        const bool ownLine = blankLineBefore(pos);
        if (start == m_size || isLineEnd(m_text.at(start)))
            return ownLine ? qMax(nameEnd, indentedBlock(pos - m_lineStart, start)) : nameEnd;
        // What the value is, from its start: a value left as it is will be looked at again.
        int wordEnd = start;
        while (wordEnd < m_size && wordEnd - start < kMaxWordLooked && !isSpace(m_text.at(wordEnd))
               && !isOneOf(m_text.at(wordEnd), kWordEnds))
            ++wordEnd;
        const Secrecy secrecy = verdict.of(kindOfWord(view(start, wordEnd)));
        if (secrecy == Secrecy::None || isWorkingDirectory(name, at(start)))
            return nameEnd;
        // A flag says whether there is one ("secret: false"), it is none.
        if (kindOfWord(view(start, wordEnd)) == ValueKind::Literal
            && (!ownLine || lineEnd(wordEnd) == skipBlanks(wordEnd)))
            return nameEnd;
        if (verdict.cookie())
            return cookies(start, verdict.setCookie());
        // A count is no secret under a bare word ("pass: 12 of 12").
        if (secrecy == Secrecy::Ambiguous
            && (kindOfWord(view(start, wordEnd)) != ValueKind::Text || (!ownLine && !looksSecret(view(start, wordEnd)))))
            return nameEnd;
        if (ownLine && isBlockSign(start))
            return qMax(nameEnd, indentedBlock(pos - m_lineStart, lineEnd(start)));
        if (quotedValueAt(start))
            return maskQuotedValue(start);
        const bool authorization = verdict.authorization();
        const int valueStart = authorization ? afterScheme(start) : start;
        // An authorization is a scheme and its credentials or a token alone; more words
        // without a scheme are a message about one ("Authorization: success is false...").
        if (authorization && valueStart == start) {
            const int next = skipBlanks(wordEnd);
            const bool alone = next == m_size || isLineEnd(m_text.at(next)) || !ownLine;
            const QStringView word = view(start, wordEnd);
            if (!alone || isOneOf(m_text.at(start), "{[(") || !(looksSecret(word) || word.size() >= 8))
                return nameEnd;
        }
        int end = valueStart;
        if (ownLine) {
            end = lineEnd(valueStart);
            while (end > valueStart && isBlank(m_text.at(end - 1)))
                --end;
        } else {
            end = valueStart == start ? wordEnd : valueStart;
            while (end < m_size && !isSpace(m_text.at(end))) {
                // A comma or semicolon with no blank after it is inside the value ("ab,cd"),
                // unless another field follows it.
                if (isOneOf(m_text.at(end), kWordEnds)) {
                    const QChar next = at(end + 1);
                    if (!isOneOf(m_text.at(end), ",;") || next.isNull() || isSpace(next) || isOneOf(next, kWordEnds)
                        || fieldAt(end + 1) || headerAt(end + 1))
                        break;
                }
                ++end;
            }
        }
        mask(valueStart, end);
        return qMax(end, nameEnd);
    }

    // A YAML block scalar's sign ("|", ">", with its modifiers) alone on the rest of the line.
    bool isBlockSign(int pos) const
    {
        if (at(pos) != QLatin1Char('|') && at(pos) != QLatin1Char('>'))
            return false;
        int end = pos + 1;
        while (end < m_size && (isDigit(m_text.at(end)) || isOneOf(m_text.at(end), "+-")))
            ++end;
        end = skipBlanks(end);
        return end == m_size || isLineEnd(m_text.at(end));
    }

    // The lines after from that are indented deeper than a key at keyIndent: their text
    // goes, the first line's indentation stays. Returns where the block ends.
    int indentedBlock(int keyIndent, int from)
    {
        int pos = from;
        int first = -1;
        int last = -1;
        while (pos < m_size) {
            // Past the line break ending the line before.
            if (m_text.at(pos) == QLatin1Char('\r'))
                ++pos;
            if (pos >= m_size || m_text.at(pos) != QLatin1Char('\n'))
                break;
            ++pos;
            const int content = skipBlanks(pos);
            const int end = lineEnd(content);
            if (content == end) {
                pos = end;
                continue;
            }
            if (content - pos <= keyIndent)
                break;
            if (first < 0)
                first = content;
            last = end;
            pos = end;
        }
        if (first < 0)
            return from;
        mask(first, last);
        return last;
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
                const int next = skipBlanks(end);
                if (next < m_size && !isSpace(m_text.at(next)))
                    return next;
            }
        }
        return start;
    }

    // Whether a field ("name=") starts at pos: a value runs on over a ";" or "," that is no
    // separator ("password=hun;ter2").
    bool fieldAt(int pos) const
    {
        if (!isLetter(at(pos)))
            return false;
        int end = pos + 1;
        while (end < m_size && end - pos <= kMaxNameChecked && isNameChar(m_text.at(end)))
            ++end;
        return at(end) == QLatin1Char('=');
    }

    // Whether a header field ("Name:") starts at pos.
    bool headerAt(int pos) const
    {
        if (!isLetter(at(pos)))
            return false;
        int end = pos + 1;
        while (end < m_size && end - pos <= kMaxNameChecked && isNameChar(m_text.at(end)))
            ++end;
        return at(skipBlanks(end)) == QLatin1Char(':');
    }

    // The end of a value written without quotes in a query string, a form body or an
    // assignment: the next field, the fragment, a blank, the end of the quoted text or of
    // the brackets it stands in. Commas, semicolons, brackets and apostrophes inside it are
    // part of it.
    int plainValueEnd(int start) const
    {
        int end = start;
        for (; end < m_size; ++end) {
            const QChar c = m_text.at(end);
            if (isSpace(c) || isOneOf(c, "&#\"\\<"))
                break;
            const QChar next = at(end + 1);
            if (isOneOf(c, ";,") && (next.isNull() || isSpace(next) || fieldAt(end + 1)))
                break;
            if (isOneOf(c, ")]}") && (next.isNull() || isSpace(next) || isOneOf(next, ",;)]}\"'&")))
                break;
        }
        return end;
    }

    // The value of a field "name=value" (or "name = value") from start.
    int formField(int pos, QStringView name, int start, bool option)
    {
        // A value under a name that is no secret's is left to the main pass: it may hold an
        // address with a password, or percent-encoded fields.
        const NameVerdict verdict(name);
        if (!verdict.secret() || isWorkingDirectory(name, at(start)))
            return start;
        const bool ownLine = !option && blankLineBefore(pos) && m_text.at(start - 1) != QLatin1Char('=');
        if (quotedValueAt(start))
            return maskQuotedValue(start);
        // "Authorization=Basic YWRt": the scheme stays readable, as in a header.
        const int valueStart = verdict.authorization() ? afterScheme(start) : start;
        int end = plainValueEnd(valueStart);
        // "name = value" alone on its line, as a configuration file writes it: the whole rest.
        if (ownLine && end < m_size && isBlank(m_text.at(end))) {
            end = lineEnd(end);
            while (end > valueStart && isBlank(m_text.at(end - 1)))
                --end;
        }
        const ValueKind kind = kindOfWord(view(valueStart, end));
        const Secrecy secrecy = verdict.of(kind);
        // A count, a flag ("secret=false"), or prose after an option: gone through once, here.
        if (secrecy == Secrecy::None || kind == ValueKind::Literal
            || (option && secrecy == Secrecy::Ambiguous && !looksSecret(view(valueStart, end))))
            return end;
        mask(valueStart, end);
        return end;
    }

    // A dash at pos: a PEM private key's begin line, or a command-line option ("--password
    // hunter2", "--password=hunter2").
    int dash(int pos)
    {
        static const QLatin1String pemBegin("-----BEGIN ");
        if (startsWith(pos, pemBegin))
            return privateKey(pos, pos + pemBegin.size());
        if (pos > 0 && !isSpace(m_text.at(pos - 1)) && !isOneOf(m_text.at(pos - 1), "\"'([{,="))
            return pos + 1;
        int letter = pos + 1;
        if (at(letter) == QLatin1Char('-'))
            ++letter;
        if (!isLetter(at(letter)))
            return pos + 1;
        const bool single = letter == pos + 1;
        // A user given as an option ("-u admin", "--user=admin") makes "-p" on its line the
        // password: "connect -u admin -p hunter2", "mysql -uroot -phunter2".
        if ((single && at(letter) == QLatin1Char('u'))
            || (!single && startsWith(letter, QLatin1String("user")) && !isNameChar(at(letter + 4))))
            m_userLine = lineOf(pos);
        if (single && at(letter) == QLatin1Char('p'))
            return passwordOption(letter);
        return named(letter, true);
    }

    // "-p" at letter, with its value attached ("-phunter2") or as the next word.
    int passwordOption(int letter)
    {
        const bool user = m_userLine >= 0 && m_userLine == lineOf(letter);
        int attached = letter + 1;
        if (at(attached) == QLatin1Char('='))
            ++attached;
        int end = attached;
        while (end < m_size && !isSpace(m_text.at(end)))
            ++end;
        if (end > attached) {
            // Without a user, only a value that looks like a password is one: "-pthread",
            // "-pipe", "-print-file-name=x" and "-p1" are options of their own.
            const QStringView value = view(attached, end);
            bool plain = true;
            for (const QChar c : value)
                plain = plain && (c.isLetterOrNumber() || isOneOf(c, "!#$%&*+@^_~"));
            if ((user && kindOfWord(value) == ValueKind::Text) || (plain && looksSecret(value))) {
                mask(attached, end);
                return end;
            }
            return named(letter, true);
        }
        if (!user)
            return named(letter, true);
        const int start = skipBlanks(end);
        if (start >= m_size || isLineEnd(m_text.at(start)) || m_text.at(start) == QLatin1Char('-'))
            return end;
        if (quotedValueAt(start))
            return maskQuotedValue(start);
        int valueEnd = start;
        while (valueEnd < m_size && !isSpace(m_text.at(valueEnd)))
            ++valueEnd;
        // A number after "-p" is a port or a process as often as a password.
        if (kindOfWord(view(start, valueEnd)) == ValueKind::Text)
            mask(start, valueEnd);
        return valueEnd;
    }

    // The value of an option given as the next word.
    int optionValue(QStringView name, int start, int nameEnd)
    {
        if (at(start) == QLatin1Char('-'))
            return nameEnd;
        const NameVerdict verdict(name);
        if (quotedValueAt(start))
            return verdict.secret() ? maskQuotedValue(start) : nameEnd;
        int end = start;
        while (end < m_size && !isSpace(m_text.at(end)))
            ++end;
        const QStringView value = view(start, end);
        // "-u user:password", as curl and other tools take a log-in.
        if (name == QLatin1String("u") || name == QLatin1String("user")) {
            const int colon = int(value.indexOf(QLatin1Char(':')));
            if (colon < 0)
                return nameEnd;
            mask(start + colon + 1, end);
            return end;
        }
        const Secrecy secrecy = verdict.of(kindOfWord(value));
        if (secrecy == Secrecy::None || (secrecy == Secrecy::Ambiguous && !looksSecret(value)))
            return nameEnd;
        // A short word of letters after an option in prose ("use --token to ...") is prose.
        bool letters = true;
        for (const QChar c : value)
            letters = letters && c.isLetter();
        if (letters && value.size() < 4)
            return nameEnd;
        mask(start, end);
        return end;
    }

    // The cookies of a header or of a printed cookie from start: in a "Cookie" header each
    // cookie's value goes; in a "Set-Cookie" header (and a printed QNetworkCookie) the
    // cookie's value goes and its attributes ("Path", "Expires") stay. Ends at the line's
    // end, a quote or a backslash (the end of a JSON string holding the header).
    int cookies(int start, bool setCookie)
    {
        int pos = start;
        bool first = true;
        while (pos < m_size) {
            pos = skipBlanks(pos);
            int nameEnd = pos;
            while (nameEnd < m_size && !isSpace(m_text.at(nameEnd)) && !isOneOf(m_text.at(nameEnd), "=;,\"\\"))
                ++nameEnd;
            pos = nameEnd;
            if (at(pos) == QLatin1Char('=')) {
                const int valueStart = pos + 1;
                int valueEnd = valueStart;
                if (at(valueStart) == QLatin1Char('"')) {
                    valueEnd = valueStart + 1;
                    while (valueEnd < m_size && !isLineEnd(m_text.at(valueEnd)) && m_text.at(valueEnd) != QLatin1Char('"'))
                        ++valueEnd;
                    if (first || !setCookie)
                        mask(valueStart + 1, valueEnd);
                    pos = at(valueEnd) == QLatin1Char('"') ? valueEnd + 1 : valueEnd;
                } else {
                    while (valueEnd < m_size && !isSpace(m_text.at(valueEnd)) && !isOneOf(m_text.at(valueEnd), ";,\"\\"))
                        ++valueEnd;
                    if (first || !setCookie)
                        mask(valueStart, valueEnd);
                    pos = valueEnd;
                }
            }
            first = false;
            if (at(pos) != QLatin1Char(';'))
                break;
            ++pos;
        }
        return qMax(pos, start);
    }

    // --- other forms ---------------------------------------------------------------------

    // "<name>value</name>": the text of an element whose name names a secret.
    int element(int pos)
    {
        int end = pos + 1;
        while (end < m_size && isNameChar(m_text.at(end)))
            ++end;
        if (!NameVerdict(view(pos + 1, end)).secret())
            return pos + 1;
        // Attributes up to the tag's end, on its line.
        int close = end;
        while (close < m_size && close - end <= kMaxNameChecked && !isLineEnd(m_text.at(close))
               && !isOneOf(m_text.at(close), "<>"))
            ++close;
        if (at(close) != QLatin1Char('>') || at(close - 1) == QLatin1Char('/'))
            return pos + 1;
        const int start = close + 1;
        int stop = start;
        while (stop < m_size && m_text.at(stop) != QLatin1Char('<'))
            ++stop;
        int first = start;
        while (first < stop && isSpace(m_text.at(first)))
            ++first;
        int last = stop;
        while (last > first && isSpace(m_text.at(last - 1)))
            --last;
        mask(first, last);
        return stop;
    }

    // "-----BEGIN ... PRIVATE KEY-----" at pos, the label from labelStart: the key's body up
    // to its end line (or to the end of the string holding it) goes; the begin and end lines
    // and the line breaks around the body stay.
    int privateKey(int pos, int labelStart)
    {
        int labelEnd = labelStart;
        while (labelEnd < m_size && labelEnd - labelStart <= 40
               && (isLetter(m_text.at(labelEnd)) || isDigit(m_text.at(labelEnd)) || m_text.at(labelEnd) == QLatin1Char(' ')))
            ++labelEnd;
        static const QLatin1String dashes("-----");
        if (!startsWith(labelEnd, dashes) || !view(labelStart, labelEnd).contains(QLatin1String("PRIVATE KEY")))
            return pos + 1;
        const int bodyStart = labelEnd + dashes.size();
        static const QLatin1String pemEnd("-----END");
        int end = bodyStart;
        for (; end < m_size; ++end) {
            const QChar c = m_text.at(end);
            if (c == QLatin1Char('-') && startsWith(end, pemEnd))
                break;
            if (!(isLetter(c) || isDigit(c) || isSpace(c) || isOneOf(c, "+/=\\:,-")))
                break;
        }
        // A quote ends the string that holds the key: its backslashes belong to it.
        int bodyEnd = end;
        if (at(end) == QLatin1Char('"'))
            bodyEnd -= backslashesBefore(end);
        // The line breaks around the body, plain or escaped, stay.
        const auto isBreak = [this](int i) {
            const QChar c = m_text.at(i);
            return isSpace(c) || c == QLatin1Char('\\')
                   || ((c == QLatin1Char('n') || c == QLatin1Char('r')) && i > 0 && m_text.at(i - 1) == QLatin1Char('\\'));
        };
        int first = bodyStart;
        while (first < bodyEnd && (isSpace(m_text.at(first)) || m_text.at(first) == QLatin1Char('\\')
                                   || ((m_text.at(first) == QLatin1Char('n') || m_text.at(first) == QLatin1Char('r'))
                                       && m_text.at(first - 1) == QLatin1Char('\\'))))
            ++first;
        int last = bodyEnd;
        while (last > first && isBreak(last - 1))
            --last;
        mask(first, last);
        return qMax(end, pos + 1);
    }

    // "scheme://user:password@host" (also with the slashes escaped as JSON writes them,
    // "https:\/\/"): the password goes. The user information ends at the first "@" before
    // the address's path, query or fragment.
    int userInfo(int colon)
    {
        int start = colon + 1;
        for (int slash = 0; slash < 2; ++slash) {
            while (at(start) == QLatin1Char('\\') && start - colon < 8)
                ++start;
            if (at(start) != QLatin1Char('/'))
                return colon + 1;
            ++start;
        }
        if (colon == 0 || !(isLetter(m_text.at(colon - 1)) || isDigit(m_text.at(colon - 1))))
            return start;
        // A password may hold an "@" its writer did not encode: the last one ends it.
        int end = start;
        int separator = -1;
        int atSign = -1;
        while (end < m_size) {
            const QChar c = m_text.at(end);
            if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('"')
                || c == QLatin1Char('\\') || isSpace(c))
                break;
            if (c == QLatin1Char('@'))
                atSign = end;
            else if (c == QLatin1Char(':') && separator < 0 && atSign < 0)
                separator = end;
            ++end;
        }
        if (atSign < 0)
            return start;
        if (separator >= 0 && atSign > separator + 1)
            mask(separator + 1, atSign);
        return atSign + 1;
    }

    // A run of percent-encoded text from pos ("%2Fcb%3Faccess_token%3DAT9").
    int encodedRun(int pos)
    {
        int end = pos;
        while (end < m_size && (isLetter(m_text.at(end)) || isDigit(m_text.at(end)) || isOneOf(m_text.at(end), "%._~+-!*")))
            ++end;
        if (m_depth < kMaxDecodeDepth)
            maskEncoded(pos, end);
        m_encodedUntil = end;
        // Whatever the run holds as it stands is looked at by the main pass too.
        return pos + 1;
    }

    // The percent-encoded text between start and end, decoded and masked as a text of its
    // own; what goes there goes here, encoded as the text is.
    void maskEncoded(int start, int end)
    {
        if (start < m_copied)
            return;
        QString decoded;
        QVector<int> origin;
        decoded.reserve(end - start);
        origin.reserve(end - start + 1);
        bool escaped = false;
        for (int i = start; i < end; ++i) {
            origin.append(i);
            if (isEscape(m_text, i) && i + 2 < end) {
                decoded.append(QChar(hexValue(m_text.at(i + 1)) * 16 + hexValue(m_text.at(i + 2))));
                i += 2;
                escaped = true;
            } else {
                decoded.append(m_text.at(i));
            }
        }
        origin.append(end);
        if (!escaped || !mayHoldSecret(decoded))
            return;
        Masker inner(decoded, m_depth + 1);
        for (const Cut &cut : inner.scan())
            replace(origin.at(cut.start), origin.at(cut.end), percentEncoded(cut.with));
    }

    // What ends a header's value inside a line: the next field, the brackets or the quotes
    // around the header.
    static constexpr const char *kWordEnds = ",;)]}\"'\\";
    static constexpr int kMaxJsonName = 200;
    static constexpr int kMaxWordLooked = 64;
    static constexpr int kMaxTypeName = 40;
    // Shorter runs of "eyJ..." are words, not encoded JSON.
    static constexpr int kMinEncodedJson = 16;

    const QString &m_text;
    const int m_size;
    const int m_depth;
    QVector<Cut> m_cuts;
    int m_copied = 0;
    int m_lineScanned = 0;
    int m_lineStart = 0;
    bool m_lineBlank = true;
    int m_encodedUntil = 0;
    // Where the object under an ambiguous name that the pass is in ends.
    int m_looseUntil = 0;
    // The start of the line that named a .netrc machine or login, and of the one that gave
    // a user as an option; -1 for none.
    int m_netrcLine = -1;
    int m_netrcLineEnd = -1;
    int m_userLine = -1;
};

} // namespace

QString ApiBase::maskSecrets(const QString &text)
{
    // Most texts name no secret at all, and a large answer is then handed back at once.
    if (!mayHoldSecret(text))
        return text;
    return Masker(text).run();
}
