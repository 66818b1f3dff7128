#pragma once

#include "network/apibase_masking_p.h"
#include "network/nameword.h"

#include <QStringView>

namespace Masking {

// What a name says of its value: whether it names a secret, and whether a count or a flag
// under it is none. The name's last word says what the value is: a password ("newPassword",
// "user[password]"), a secret ("client_secret", not "secretary"), a token ("X-User-Token",
// "csrftoken", not "token_type"), an API, SSH or private key, an authorization, a cookie, a
// session id ("JSESSIONID"), credentials. A secret word further in front names a secret too
// ("PasswordConfirm", "secret_answer") unless the words after it speak about the secret
// ("password_policy") or the value is a count or a flag ("password_min_length": 8); a
// token's or a key's name needs a word for its value after it ("token_value",
// "private_key_pem"). A plural with a number counts ("tokens": 3). A number after the name
// counts one of several ("token2", "password_2"). The project's "project_token" is the
// project's id, no secret.
class NameVerdict
{
public:
    explicit NameVerdict(QStringView name);

    // What a value of this kind under the name is.
    Secrecy of(ValueKind kind) const
    {
        const bool countable = kind == ValueKind::Number || kind == ValueKind::Literal;
        return countable && m_countable ? Secrecy::None : m_secrecy;
    }
    // Whether some value under the name is a secret.
    bool secret() const { return m_secrecy != Secrecy::None; }
    bool authorization() const { return m_authorization; }
    // Whether the name's last word names a password ("password", "user_pwd", "passphrase").
    bool password() const { return m_password; }
    bool cookie() const { return m_cookie; }
    bool setCookie() const { return m_setCookie; }

private:
    static constexpr int kMaxWords = 24;

    // The name's words in lower case: split at every character that is no letter or digit
    // (percent escapes decoded first) and where a lower-case letter meets an upper-case one
    // ("X-Api-Key", "api_key", "apiKey" and "APIKey" are all "api key").
    void splitWords(QStringView name);
    void judge();
    void decide(Secrecy secrecy, bool countable);

    char m_lower[kMaxNameChecked + 1] = {};
    NameWord m_words[kMaxWords];
    int m_count = 0;
    Secrecy m_secrecy = Secrecy::None;
    bool m_countable = false;
    bool m_authorization = false;
    bool m_password = false;
    bool m_cookie = false;
    bool m_setCookie = false;
};

} // namespace Masking
