#include "project/binaryjson.h"
#include "project/recentdatamanager.h"
#include "support/capturedlog.h"
#include "support/testenvironment.h"
#include "support/unwritablefolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

using Credential = RecentDataManager::Credential;
Q_DECLARE_METATYPE(RecentDataManager::Credential)

namespace {
constexpr QFileDevice::Permissions kOthersAndGroup =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::WriteOther | QFileDevice::ExeOther;

void writeBlob(const QString &group, const QByteArray &bytes)
{
    QSettings settings;
    settings.setValue(group + QStringLiteral("/data"), bytes);
}

void writeBlob(const QString &group, const QJsonObject &object)
{
    writeBlob(group, BinaryJson::ToBinaryData(QJsonDocument(object)).toBase64());
}

QJsonObject readStoredBlob()
{
    QSettings settings;
    const QByteArray bytes = QByteArray::fromBase64(settings.value(QStringLiteral("RecentManager/data")).toByteArray());
    return BinaryJson::FromBinaryData(bytes).object();
}

QJsonObject credentialJson(const QString &login, const QString &site, const QString &password)
{
    return QJsonObject{{"login", login}, {"site", site}, {"password", password}};
}

QByteArray passwordFileBytes()
{
    QFile file(RecentDataManager::passwordFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files unreadable password files were moved aside to, with their paths.
QStringList keptAside()
{
    const QDir folder(QFileInfo(RecentDataManager::passwordFilePath()).absolutePath());
    QStringList paths;
    for (const QString &name : folder.entryList({QStringLiteral("credentials.unreadable-*.json")}, QDir::Files))
        paths << folder.filePath(name);
    return paths;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A new process's view of the store: what the last one wrote at its end.
RecentDataManager *restart()
{
    RecentDataManager::Shut();
    return RecentDataManager::GetInstance();
}
} // namespace

class TestRecentDataManager : public QObject
{
    Q_OBJECT
private slots:
    void init() { clearStore(); }
    void cleanup() { clearStore(); }

    void trimUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("scheme, capitals, blanks, slashes") << "  HTTPS://Srv.Example:8443// " << "srv.example:8443";
        QTest::newRow("bare host") << "Host.Example" << "host.example";
        QTest::newRow("backslashes and slashes") << "host/\\/" << "host";
        QTest::newRow("only the first scheme goes") << "http://a://b" << "a://b";
        QTest::newRow("path stays") << "http://host/base/" << "host/base";
        QTest::newRow("a login and password in the address go") << "http://Admin:Hunter2@Host:8830/" << "host:8830";
        QTest::newRow("a login in the address goes") << "http://ann%40b@Host:8830/" << "host:8830";
        QTest::newRow("empty") << "" << "";
    }

    void trimUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(RecentDataManager::TrimUrl(url), expected);
    }

    void emptyStoreHasNothing()
    {
        RecentDataManager *store = RecentDataManager::GetInstance();
        QVERIFY(store->getServers().isEmpty());
        QVERIFY(store->getCredentials().isEmpty());
        QCOMPARE(store->getCredential(QStringLiteral("a@b"), QStringLiteral("host")), Credential());
    }

    void sameLoginAndSiteAgainReplacesTheEntryAtTheFront()
    {
        RecentDataManager *store = RecentDataManager::GetInstance();
        store->setCredential(QStringLiteral("a@b"), QStringLiteral("HTTPS://Srv.Example/"), QStringLiteral("one"));
        store->setCredential(QStringLiteral("c@d"), QStringLiteral("srv.example"), QStringLiteral("x"));
        store->setCredential(QStringLiteral("a@b"), QStringLiteral("srv.example"), QStringLiteral("two"));
        const QList<Credential> expected{{"a@b", "srv.example", "two"}, {"c@d", "srv.example", "x"}};
        QCOMPARE(store->getCredentials(), expected);
        QCOMPARE(store->getCredential(QStringLiteral("a@b"), QStringLiteral("http://SRV.example//")),
                 Credential({"a@b", "srv.example", "two"}));
    }

    void credentialLookup_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("site");
        QTest::addColumn<Credential>("expected");
        // Stored, most recent first: a@b on host, then a@b twice without a site.
        QTest::newRow("the site's entry") << "a@b" << "https://HOST/" << Credential{"a@b", "host", "p1"};
        QTest::newRow("any other site: the last site-less entry")
            << "a@b" << "elsewhere" << Credential{"a@b", "", "p3"};
        QTest::newRow("no site: the last site-less entry") << "a@b" << "" << Credential{"a@b", "", "p3"};
        QTest::newRow("login in other capitals") << "A@b" << "host" << Credential();
        QTest::newRow("unknown login") << "x@y" << "host" << Credential();
    }

