/*
 * Judges from a name alone whether the value under it is a secret. The constructor does all the
 * work: splitWords() cuts the name into lower-case words, then judge() tests the last word first
 * and the words in front of it after, and the first rule that fits ends the judging. A name that
 * reaches no decide() keeps the header's defaults, which mean no secret.
 */
#include "network/nameverdict.h"

#include <cstring>

namespace Masking {

namespace {

// Looks inside the word, so that run-together names such as "userpassword" match too; the other
// lists compare whole words.
bool holdsPassword(const NameWord &word)
{
    return word.contains("password") || word.contains("passwd");
}

// Owners of a key that is a secret: "api_key", "private key", "ssh_key" (a table's "key" is none).
bool ownsSecretKey(const NameWord &word)
{
    return word.isOneOf({"api", "private", "secret", "access", "client", "signing", "encryption", "master", "ssh",
                         "auth", "app", "aes", "hmac", "shared", "session"});
}

// Words that alone name a secret.
bool isSecretWord(const NameWord &word)
{
    return holdsPassword(word)
           || word.isOneOf({"passphrase", "passcode", "pwd", "secret", "authorization", "cookie", "credential", "apikey",
                            "privatekey", "secretkey", "sshkey", "jwt"})
           || word.endsWith("sessionid") || word.endsWith("sessid");
}

bool isSecretPlural(const NameWord &word)
{
    return word.isOneOf({"passwords", "passphrases", "passcodes", "secrets", "cookies", "credentials", "apikeys",
                         "privatekeys", "jwts"});
}

// A word in front that makes a name speak of a secret ("password_confirm", "secret_answer").
bool isSecretStem(const NameWord &word)
{
    return holdsPassword(word) || word.isOneOf({"secret", "passphrase", "passcode"});
}

// Words after a secret's name that still name its value, in some form or copy of it.
bool namesValue(const NameWord &word)
{
    return word.isOneOf({"value", "values", "string", "str", "data", "text", "b64", "base64", "hex", "pem", "der",
                         "raw", "enc", "encrypted", "hash", "digest", "plain", "plaintext", "confirm", "confirmation",
                         "again", "repeat", "repeated", "new", "old", "current", "verify", "verification", "check",
                         "input"});
}

// Words after a secret's name that speak about it: when it changed, what rules it follows,
// which question guards it ("password_policy", "password_changed_at", "secret_question").
bool speaksAbout(const NameWord &word)
{
    return word.isOneOf({"policy", "policies", "changed", "change", "at", "on", "date", "time", "timestamp",
                         "question", "questions", "type", "kind", "format", "rule", "rules", "strength", "length",
                         "len", "age", "expires", "expiry", "expiration", "expired", "required", "enabled",
                         "disabled", "set", "reset", "updated", "created", "modified", "last", "min", "max",
                         "count", "url", "uri", "link", "path", "file", "filename", "field", "label", "name",
                         "status", "mode", "version", "level", "score", "valid", "validity", "lifetime", "ttl",
                         "in", "manager", "prompt"});
}

} // namespace

NameVerdict::NameVerdict(QStringView name)
{
    // The buffers splitWords() fills hold kMaxNameChecked characters and a terminator, so a longer
    // name must not get there.
    if (name.size() > kMaxNameChecked)
        return;
    splitWords(name);
    if (m_count == 0)
        return;
    judge();
}

void NameVerdict::splitWords(QStringView name)
{
    char original[kMaxNameChecked + 1];
    int size = 0;
    for (int i = 0; i < name.size(); ++i) {
        ushort c = name.at(i).unicode();
        // An escape's three characters become one: "api%5Fkey" is read as "api_key". The text can
        // only shrink, so it fits the buffer.
        if (isEscape(name, i)) {
            c = ushort(hexValue(name.at(i + 1)) * 16 + hexValue(name.at(i + 2)));
            i += 2;
        }
        // A letter of another alphabet is a letter of no secret's name.
        original[size++] = c < 128 ? char(c) : 'x';
    }
    bool stem = false;
    for (int i = 0; i < size; ++i)
        m_lower[i] = original[i] >= 'A' && original[i] <= 'Z' ? char(original[i] - 'A' + 'a') : original[i];
    m_lower[size] = 0;
    // A name with none of these parts gets no words and is not judged. A secret word added to the
    // lists above must therefore contain one of them, as "pwd" contains "pw".
    for (const char *candidate : {"pass", "secret", "token", "pw", "jwt", "key", "authoriz", "cookie", "sess",
                                  "credential"})
        stem = stem || std::strstr(m_lower, candidate);
    if (!stem)
        return;
    const auto isUpper = [&](int i) { return original[i] >= 'A' && original[i] <= 'Z'; };
    const auto isLower = [&](int i) { return original[i] >= 'a' && original[i] <= 'z'; };
    const auto isAlnum = [&](int i) {
        return isUpper(i) || isLower(i) || (original[i] >= '0' && original[i] <= '9') || original[i] == 'x';
    };
    int start = -1;
    for (int i = 0; i <= size; ++i) {
        const bool inWord = i < size && isAlnum(i);
        const bool startsWord = inWord && start >= 0 && isUpper(i)
                                && (isLower(i - 1) || (i + 1 < size && isLower(i + 1) && isUpper(i - 1)));
        if (start >= 0 && (!inWord || startsWord)) {
            if (m_count < kMaxWords)
                m_words[m_count++] = NameWord(m_lower + start, i - start);
            start = -1;
        }
        if (inWord && start < 0)
            start = i;
    }
}

void NameVerdict::judge()
{
    int count = m_count;
    if (count > 1 && m_words[count - 1].isNumber())
        --count;
    NameWord last = m_words[count - 1];
    // Value words keep their digits, or "b64" and "base64" would no longer match their list;
    // "token2" becomes "token".
    if (!namesValue(last))
        last = last.withoutNumber();
    m_authorization = last.is("authorization");
    m_password = holdsPassword(last) || last.isOneOf({"passphrase", "passcode", "pwd"});
    m_cookie = last.is("cookie");
    for (int i = 0; i + 1 < count && m_cookie; ++i)
        m_setCookie = m_setCookie || m_words[i].is("set");
    // Exactly these two words: a longer name such as "old_project_token" goes on and is judged a
    // token.
    if (count == 2 && m_words[0].is("project") && m_words[1].is("token"))
        return;
    const NameWord previous = count > 1 ? m_words[count - 2] : NameWord();

    // Only a name of one word is ambiguous: "pass" is, while "user_pass" falls to a rule below
    // that names it a secret.
    if (count == 1 && last.isOneOf({"token", "pass", "pw", "session"}))
        return decide(Secrecy::Ambiguous, false);
    // Asked before isSecretWord(), which "passwords" passes as well: the other way round, a plain
    // count under "passwords" would be a secret.
    if (isSecretPlural(last))
        return decide(Secrecy::Named, true);
    if (isSecretWord(last) || last.isOneOf({"pass", "pw"}) || last.endsWith("token"))
        return decide(Secrecy::Named, false);
    if (last.endsWith("tokens"))
        return decide(Secrecy::Named, true);
    // A lone "key" has an empty previous word and "sort_key" an unlisted one, so neither fits.
    if ((last.is("key") || last.is("keys")) && ownsSecretKey(previous))
        return decide(Secrecy::Named, last.is("keys"));
    if (last.is("id") && previous.is("session"))
        return decide(Secrecy::Named, false);

    // The two flags differ in what they ask of the last word: after a token or key it has to name
    // a value, after a password or secret it only must not speak about it. So "token_type" is no
    // secret and "password_hint" is one.
    bool secretInFront = false;
    bool tokenInFront = false;
    for (int i = 0; i + 1 < count; ++i) {
        const NameWord &word = m_words[i];
        if (isSecretStem(word))
            secretInFront = true;
        else if (isSecretWord(word) || word.endsWith("token") || word.isOneOf({"pass", "pw"})
                 || ((word.is("key") || word.is("keys")) && i > 0 && ownsSecretKey(m_words[i - 1])))
            tokenInFront = true;
    }
    if ((secretInFront || tokenInFront) && namesValue(last))
        return decide(Secrecy::Named, false);
    // Countable: "password_attempts" with the number 3 is no secret, with a text it is one.
    if (secretInFront && !speaksAbout(last))
        return decide(Secrecy::Named, true);
}

void NameVerdict::decide(Secrecy secrecy, bool countable)
{
    m_secrecy = secrecy;
    m_countable = countable;
}

} // namespace Masking
