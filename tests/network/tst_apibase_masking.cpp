// The masking of secrets in the texts the program shows, logs or stores: the forms in which
// people and programs write secrets, each secret gone and the text around it kept as it was.

#include "network/apibase.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// JSON text held in a JSON string, escaped as JSON escapes it.
QString inString(const QString &json)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"body", json}}).toJson(QJsonDocument::Compact));
}
} // namespace

class TestApiBaseMasking : public QObject
{
    Q_OBJECT
private slots:
    void secretHeaderLinesAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        QTest::newRow("token header") << "Headers:\n\tX-User-Token: Zq9-x\n\tX-User-Project: P1\n"
                                      << "Headers:\n\tX-User-Token: ***\n\tX-User-Project: P1\n";
        QTest::newRow("any case, no blank") << "x-user-token:Zq9" << "x-user-token:***";
        QTest::newRow("password line") << "password: hunter 2" << "password: ***";
        QTest::newRow("e-mail stays") << "\tX-User-Email: a@b" << "\tX-User-Email: a@b";
        QTest::newRow("another header naming a token stays") << "\tX-Token-Kind: bearer" << "\tX-Token-Kind: bearer";
        QTest::newRow("JSON key unchanged by the line rule") << "  \"token\": \"T\"" << "  \"token\": \"***\"";
    }

    void secretHeaderLinesAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiBase::maskSecrets(text), masked);
    }

    void secretsAreMaskedInLogTexts()
    {
        const QString text = QStringLiteral("{\"email\":\"a@b\",\"password\":\"p\\\"w\",\"token\":\"T1\",\"authToken\":\"T2\"}");
        const QString masked = ApiBase::maskSecrets(text);
        QVERIFY(!masked.contains(QStringLiteral("T1")));
        QVERIFY(!masked.contains(QStringLiteral("T2")));
        QVERIFY(!masked.contains(QStringLiteral("p\\\"w")));
        QVERIFY(masked.contains(QStringLiteral("\"email\":\"a@b\"")));
    }

    // Secrets by any of their common names, wherever a request or a reply shows them; the
    // rest stays readable.
    void secretsAreMaskedByAnyName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        QTest::newRow("JSON key in another case")
            << "{\"email\":\"a@b.example\",\"Password\":\"hunter2\"}" << "{\"email\":\"a@b.example\",\"Password\":\"***\"}";
        QTest::newRow("JSON access token, its type and lifetime stay")
            << "{\"access_token\":\"eyJ0.e30\",\"token_type\":\"bearer\",\"expires_in\":3600}"
            << "{\"access_token\":\"***\",\"token_type\":\"bearer\",\"expires_in\":3600}";
        QTest::newRow("JSON refresh token with blanks")
            << "{ \"refresh_token\" : \"r-1\" }" << "{ \"refresh_token\" : \"***\" }";
        QTest::newRow("JSON user token nested")
            << "{\"data\":{\"user_token\":\"u1\",\"company\":{\"name\":\"Quay\"}}}"
            << "{\"data\":{\"user_token\":\"***\",\"company\":{\"name\":\"Quay\"}}}";
        QTest::newRow("JSON upper-case key, indented")
            << "{\n    \"TOKEN\": \"T\",\n    \"uid\": \"U\"\n}" << "{\n    \"TOKEN\": \"***\",\n    \"uid\": \"U\"\n}";
        QTest::newRow("stream credentials, the e-mail stays")
            << "{\"params\":{\"entity\":\"channels\",\"userEmail\":\"a@b\",\"authToken\":\"T2\"}}"
            << "{\"params\":{\"entity\":\"channels\",\"userEmail\":\"a@b\",\"authToken\":\"***\"}}";
        QTest::newRow("JSON value with an escaped quote")
            << "{\"password\":\"p\\\"w\",\"x\":1}" << "{\"password\":\"***\",\"x\":1}";
        QTest::newRow("JSON secrets and API keys, a number too")
            << "{\"client_secret\":\"s\",\"api_key\":\"k1\",\"apiKey\":\"k2\",\"X-Api-Key\":123456}"
            << "{\"client_secret\":\"***\",\"api_key\":\"***\",\"apiKey\":\"***\",\"X-Api-Key\":\"***\"}";
        QTest::newRow("JSON empty password shows it was empty")
            << "{\"password\":\"\",\"token\":null}" << "{\"password\":\"\",\"token\":null}";
        QTest::newRow("header at the start of its line")
            << "X-User-Token: Zq9-x\r\nX-User-Email: a@b" << "X-User-Token: ***\r\nX-User-Email: a@b";
        QTest::newRow("header inside a line")
            << "Headers: X-User-Token: Zq9-x, X-User-Email: a@b" << "Headers: X-User-Token: ***, X-User-Email: a@b";
        QTest::newRow("headers of a one-line dump")
            << "{X-User-Email: a@b; x-user-token: Zq9}" << "{X-User-Email: a@b; x-user-token: ***}";
        QTest::newRow("bearer authorization keeps its scheme")
            << "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.c2ln" << "Authorization: Bearer ***";
        QTest::newRow("basic authorization inside a line")
            << "sent with authorization: Basic dXNlcjpwYXNz==, retry 1" << "sent with authorization: Basic ***, retry 1";
        QTest::newRow("cookie") << "Cookie: sessionid=abc; csrftoken=def" << "Cookie: sessionid=***; csrftoken=***";
        QTest::newRow("set-cookie inside a line")
            << "answer 200 Set-Cookie: session=abc; Path=/; HttpOnly" << "answer 200 Set-Cookie: session=***; Path=/; HttpOnly";
        QTest::newRow("token in a URL query")
            << "GET http://h:8765/api/wsstream/?token=abc&page=2" << "GET http://h:8765/api/wsstream/?token=***&page=2";
        QTest::newRow("query names in any case")
            << "https://h/x?Access_Token=a1&user=bob&API_KEY=k" << "https://h/x?Access_Token=***&user=bob&API_KEY=***";
        QTest::newRow("form body")
            << "email=a%40b.example&password=hunter2&remember=1" << "email=a%40b.example&password=***&remember=1";
        QTest::newRow("form body inside a JSON string")
            << "{\"data\":\"email=a&passwd=x\"}" << "{\"data\":\"email=a&passwd=***\"}";
        QTest::newRow("password of a URL")
            << "ws://admin:s3cret@h:8765/api/wsstream/" << "ws://admin:***@h:8765/api/wsstream/";
        QTest::newRow("prose naming a token stays")
            << "Refresh user token: success is false" << "Refresh user token: success is false";
        QTest::newRow("readable names stay")
            << "X-User-Email: a@b\nX-User-Project: P1\n{\"token_type\":\"bearer\",\"tokens\":3,\"uid\":\"x\"}\n?page=2&sort=name"
            << "X-User-Email: a@b\nX-User-Project: P1\n{\"token_type\":\"bearer\",\"tokens\":3,\"uid\":\"x\"}\n?page=2&sort=name";
    }

    void secretsAreMaskedByAnyName()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiBase::maskSecrets(text), masked);
        // Masking what is masked changes nothing.
        QCOMPARE(ApiBase::maskSecrets(masked), masked);
    }

    // Secrets wherever a request, an answer or a log line may carry them: nested in JSON
    // strings, in fragments, under encoded or bracketed form names, holding arrays or
    // objects, in Qt's debug form of a hash.
    void secretsInEveryForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        QTest::newRow("JSON inside a JSON string")
            << inString("{\"password\":\"hunter2\"}") << inString("{\"password\":\"***\"}");
        QTest::newRow("JSON two strings deep")
            << inString(inString("{\"token\":\"T9\"}")) << inString(inString("{\"token\":\"***\"}"));
        QTest::newRow("JSON string with an escaped backslash at its end")
            << inString("{\"password\":\"x\\\\\",\"n\":1}") << inString("{\"password\":\"***\",\"n\":1}");
        QTest::newRow("URL fragment")
            << "https://h/cb#access_token=AT&state=s1" << "https://h/cb#access_token=***&state=s1";
        QTest::newRow("percent-encoded form names")
            << "user%5Bemail%5D=a&user%5Bpassword%5D=hunter2" << "user%5Bemail%5D=a&user%5Bpassword%5D=***";
        QTest::newRow("bracketed form name") << "user[password]=hunter2&x=1" << "user[password]=***&x=1";
        QTest::newRow("a value with a comma") << "password=hunter2,more&x=1" << "password=***&x=1";
        QTest::newRow("a value with an apostrophe") << "sent password=it's-mine now" << "sent password=*** now";
        QTest::newRow("the console's query")
            << "api/tdoa/settings/?password=hunter2&token=SECRETTOK44" << "api/tdoa/settings/?password=***&token=***";
        QTest::newRow("an array under a secret name")
            << "{\"refresh_tokens\":[\"RT-1\",\"RT-2\"],\"n\":1}" << "{\"refresh_tokens\":\"***\",\"n\":1}";
        QTest::newRow("an object under a secret name")
            << "{\"password\":{\"value\":\"hunter2\",\"hint\":\"x\"},\"n\":1}" << "{\"password\":\"***\",\"n\":1}";
        QTest::newRow("an indented array under a secret name")
            << "{\n    \"refresh_tokens\": [\n        \"RT-1\"\n    ],\n    \"n\": 1\n}"
            << "{\n    \"refresh_tokens\": \"***\",\n    \"n\": 1\n}";
        QTest::newRow("a secret deep in objects and arrays that are none")
            << "{\"a\":{\"b\":[{\"c\":{\"password\":\"hunter2\"}},{\"n\":[1,{\"token\":\"T\"}]}]}}"
            << "{\"a\":{\"b\":[{\"c\":{\"password\":\"***\"}},{\"n\":[1,{\"token\":\"***\"}]}]}}";
        QTest::newRow("an array left open") << "{\"api_keys\":[\"k1\", \"k2" << "{\"api_keys\":\"***\"";
        QTest::newRow("private key")
            << "{\"private_key\":\"-----BEGIN PRIVATE KEY-----\\nMIIE\",\"id\":\"k\"}" << "{\"private_key\":\"***\",\"id\":\"k\"}";
        QTest::newRow("session ids and credentials")
            << "{\"session_id\":\"s1\",\"sessionId\":\"s2\",\"credentials\":{\"user\":\"a\",\"pass\":\"b\"}}"
            << "{\"session_id\":\"***\",\"sessionId\":\"***\",\"credentials\":\"***\"}";
        QTest::newRow("a password's confirmation") << "{\"PasswordConfirm\":\"hunter2\"}" << "{\"PasswordConfirm\":\"***\"}";
        QTest::newRow("debug form of a header hash")
            << "QHash((\"X-User-Token\", QVariant(QString, \"Zq9\"))(\"X-User-Email\", QVariant(QString, \"a@b\")))"
            << "QHash((\"X-User-Token\", QVariant(QString, \"***\"))(\"X-User-Email\", QVariant(QString, \"a@b\")))";
        QTest::newRow("debug form of a map of texts")
            << "QMap((\"password\", \"hunter2\")(\"user\", \"ann\"))" << "QMap((\"password\", \"***\")(\"user\", \"ann\"))";
        QTest::newRow("one line of many header fields")
            << "Request headers: X-Api-Key: v1, X-Api-Key: v2, X-User-Email: a@b, X-Api-Key: v3"
            << "Request headers: X-Api-Key: ***, X-Api-Key: ***, X-User-Email: a@b, X-Api-Key: ***";
        QTest::newRow("a URL's password beside its query")
            << "wss://admin:s3cret@h:8443/api/wsstream/?page=1" << "wss://admin:***@h:8443/api/wsstream/?page=1";
    }

    void secretsInEveryForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiBase::maskSecrets(text), masked);
        QCOMPARE(ApiBase::maskSecrets(masked), masked);
    }

    // Texts that hold no secret, though their names or shapes look like it, stay as they are.
    void textsWithoutSecretsStay_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("settings about passwords") << "{\"password_min_length\": 8, \"password_max_age_days\": 90}";
        QTest::newRow("a flag about passwords") << "{\"passwords_required\":true,\"password\":null}";
        QTest::newRow("a secretary") << "{\"secretary\":\"Ann Lee\"}";
        QTest::newRow("a port and a query are no URL password")
            << "Open websocket: ws://127.0.0.1:8820?email=admin@kelstane.example";
        QTest::newRow("a user without password") << "ftp://anonymous@h/pub";
        QTest::newRow("the project's token in a stream log")
            << "WebSocket::sendMessage: {\"jsonrpc\":\"2.0\",\"method\":\"subscribe\",\"params\":{\"project_token\":\"Xq1\",\"entity\":\"pos\"}}";
        QTest::newRow("the project's token in a query") << "api/projects/?project_token=Xq1";
        QTest::newRow("counts, kinds and lifetimes of tokens")
            << "{\"tokens\":3,\"token_type\":\"bearer\",\"token_expires_in\":3600,\"refresh_tokens\":0}";
        QTest::newRow("keys of a table") << "{\"keys\":[\"uid\",\"name\"],\"key\":\"zone-1\",\"monkey\":\"x\"}";
        QTest::newRow("prose about passwords") << "Password reset: 3 attempts left\nSee https://h/password-reset/?email=a@b";
        QTest::newRow("a path naming a token") << "GET api/auth/refresh_token/ answered 200";
        QTest::newRow("percent in prose") << "Loading 50% done, key=value pairs follow";
        QTest::newRow("an empty list of secrets") << "{\"passwords\":[]}";
    }

    void textsWithoutSecretsStay()
    {
        QFETCH(QString, text);
        QCOMPARE(ApiBase::maskSecrets(text), text);
    }

    // The forms in which people and programs write a secret: separators, quotes, options,
    // markup, YAML, encodings, debug prints, keys, cookies and less common names.
    void secretsInTheFormsPeopleWrite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        // Separators around a name.
        QTest::newRow("blanks around the equals sign") << "password = hunter2" << "password = ***";
        QTest::newRow("blanks around the equals sign, a value with blanks")
            << "[server]\npassword = hunter 2\nuser = ann" << "[server]\npassword = ***\nuser = ann";
        QTest::newRow("assignments inside a call")
            << "connect(user = admin, password = hunter2)" << "connect(user = admin, password = ***)";
        QTest::newRow("fields after a comma") << "user=admin,password=hunter2" << "user=admin,password=***";
        QTest::newRow("an argument") << "login(password=hunter2)" << "login(password=***)";
        QTest::newRow("in braces") << "{password=hunter2}" << "{password=***}";
        QTest::newRow("an option with its value after =") << "--password=hunter2" << "--password=***";
        QTest::newRow("an option with its value after a blank")
            << "morvande-cli --password hunter2 --host h" << "morvande-cli --password *** --host h";
        QTest::newRow("a map as PHP and Ruby write it")
            << "['user' => 'ann', 'password' => 'hunter2'] password => hunter3"
            << "['user' => 'ann', 'password' => '***'] password => ***";
        QTest::newRow("a log-in given to curl")
            << "curl -u admin:hunter2 -H 'X-User-Token: Zq9' https://h/api"
            << "curl -u admin:*** -H 'X-User-Token: ***' https://h/api";
        QTest::newRow("a Python dictionary") << "{'password': 'hunter2', 'user': 'ann'}"
                                             << "{'password': '***', 'user': 'ann'}";
        QTest::newRow("an XML element") << "<login><user>ann</user><password>hunter2</password></login>"
                                        << "<login><user>ann</user><password>***</password></login>";
        QTest::newRow("a YAML value on the next line")
            << "password:\n  hunter2\nuser: ann" << "password:\n  ***\nuser: ann";
        QTest::newRow("a YAML key with a quoted name and a plain value")
            << "\"password\": hunter 2\n\"user\": ann" << "\"password\": ***\n\"user\": ann";

        // Quoted values.
        QTest::newRow("a quoted value with a blank") << "password=\"hunter 2\" user=ann" << "password=\"***\" user=ann";
        QTest::newRow("a quoted token") << "token=\"SECRETTOK44\"" << "token=\"***\"";
        QTest::newRow("a single-quoted value") << "password='hunter 2'" << "password='***'";
        QTest::newRow("a quoted value inside a JSON string")
            << "{\"msg\":\"sent password=\\\"hunter2\\\" to h\"}" << "{\"msg\":\"sent password=\\\"***\\\" to h\"}";
        QTest::newRow("a semicolon inside a value") << "password=hun;ter2" << "password=***";
        QTest::newRow("semicolons between fields")
            << "Server=h;User Id=ann;Password=hunter2;Timeout=5" << "Server=h;User Id=ann;Password=***;Timeout=5";

        // Secrets inside other encodings.
        QTest::newRow("a percent-encoded address in a value")
            << "api/x/?next=%2Fcb%3Faccess_token%3DAT9&page=2" << "api/x/?next=%2Fcb%3Faccess_token%3D***&page=2";
        QTest::newRow("percent-encoded JSON in a value")
            << "filter=%7B%22password%22%3A%22hunter2%22%7D&page=2" << "filter=%7B%22password%22%3A%22***%22%7D&page=2";
        QTest::newRow("a percent-encoded address in a JSON string")
            << "{\"next\":\"%2Fcb%3Ftoken%3DAT9%26page%3D2\"}" << "{\"next\":\"%2Fcb%3Ftoken%3D***%26page%3D2\"}";
        QTest::newRow("an address encoded twice")
            << "next=%252Fcb%253Ftoken%253DAT9" << "next=%252Fcb%253Ftoken%253D***";
        QTest::newRow("an address whose password holds an @")
            << "https://admin:hun@ter2@host/x?page=2" << "https://admin:***@host/x?page=2";
        QTest::newRow("a JSON-escaped address with a password")
            << "{\"link\":\"https:\\/\\/admin:hunter2@host\\/x\"}" << "{\"link\":\"https:\\/\\/admin:***@host\\/x\"}";

        // Qt's debug prints.
        QTest::newRow("a hash printed without quotes")
            << "QHash((X-User-Token, Zq9)(X-User-Email, a@b))" << "QHash((X-User-Token, ***)(X-User-Email, a@b))";
        QTest::newRow("a map inside a map")
            << "QMap((\"headers\", QVariant(QVariantMap, QMap((\"X-User-Token\", QVariant(QString, \"Zq9\"))))))"
            << "QMap((\"headers\", QVariant(QVariantMap, QMap((\"X-User-Token\", QVariant(QString, \"***\"))))))";
        QTest::newRow("a map under a secret name")
            << "QMap((\"credentials\", QVariant(QVariantMap, QMap((\"user\", QVariant(QString, \"ann\"))))) (\"n\", 1))"
            << "QMap((\"credentials\", QVariant(QVariantMap, ***)) (\"n\", 1))";
        QTest::newRow("an authorization printed without quotes")
            << "QHash((Authorization, Bearer eyJ0.e30)(Accept, */*))" << "QHash((Authorization, Bearer ***)(Accept, */*))";

        // Private keys.
        QTest::newRow("a PEM key under a name that is no secret")
            << "{\"key\":\"-----BEGIN PRIVATE KEY-----\\nMIIEvQIBADAN\\nAbC+/=\\n-----END PRIVATE KEY-----\\n\",\"id\":\"k1\"}"
            << "{\"key\":\"-----BEGIN PRIVATE KEY-----\\n***\\n-----END PRIVATE KEY-----\\n\",\"id\":\"k1\"}";
        QTest::newRow("a PEM key two strings deep")
            << inString(inString("{\"key\":\"-----BEGIN RSA PRIVATE KEY-----\\nMIIEvQ\\n-----END RSA PRIVATE KEY-----\"}"))
            << inString(inString("{\"key\":\"-----BEGIN RSA PRIVATE KEY-----\\n***\\n-----END RSA PRIVATE KEY-----\"}"));
        QTest::newRow("a PEM key cut short in a JSON string")
            << "{\"key\":\"-----BEGIN EC PRIVATE KEY-----\\nMHcCAQEE\",\"n\":1}"
            << "{\"key\":\"-----BEGIN EC PRIVATE KEY-----\\n***\",\"n\":1}";
        QTest::newRow("a PEM key in a log")
            << "Key:\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk\nAAAA\n-----END OPENSSH PRIVATE KEY-----\ndone"
            << "Key:\n-----BEGIN OPENSSH PRIVATE KEY-----\n***\n-----END OPENSSH PRIVATE KEY-----\ndone";
        QTest::newRow("a YAML block under a key's name")
            << "private_key: |\n  -----BEGIN PRIVATE KEY-----\n  MIIEvQ\n\n  -----END PRIVATE KEY-----\nname: depot"
            << "private_key: |\n  ***\nname: depot";
        QTest::newRow("a YAML block, indented")
            << "tls:\n  secret: >-\n    abc def\n    ghi\n  port: 8443" << "tls:\n  secret: >-\n    ***\n  port: 8443";

        // Names less common.
        QTest::newRow("pass in JSON") << "{\"email\":\"a@b\",\"pass\":\"hunter3A\"}" << "{\"email\":\"a@b\",\"pass\":\"***\"}";
        QTest::newRow("pass in a query")
            << "api/projects/?email=a@b&pass=hunter3A" << "api/projects/?email=a@b&pass=***";
        QTest::newRow("a passcode made of digits") << "{\"passcode\":4711}" << "{\"passcode\":\"***\"}";
        QTest::newRow("pw and pwd") << "pw=x1&pwd=x2&user_pw=x3" << "pw=***&pwd=***&user_pw=***";
        QTest::newRow("a web token") << "{\"jwt\":\"eyJhbGciOiJIUzI1NiJ9.e30.c2ln\"}" << "{\"jwt\":\"***\"}";
        QTest::newRow("an SSH key") << "{\"ssh_key\":\"AAAAB3NzaC1yc2E\"}" << "{\"ssh_key\":\"***\"}";
        QTest::newRow("a private key's PEM text") << "{\"private_key_pem\":\"MIIEvQ\"}" << "{\"private_key_pem\":\"***\"}";
        QTest::newRow("a token's value") << "{\"token_value\":\"T1\",\"token_type\":\"bearer\"}"
                                         << "{\"token_value\":\"***\",\"token_type\":\"bearer\"}";
        QTest::newRow("session cookies of Java and PHP")
            << "Cookie: JSESSIONID=ABC123; PHPSESSID=def456" << "Cookie: JSESSIONID=***; PHPSESSID=***";
        QTest::newRow("a session in a query and a page")
            << "api/x/?session=Qx81a&page=2 <p>session=Qx81b</p>" << "api/x/?session=***&page=2 <p>session=***</p>";
        QTest::newRow("a session cookie in prose")
            << "got JSESSIONID=ABC123; Path=/ from h" << "got JSESSIONID=***; Path=/ from h";
        QTest::newRow("a printed cookie")
            << "QNetworkCookie(\"sessionid=abc; secure; HttpOnly; domain=h; path=/\")"
            << "QNetworkCookie(\"sessionid=***; secure; HttpOnly; domain=h; path=/\")";
        QTest::newRow("a printed dictionary's authorization")
            << "{\n    \"Authorization\" = \"Bearer abc\";\n    \"Accept\" = \"*/*\";\n}"
            << "{\n    \"Authorization\" = \"***\";\n    \"Accept\" = \"*/*\";\n}";
        QTest::newRow("an authorization that is a token alone")
            << "Authorization: eyJhbGciOiJIUzI1NiJ9.e30.c2ln\nAccept: */*" << "Authorization: ***\nAccept: */*";
        QTest::newRow("a token in prose") << "Request failed, token: eyJhbGciOiJIUzI1NiJ9.e30.c2ln"
                                          << "Request failed, token: ***";
        QTest::newRow("a set-cookie inside a JSON string")
            << "{\"h\":\"Set-Cookie: sessionid=abc; Path=/\",\"n\":1}" << "{\"h\":\"Set-Cookie: sessionid=***; Path=/\",\"n\":1}";
        QTest::newRow("a set-cookie's date stays")
            << "Set-Cookie: sid=abc; Expires=Wed, 21 Oct 2026 07:28:00 GMT; Path=/"
            << "Set-Cookie: sid=***; Expires=Wed, 21 Oct 2026 07:28:00 GMT; Path=/";
    }

    void secretsInTheFormsPeopleWrite()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiBase::maskSecrets(text), masked);
        QCOMPARE(ApiBase::maskSecrets(masked), masked);
    }

    // Ordinary words beside secrets' names stay as they are: rules about passwords, dates,
    // counts, prose, certificates, a table's keys.
    void ordinaryWordsStay_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("a password's policy, its date, a secret question")
            << "{\"password_policy\":\"strong\",\"password_changed_at\":\"2026-01-01\",\"secret_question\":\"First pet?\"}";
        QTest::newRow("a count of passwords") << "Passwords: 3 saved";
        QTest::newRow("tests that pass") << "Tests pass: 12 of 12";
        QTest::newRow("prose about a password") << "Log in with your password, then press OK: the password is kept.";
        QTest::newRow("an option named in prose") << "use --token to pass it";
        QTest::newRow("an option naming a file") << "--password-file /etc/morvande/pw.txt";
        QTest::newRow("an element about a password") << "<password_policy>strong</password_policy>";
        QTest::newRow("a certificate") << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----";
        QTest::newRow("a key with nothing under it") << "password:\nuser: ann";
        QTest::newRow("a pair of prose in brackets") << "(token, see below)";
        QTest::newRow("a password's expiry in YAML") << "password_expires_in: 30\npassword_policy: strong";
        QTest::newRow("an encoded value without secrets") << "q=%22depot%22%20north&page=2";
        QTest::newRow("a dash in prose") << "re-login -- after the token-refresh step";
        QTest::newRow("a log-in refused") << "Authorization: success is false...";
        QTest::newRow("a log-in without a token") << "Authorization: the server gave no access token...";
        QTest::newRow("a log-in's answer") << "Authorization: {\n    \"success\": true\n}";
        QTest::newRow("a token refresh that failed") << "Refresh user token: token is empty";
        QTest::newRow("a session in prose") << "The session: ended by the server; session 3 of 5";
    }

    void ordinaryWordsStay()
    {
        QFETCH(QString, text);
        QCOMPARE(ApiBase::maskSecrets(text), text);
    }

    // Secrets as people type them into the consoles and their histories, each beside an
    // ordinary text of the same shape that stays as it is.
    void typedSecretsAndTheirNeighbours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        // Options of a command: a password after a user, or attached as mysql takes it.
        QTest::newRow("a sniffer's connect command")
            << "connect -u admin -p HUNTER2X" << "connect -u admin -p ***";
        QTest::newRow("a password attached to its option") << "mysql -u root -phunter2" << "mysql -u root -p***";
        QTest::newRow("an attached password without a user") << "-phunter2" << "-p***";
        QTest::newRow("kept: options of a compiler") << "gcc -pthread -pipe -print-file-name=libc.so6 main.c"
                                                     << "gcc -pthread -pipe -print-file-name=libc.so6 main.c";
        QTest::newRow("kept: a folder made with its parents") << "mkdir -p /tmp/build1" << "mkdir -p /tmp/build1";
        QTest::newRow("kept: a patch level") << "patch -p1 < fix.diff" << "patch -p1 < fix.diff";
        QTest::newRow("kept: a process of a user") << "ps -u anna -p 1234" << "ps -u anna -p 1234";

        // A password's name, blanks, its value.
        QTest::newRow("a password after a tab") << "password\thunter2" << "password\t***";
        QTest::newRow("a .netrc line") << "machine rtls.example login anna password hunter2"
                                       << "machine rtls.example login anna password ***";
        QTest::newRow("a .netrc file of several lines")
            << "machine h\n  login anna\n  password simple\nmachine g login bob password other"
            << "machine h\n  login anna\n  password ***\nmachine g login bob password ***";
        QTest::newRow("a password quoted in prose") << "password hunter2 was refused" << "password *** was refused";
        QTest::newRow("kept: prose about a password") << "the password is kept; password policy: strong"
                                                      << "the password is kept; password policy: strong";

        // Encoded JSON and web tokens.
        QTest::newRow("base64 JSON holding a password")
            << "data eyJwYXNzd29yZCI6Imh1bnRlcjIifQ== sent" << "data *** sent";
        QTest::newRow("base64 JSON holding a secret")
            << "eyJ1c2VyIjoiYW5uYSIsInNlY3JldCI6InMzY3IzdC12NGx1ZSJ9" << "***";
        QTest::newRow("a web token alone") << "got eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhbm5hIn0.c2lnbmF0dXJl ok"
                                           << "got *** ok";
        QTest::newRow("kept: base64 JSON without a secret")
            << "data eyJuYW1lIjoiWm9uZSAxIiwibiI6Mn0= sent" << "data eyJuYW1lIjoiWm9uZSAxIiwibiI6Mn0= sent";

        // An authorization written as an assignment keeps its scheme, as a header does.
        QTest::newRow("basic authorization assigned")
            << "Authorization=Basic YWRtaW46ZGVtbw==" << "Authorization=Basic ***";
        QTest::newRow("bearer authorization assigned") << "authorization=Bearer abc123def" << "authorization=Bearer ***";
        QTest::newRow("a map of headers printed")
            << "{Authorization=Bearer x, Accept=*/*}" << "{Authorization=Bearer ***, Accept=*/*}";
        QTest::newRow("a proxy's authorization")
            << "proxy_authorization=Bearer abc123def&x=1" << "proxy_authorization=Bearer ***&x=1";

        // A token as a segment of a path.
        QTest::newRow("a reset link's token")
            << "api/auth/reset_password/TOKPATHSEG55Q7/" << "api/auth/reset_password/***/";
        QTest::newRow("a reset link in a request line")
            << "GET /api/v1/reset/PATHTOKSNIF8842/" << "GET /api/v1/reset/***/";
        QTest::newRow("a session in a path") << "api/session/SECRETTOK44/refresh" << "api/session/***/refresh";
        QTest::newRow("a web token in a path")
            << "api/auth/token/eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhbm5hIn0.c2lnbmF0dXJl"
            << "api/auth/token/***";
        QTest::newRow("kept: uids in paths")
            << "api/nodes/ABC123DEF456/ api/auth/access_company/5f2a9c1d7e/ api/session/12/refresh"
            << "api/nodes/ABC123DEF456/ api/auth/access_company/5f2a9c1d7e/ api/session/12/refresh";
        QTest::newRow("kept: a page about resetting") << "https://h/docs/password/reset/" << "https://h/docs/password/reset/";

        // Headers, objects and flags.
        QTest::newRow("a header value with a comma")
            << "curl -H \"X-Api-Key: ab,cd\" http://h/" << "curl -H \"X-Api-Key: ***\" http://h/";
        QTest::newRow("kept: header fields after commas")
            << "{X-Api-Key: ab, Accept: */*}" << "{X-Api-Key: ***, Accept: */*}";
        QTest::newRow("a secret inside a session")
            << "{\"session\":{\"id\":\"8f3k29dk2l\",\"started\":\"10:00\"}}"
            << "{\"session\":{\"id\":\"***\",\"started\":\"10:00\"}}";
        QTest::newRow("kept: a session's number and time")
            << "{\"session\":{\"id\":12,\"started\":\"10:00\"}}" << "{\"session\":{\"id\":12,\"started\":\"10:00\"}}";
        QTest::newRow("kept: the working directory")
            << "PWD=/home/anna/projects OLDPWD=~/x" << "PWD=/home/anna/projects OLDPWD=~/x";
        QTest::newRow("kept: a flag about a secret") << "secret=false&password: true" << "secret=false&password: true";
    }

    void typedSecretsAndTheirNeighbours()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiBase::maskSecrets(text), masked);
        QCOMPARE(ApiBase::maskSecrets(masked), masked);
    }

    // The client's own request record as Qt prints it, quoted or not: its headers and its
    // body lose their secrets, the rest stays readable.
    void requestRecordsPrintedByQt_data()
    {
        QTest::addColumn<bool>("quoted");
        QTest::newRow("quoted") << true;
        QTest::newRow("without quotes") << false;
    }

    void requestRecordsPrintedByQt()
    {
        QFETCH(bool, quoted);
        const QVariantHash headers{{"X-User-Email", "a@b.example"}, {"X-User-Token", "Zq9x"}};
        const QVariantHash record{{"id", 13},
                                  {"url", "https://h:8443"},
                                  {"path", "api/auth/log_in.json"},
                                  {"headers", headers},
                                  {"data", QByteArray("{\"email\":\"a@b.example\",\"password\":\"hunter2\"}")}};
        QString printed;
        if (quoted)
            QDebug(&printed) << record;
        else
            QDebug(&printed).noquote() << record;
        const QString masked = ApiBase::maskSecrets(printed);
        QVERIFY2(!masked.contains(QStringLiteral("Zq9x")), qPrintable(masked));
        QVERIFY2(!masked.contains(QStringLiteral("hunter2")), qPrintable(masked));
        for (const char *kept : {"a@b.example", "api/auth/log_in.json", "https://h:8443", "X-User-Token"})
            QVERIFY2(masked.contains(QLatin1String(kept)), qPrintable(masked));
    }
};

MORVANDE_TEST_MAIN(TestApiBaseMasking)
#include "tst_apibase_masking.moc"