    void credentialLookup()
    {
        QFETCH(QString, login);
        QFETCH(QString, site);
        QFETCH(Credential, expected);
        writeBlob(QStringLiteral("RecentManager"),
                  QJsonObject{{"servers", QJsonArray()},
                              {"credentials", QJsonArray{credentialJson("a@b", "host", "p1"),
                                                         credentialJson("a@b", "", ""),
                                                         credentialJson("a@b", "", "p3")}}});
        QCOMPARE(RecentDataManager::GetInstance()->getCredential(login, site), expected);
    }

    void setServerMovesAListedTextToTheFront()
    {
        RecentDataManager *store = RecentDataManager::GetInstance();
        for (const char *server : {"c", "b", "a"})
            store->setServer(QString::fromLatin1(server));
        store->setServer(QStringLiteral("b"));
        QCOMPARE(store->getServers(), QStringList({"b", "a", "c"}));
        store->setServer(QStringLiteral("B"));
        QCOMPARE(store->getServers(), QStringList({"B", "b", "a", "c"}));
    }

    // A login and a password written into a server address never reach the stored lists or
    // the list shown: they are the log-in's, and the address stays whole otherwise.
    void withoutPassword_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("scheme, user and password") << "http://admin:hunter2@127.0.0.1:8830" << "http://127.0.0.1:8830"
                                                   << "admin" << "hunter2";
        QTest::newRow("no scheme") << "admin:hunter2@rtls.example" << "rtls.example" << "admin" << "hunter2";
        QTest::newRow("empty user") << "https://:hunter2@rtls.example/" << "https://rtls.example/" << "" << "hunter2";
        QTest::newRow("encoded, with an @ and a colon")
            << "https://ann%40kelstane.example:hu%3Ant%40er@rtls.example/api" << "https://rtls.example/api"
            << "ann@kelstane.example" << "hu:nt@er";
        QTest::newRow("raw @ in the password") << "http://admin:p@ss@host" << "http://host" << "admin" << "p@ss";
        QTest::newRow("user only") << "http://admin@host:8830" << "http://host:8830" << "admin" << "";
        QTest::newRow("port only") << "http://host:8830/a@b" << "http://host:8830/a@b" << "" << "";
        QTest::newRow("an @ in the query") << "host:8830/?mail=a:b@c" << "host:8830/?mail=a:b@c" << "" << "";
        QTest::newRow("nothing") << "" << "" << "" << "";
    }

    void withoutPassword()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QString takenPassword = QStringLiteral("left over");
        QString takenLogin = QStringLiteral("left over");
        QCOMPARE(RecentDataManager::withoutPassword(url, &takenPassword, &takenLogin), expected);
        QCOMPARE(takenLogin, login);
        QCOMPARE(takenPassword, password);
    }

    // A password is kept with the scheme it went over and, over https, the certificate the
    // server showed; one an older store kept without its scheme takes it from the one address
    // of its site in the servers list that names one, else stays without.
    void aPasswordKeepsItsSchemeAndCertificate_data()
    {
        QTest::addColumn<QStringList>("servers");    // the older store's list
        QTest::addColumn<QString>("scheme");         // what the older store's password is taken for
        QTest::newRow("one address with a scheme") << QStringList{"http://host:8830"} << "http";
        QTest::newRow("one address over https") << QStringList{"HTTPS://Host:8830/"} << "https";
        QTest::newRow("both schemes listed") << QStringList{"http://host:8830", "https://host:8830"} << "";
        QTest::newRow("typed without a scheme") << QStringList{"host:8830"} << "";
        QTest::newRow("not listed") << QStringList{"http://other:8830"} << "";
    }

    void aPasswordKeepsItsSchemeAndCertificate()
    {
        QFETCH(QStringList, servers);
        QFETCH(QString, scheme);
        writeBlob(QStringLiteral("RecentManager"),
                  QJsonObject{{"servers", QJsonArray::fromStringList(servers)},
                              {"credentials", QJsonArray{credentialJson("old@b", "host:8830", "")}}});
        QFile file(RecentDataManager::passwordFilePath());
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"passwords":[{"login":"old@b","site":"host:8830","password":"older"}]})");
        file.close();

        RecentDataManager *store = RecentDataManager::GetInstance();
        QCOMPARE(store->getCredential(QStringLiteral("old@b"), QStringLiteral("host:8830")),
                 Credential({"old@b", "host:8830", "older", scheme, ""}));
        store->setCredential(QStringLiteral("new@b"), QStringLiteral("https://host:8830"), QStringLiteral("pw"),
                             QStringLiteral("AB:CD"));
        store->setCredential(QStringLiteral("plain@b"), QStringLiteral("http://host:8830"), QStringLiteral("pw2"),
                             QStringLiteral("ignored over http"));
        store = restart();
        QCOMPARE(store->getCredential(QStringLiteral("new@b"), QStringLiteral("host:8830")),
                 Credential({"new@b", "host:8830", "pw", "https", "AB:CD"}));
        QCOMPARE(store->getCredential(QStringLiteral("plain@b"), QStringLiteral("host:8830")),
                 Credential({"plain@b", "host:8830", "pw2", "http", ""}));
        store->rememberCertificate(QStringLiteral("new@b"), QStringLiteral("https://host:8830/"), QStringLiteral("EF:01"));
        store = restart();
        QCOMPARE(store->getCredential(QStringLiteral("new@b"), QStringLiteral("host:8830")).certificate,
                 QStringLiteral("EF:01"));
        // The older store's entry is written back as it was read: without a scheme of its own.
        QVERIFY2(passwordFileBytes().contains(R"("login":"old@b","password":"older","site":"host:8830"})"),
                 passwordFileBytes().constData());
    }

    // What the user must know of the saved passwords is given once; a folder in the file's
    // place means no password can be saved.
    void noticesAreGivenOnce_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("a file cut short") << false << "The saved passwords could not be read" << true;
        QTest::newRow("a folder in its place") << true << "Passwords cannot be saved: " << false;
    }

    void noticesAreGivenOnce()
    {
        QFETCH(bool, folder);
        QFETCH(QString, notice);
        QFETCH(bool, canSave);
        const QString path = RecentDataManager::passwordFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Cut in the middle of an entry.
            file.write("{\"passwords\":[{\"login\":\"a@b\",\"si");
        }
        CapturedLog log;
        RecentDataManager *store = RecentDataManager::GetInstance();
        QCOMPARE(store->canSavePasswords(), canSave);
        const QString first = store->takeNotice();
        QVERIFY2(first.startsWith(notice), qPrintable(first));
        store->setCredential(QStringLiteral("a@b"), QStringLiteral("http://host"), QStringLiteral("typed"));
        QCOMPARE(store->takeNotice(), QString());
        QDir(path).removeRecursively();
    }

    // A server given with a password is listed, stored and found again without it, and an
    // older store that kept one loses it when read; the saved log-in password of that site
    // stays in the password file only.
    void serverPasswordsAreNeverKept()
    {
        writeBlob(QStringLiteral("RecentManager"),
                  QJsonObject{{"servers", QJsonArray{"http://old:hunter1@rtls.example", "http://old@rtls.example"}},
                              {"credentials", QJsonArray{credentialJson("ann@b", "old:hunter1@rtls.example", "")}}});
        QFile file(RecentDataManager::passwordFilePath());
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"passwords":[{"login":"ann@b","site":"old:hunter1@rtls.example","password":"saved1"}]})");
        file.close();

        RecentDataManager *store = RecentDataManager::GetInstance();
        QCOMPARE(store->getServers(), QStringList{"http://rtls.example"});
        QCOMPARE(store->getCredential(QStringLiteral("ann@b"), QStringLiteral("http://old@rtls.example")),
                 Credential({"ann@b", "rtls.example", "saved1", "http", ""}));
        // The plain address finds what the address with a login in it saved.
        QCOMPARE(store->getCredential(QStringLiteral("ann@b"), QStringLiteral("http://rtls.example")).password,
                 QStringLiteral("saved1"));
        store->setServer(QStringLiteral("http://admin:hunter2@127.0.0.1:8830"));
        store->setCredential(QStringLiteral("bob@b"), QStringLiteral("http://admin:hunter2@127.0.0.1:8830"),
                             QStringLiteral("saved2"));
        QCOMPARE(store->getServers(), QStringList({"http://127.0.0.1:8830", "http://rtls.example"}));
        QCOMPARE(store->getCredential(QStringLiteral("bob@b"), QStringLiteral("http://127.0.0.1:8830")).password,
                 QStringLiteral("saved2"));

        store = restart();
        QCOMPARE(store->getServers(), QStringList({"http://127.0.0.1:8830", "http://rtls.example"}));
        QSettings().sync();
        const QByteArray settings = bytesOf(QSettings().fileName());
        const QByteArray blob = QJsonDocument(readStoredBlob()).toJson();
        const QByteArray passwords = passwordFileBytes();
        for (const char *secret : {"hunter1", "hunter2"}) {
            QVERIFY2(!blob.contains(secret), blob.constData());
            QVERIFY(!settings.contains(secret));
            QVERIFY2(!passwords.contains(secret), passwords.constData());
        }
        QVERIFY(passwords.contains("saved1"));
        QVERIFY(passwords.contains("saved2"));
    }

    void storedForms_data()
    {
        QTest::addColumn<QByteArray>("recent");  // base64 text under "RecentManager"/"data"; empty: absent
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QList<Credential>>("credentials");

        const QByteArray emptyArrays =
            BinaryJson::ToBinaryData(QJsonObject{{"servers", QJsonArray()}, {"credentials", QJsonArray()}}).toBase64();
        const QByteArray current =
            BinaryJson::ToBinaryData(QJsonObject{{"servers", QJsonArray{"new"}},
                                                 {"credentials", QJsonArray{credentialJson("n@m", "new", "")}}})
                .toBase64();
        const QByteArray corrupt = QByteArray("not a binary json form").toBase64();
        const QList<Credential> legacyCredentials{{"a@b", "host", ""}, {"c@d", "", ""}};

        QTest::newRow("only the legacy form") << QByteArray() << true << QStringList{"legacy"} << legacyCredentials;
        QTest::newRow("two empty arrays: legacy form")
            << emptyArrays << true << QStringList{"legacy"} << legacyCredentials;
        QTest::newRow("corrupt: legacy form") << corrupt << true << QStringList{"legacy"} << legacyCredentials;
        QTest::newRow("corrupt, no legacy form") << corrupt << false << QStringList() << QList<Credential>();
        QTest::newRow("current form wins") << current << true << QStringList{"new"}
                                           << QList<Credential>{{"n@m", "new", ""}};
    }

    void storedForms()
    {
        QFETCH(QByteArray, recent);
        QFETCH(bool, legacy);
        QFETCH(QStringList, servers);
        QFETCH(QList<Credential>, credentials);
        if (!recent.isEmpty())
            writeBlob(QStringLiteral("RecentManager"), recent);
        if (legacy)
            writeBlob(QStringLiteral("TransferWizard"),
                      QJsonObject{{"servers", QJsonArray{"legacy"}}, {"logins", QJsonArray{"a@b/host", "c@d"}}});
        RecentDataManager *store = RecentDataManager::GetInstance();
        QCOMPARE(store->getServers(), servers);
        QCOMPARE(store->getCredentials(), credentials);
    }

    void passwordsLiveInAnOwnerOnlyFile()
    {
        RecentDataManager *store = RecentDataManager::GetInstance();
        store->setServer(QStringLiteral("https://srv.example"));
        store->setCredential(QStringLiteral("a@b"), QStringLiteral("https://srv.example"), QStringLiteral(" pass word "));
        store->setCredential(QStringLiteral("c@d"), QString(), QString());
        RecentDataManager::Shut();

        const QJsonObject expected{
            {"servers", QJsonArray{"https://srv.example"}},
            {"credentials", QJsonArray{credentialJson("c@d", "", ""), credentialJson("a@b", "srv.example", "")}}};
        QCOMPARE(readStoredBlob(), expected);
        QFile settingsFile(QSettings().fileName());
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QVERIFY(!settingsFile.readAll().contains("pass word"));

        const QFileInfo file(RecentDataManager::passwordFilePath());
        QVERIFY(file.exists());
        QCOMPARE(file.absolutePath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).absolutePath());
        QCOMPARE(file.permissions() & kOthersAndGroup, QFileDevice::Permissions());
        QVERIFY(passwordFileBytes().contains(" pass word "));

        store = RecentDataManager::GetInstance();
        QCOMPARE(store->getCredential(QStringLiteral("a@b"), QStringLiteral("srv.example")).password,
                 QStringLiteral(" pass word "));
        QCOMPARE(store->getCredentials().last().password, QStringLiteral(" pass word "));
    }

    void aWorldReadableFileIsReplacedOwnerOnly()
    {
        QDir().mkpath(QFileInfo(RecentDataManager::passwordFilePath()).absolutePath());
        QFile old(RecentDataManager::passwordFilePath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("{\"passwords\":[{\"login\":\"a@b\",\"site\":\"host\",\"password\":\"old\"}]}");
        old.close();
        QVERIFY(old.setPermissions(old.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup));

        writeBlob(QStringLiteral("RecentManager"),
                  QJsonObject{{"servers", QJsonArray()}, {"credentials", QJsonArray{credentialJson("a@b", "host", "")}}});
        QCOMPARE(RecentDataManager::GetInstance()->getCredential(QStringLiteral("a@b"), QStringLiteral("host")).password,
                 QStringLiteral("old"));
        RecentDataManager::Shut();
        QCOMPARE(QFileInfo(RecentDataManager::passwordFilePath()).permissions() & kOthersAndGroup,
                 QFileDevice::Permissions());
        QVERIFY(passwordFileBytes().contains("\"old\""));
    }

    void anOlderBlobsPasswordsMoveToTheFile()
    {
        writeBlob(QStringLiteral("RecentManager"),
                  QJsonObject{{"servers", QJsonArray{"host"}},
                              {"credentials", QJsonArray{credentialJson("a@b", "host", "clear"),
                                                         credentialJson("c@d", "", "")}}});
        QCOMPARE(RecentDataManager::GetInstance()->getCredential(QStringLiteral("a@b"), QStringLiteral("host")).password,
                 QStringLiteral("clear"));
        RecentDataManager *store = restart();

        const QJsonArray credentials = readStoredBlob().value(QStringLiteral("credentials")).toArray();
        QCOMPARE(credentials, QJsonArray({credentialJson("a@b", "host", ""), credentialJson("c@d", "", "")}));
        QVERIFY(passwordFileBytes().contains("\"clear\""));
        QCOMPARE(store->getCredential(QStringLiteral("a@b"), QStringLiteral("host")).password, QStringLiteral("clear"));
    }

    void anEmptyPasswordForgetsTheSavedOne()
    {
        RecentDataManager *store = RecentDataManager::GetInstance();
        store->setCredential(QStringLiteral("a@b"), QStringLiteral("host"), QStringLiteral("secret"));
        store = restart();
        store->setCredential(QStringLiteral("a@b"), QStringLiteral("HOST"), QString());
        QCOMPARE(store->getCredential(QStringLiteral("a@b"), QStringLiteral("host")), Credential({"a@b", "host", ""}));
        store = restart();
        QVERIFY(!passwordFileBytes().contains("secret"));
        QCOMPARE(store->getCredential(QStringLiteral("a@b"), QStringLiteral("host")), Credential({"a@b", "host", ""}));
    }

    void anUnusablePasswordFile_data()
    {
        QTest::addColumn<bool>("folder");  // a folder where the file should be: it can be neither read nor written
        QTest::newRow("not JSON") << false;
        QTest::newRow("a folder in its place") << true;
    }

    // Credentials come without passwords, and a password that cannot be written goes nowhere.
    void anUnusablePasswordFile()
    {
        QFETCH(bool, folder);
        const QString path = RecentDataManager::passwordFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"passwords\": [ broken");
        }
        writeBlob(QStringLiteral("RecentManager"),
                  QJsonObject{{"servers", QJsonArray()}, {"credentials", QJsonArray{credentialJson("a@b", "host", "")}}});

        CapturedLog log;
        RecentDataManager *store = RecentDataManager::GetInstance();
        QCOMPARE(store->getCredentials(), QList<Credential>({{"a@b", "host", ""}}));
        QCOMPARE(log.warnings.size(), 1);
        store->setCredential(QStringLiteral("a@b"), QStringLiteral("host"), QStringLiteral("typed"));
        RecentDataManager::Shut();

        QCOMPARE(readStoredBlob().value(QStringLiteral("credentials")).toArray(),
                 QJsonArray({credentialJson("a@b", "host", "")}));
        if (folder) {
            QCOMPARE(log.warnings.size(), 2);
            QVERIFY(log.warnings.last().contains(path));
        } else {
            QVERIFY(passwordFileBytes().contains("\"typed\""));
        }
    }

    void unreadablePasswordFileIsKeptAside_data()
    {
        QTest::addColumn<int>("cutAt"); // bytes of a file of 160 saved log-ins kept; -1: bytes that are no JSON
        QTest::newRow("cut at 4,000 bytes") << 4000;
        QTest::newRow("cut to nothing") << 0;
        QTest::newRow("not JSON at all") << -1;
    }

    // The file of saved passwords cannot be read (cut short by a full disk or a copy killed
    // while writing it the old way): it is moved aside, whole, and said once; the passwords
    // remembered from then on go to a new file, which never replaces it.
    void unreadablePasswordFileIsKeptAside()
    {
        QFETCH(int, cutAt);
        RecentDataManager *store = RecentDataManager::GetInstance();
        for (int copy = 1; copy <= 4; ++copy) {
            for (int login = 1; login <= 40; ++login)
                store->setCredential(QStringLiteral("user%1@copy%2").arg(login).arg(copy),
                                     QStringLiteral("https://site%1.example").arg(copy), QStringLiteral("pw-%1-%2").arg(copy).arg(login));
        }
        RecentDataManager::Shut();
        const QString path = RecentDataManager::passwordFilePath();
        const QByteArray whole = passwordFileBytes();
        QVERIFY(whole.size() > 4000);
        const QByteArray unreadable = cutAt < 0 ? QByteArray("\x00\x01 garbage") : whole.left(cutAt);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(unreadable);
        }

        CapturedLog log;
        store = RecentDataManager::GetInstance();
        QCOMPARE(store->getCredential(QStringLiteral("user1@copy1"), QStringLiteral("site1.example")).password, QString());
        store->setCredential(QStringLiteral("next@login"), QStringLiteral("https://site1.example"), QStringLiteral("next"));
        store = restart();
        store->setCredential(QStringLiteral("later@login"), QString(), QStringLiteral("later"));
        RecentDataManager::Shut();

        const QStringList aside = keptAside();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(aside.first()), unreadable);
        QCOMPARE(QFile::permissions(aside.first()) & kOthersAndGroup, QFileDevice::Permissions());
        QCOMPARE(log.warnings.size(), 1);
        QVERIFY2(log.warnings.first().contains(QDir::toNativeSeparators(aside.first())), qPrintable(log.warnings.first()));
        QVERIFY(passwordFileBytes().contains("\"next\"") && passwordFileBytes().contains("\"later\""));
    }

    // The same in a data folder that cannot be written: the file cannot be moved aside, so no
    // password is saved over it (said once); once the folder can be written again, the next
    // start moves it aside.
    void unreadablePasswordFileInAReadOnlyFolder()
    {
        const QString path = RecentDataManager::passwordFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QByteArray cut = "{\"passwords\":[{\"login\":\"a@b\",\"site\":\"host\",\"password\":\"old";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(cut);
        }
        CapturedLog log;
        {
            UnwritableFolder readOnly(QFileInfo(path).absolutePath());
            if (!readOnly.refusesWrites())
                QSKIP("this process writes into read-only folders");
            RecentDataManager *store = RecentDataManager::GetInstance();
            store->setCredential(QStringLiteral("a@b"), QStringLiteral("host"), QStringLiteral("typed"));
            store->setCredential(QStringLiteral("c@d"), QStringLiteral("host"), QStringLiteral("typed too"));
            RecentDataManager::Shut();
            QCOMPARE(passwordFileBytes(), cut);
            // Said once (the folder's other refusals are said by their own owners).
            const QStringList said = log.warnings.filter(QStringLiteral("credentials.json"));
            QVERIFY2(said.size() == 1, qPrintable(log.warnings.join(QLatin1Char('\n'))));
            QVERIFY2(said.first().contains(QStringLiteral("cannot be moved aside")), qPrintable(said.first()));
        }
        RecentDataManager::GetInstance();
        RecentDataManager::Shut();
        const QStringList aside = keptAside();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(aside.first()), cut);
    }

    // The remembered servers and log-ins in the settings cannot be read: the value is kept
    // beside its key before anything is written over it, and said once.
    void unreadableListsAreKeptBesideTheirKey()
    {
        const QByteArray corrupt = QByteArray("cut binary form \x01\x02").toBase64();
        writeBlob(QStringLiteral("RecentManager"), corrupt);
        CapturedLog log;
        RecentDataManager *store = RecentDataManager::GetInstance();
        QCOMPARE(store->getServers(), QStringList());
        store->setServer(QStringLiteral("next.example"));
        store = restart();
        QCOMPARE(store->getServers(), QStringList{"next.example"});
        RecentDataManager::Shut();
        QCOMPARE(QSettings().value(QStringLiteral("RecentManager/data") + BinaryJson::UnreadableSuffix).toByteArray(),
                 corrupt);
        QCOMPARE(log.warnings.size(), 1);
        QVERIFY2(log.warnings.first().contains(QStringLiteral("RecentManager/data")), qPrintable(log.warnings.first()));
    }

private:
    static void clearStore()
    {
        RecentDataManager::Shut();
        QSettings().clear();
        const QString path = RecentDataManager::passwordFilePath();
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
        for (const QString &aside : keptAside())
            QFile::remove(aside);
    }
};

MORVANDE_TEST_MAIN(TestRecentDataManager)
#include "tst_recentdatamanager.moc"
