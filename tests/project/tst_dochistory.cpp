#include "document/document.h"
#include "project/autosaveservice.h"
#include "project/binaryjson.h"
#include "project/dochistory.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {
const QStringList kFileKeys = {"company", "filepath", "location", "login", "project", "project_token", "url"};
const QStringList kServerKeys = {"company", "location", "login", "project", "project_token", "url"};

IProperties bag(std::initializer_list<QPair<QString, QVariant>> pairs)
{
    return IProperties(pairs);
}

IProperties fileProject(const QString &path, const QString &company = QStringLiteral("ACME"))
{
    return bag({{"filepath", path}, {"company", company}, {"project", "Depot"}, {"location", "Hall 2"}});
}

IProperties serverProject(const QString &url, const QString &login, const QString &project)
{
    return bag({{"url", url}, {"login", login}, {"project", project}, {"company", "ACME"},
                {"project_token", "tok-" + project}});
}

QByteArray storedRecent()
{
    return QSettings().value(QStringLiteral("DocHistory/recent")).toByteArray();
}

QStringList storedUrls()
{
    return QSettings().value(QStringLiteral("DocHistory/urls")).toStringList();
}

QJsonArray storedArray()
{
    return BinaryJson::FromBinaryData(storedRecent()).array();
}
}

class TestDocHistory : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QSettings().remove(QStringLiteral("DocHistory"));
    }

    void sameFileTwiceLeavesOneItemAtTheFront()
    {
        Document document;
        DocHistory history;
        document.setProperties(fileProject("/data/a.ktv", "First company"));
        QVERIFY(history.insertDocument(&document));
        Document other;
        other.setProperties(fileProject("/data/b.ktv"));
        QVERIFY(history.insertDocument(&other));
        document.setProperties(fileProject("/data/a.ktv", "Second company"));
        QVERIFY(history.insertDocument(&document));

        QCOMPARE(history.getItems().size(), 2);
        QCOMPARE(history.getItems().at(0).getString("filepath"), QStringLiteral("/data/a.ktv"));
        QCOMPARE(history.getItems().at(0).getString("company"), QStringLiteral("Second company"));
        const QJsonArray stored = storedArray();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).toObject().value("company").toString(), QStringLiteral("Second company"));
    }

    void serverProjectsAreOnePerAddressLoginAndProject()
    {
        DocHistory history;
        history.insertServerItem(serverProject("https://a", "ann@x", "P"));
        history.insertServerItem(serverProject("https://a", "bob@x", "P"));
        history.insertServerItem(serverProject("https://a", "ann@x", "P"));
        history.insertServerItem(serverProject("https://a", "ann@x", "p")); // names compare exactly
        QCOMPARE(history.getItems().size(), 3);
        QCOMPARE(history.getItems().at(0).getString("project"), QStringLiteral("p"));
        QCOMPARE(history.getItems().at(1).getString("login"), QStringLiteral("ann@x"));
        QCOMPARE(history.getItems().at(2).getString("login"), QStringLiteral("bob@x"));
        // A file item of the same project is another item.
        IProperties file = serverProject("https://a", "ann@x", "p");
        file.insert("filepath", "/data/p.ktv");
        history.insertFileItem(file);
        QCOMPARE(history.getItems().size(), 4);
        QCOMPARE(history.findServerItem(file), 1);
        QCOMPARE(history.findItem(file), 0);
    }

    void storedItemsHoldExactlyTheKeysOfTheirKind()
    {
        Document file;
        IProperties properties = serverProject("https://srv", "ann@x", "North");
        properties.insert("filepath", "/data/north.ktv");
        properties.insert("password", "secret");   // never copied into the history
        properties.insert("access_token", "t0k3n");
        file.setProperties(properties);
        Document server;
        server.setProperties(bag({{"url", "https://srv"}, {"login", "ann@x"}, {"project", "South"},
                                  {"user_token", "secret"}}));
        DocHistory history;
        QVERIFY(history.insertDocument(&file));
        QVERIFY(history.insertDocument(&server));

        const QJsonArray stored = storedArray();
        QCOMPARE(stored.size(), 2);
        const QJsonObject serverItem = stored.at(0).toObject();
        const QJsonObject fileItem = stored.at(1).toObject();
        QCOMPARE(serverItem.keys(), kServerKeys);
        QCOMPARE(fileItem.keys(), kFileKeys);
        for (const QJsonObject &item : {serverItem, fileItem}) {
            for (const QString &key : item.keys())
                QVERIFY2(item.value(key).isString(), qPrintable(key));
        }
        // A file project bound to a server keeps its server side too.
        QCOMPARE(fileItem.value("url").toString(), QStringLiteral("https://srv"));
        QCOMPARE(fileItem.value("project_token").toString(), QStringLiteral("tok-North"));
        QCOMPARE(serverItem.value("company").toString(), QString());
        QCOMPARE(QSettings().value("DocHistory/urls").type(), QVariant::StringList);
    }

    void documentsThatRecordNothing_data()
    {
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("project");
        const QString autoSave = AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
        const QString autoSaveBackup = AutoSaveService::GetInstance()->getPath(AutoSaveService::BackupFile);
        QTest::newRow("no file, no login") << "" << "https://srv" << "" << "North";
        QTest::newRow("no file, no project") << "" << "https://srv" << "ann@x" << "";
        QTest::newRow("no file, no server") << "" << "" << "ann@x" << "North";
        QTest::newRow("auto-save file") << autoSave << "https://srv" << "ann@x" << "North";
        QTest::newRow("auto-save backup") << autoSaveBackup << "" << "" << "";
    }

    void documentsThatRecordNothing()
    {
        QFETCH(QString, filePath);
        QFETCH(QString, url);
        QFETCH(QString, login);
        QFETCH(QString, project);
        DocHistory history;
        Document known;
        known.setProperties(fileProject("/data/known.ktv"));
        QVERIFY(history.insertDocument(&known));
        const QByteArray before = storedRecent();
        // An address waiting for the next save must not go out with a save of nothing.
        Document bound;
        bound.setProperties(bag({{"url", "https://pending"}}));
        history.insertServer(&bound);

        Document document;
        document.setProperties(bag({{"url", url}, {"login", login}, {"project", project}, {"company", "ACME"}}));
        if (!filePath.isEmpty())
            document.setFilePath(filePath);
        QVERIFY(!history.insertDocument(&document));

        QCOMPARE(history.getItems().size(), 1);
        QCOMPARE(storedRecent(), before);
        QCOMPARE(storedUrls(), QStringList());
    }

    void emptyDocumentRecordsNothing()
    {
        DocHistory history;
        Document document;
        document.setProperties(IProperties());
        QVERIFY(!history.insertDocument(&document));
        QVERIFY(!history.insertDocument(nullptr));
        QVERIFY(!QSettings().childGroups().contains("DocHistory"));
    }

    void onlyTheFirst101ItemsAreSaved()
    {
        DocHistory history;
        for (int i = 0; i < 150; ++i)
            history.insertFileItem(fileProject(QStringLiteral("/data/%1.ktv").arg(i)));
        QVERIFY(history.save());
        QCOMPARE(storedArray().size(), 101);
        QCOMPARE(history.getItems().size(), 150);

        DocHistory reloaded;
        QVERIFY(reloaded.load());
        QCOMPARE(reloaded.getItems().size(), 101);
        QCOMPARE(reloaded.getItems().first().getString("filepath"), QStringLiteral("/data/149.ktv"));
        QCOMPARE(reloaded.getItems().last().getString("filepath"), QStringLiteral("/data/49.ktv"));
    }

    void addressesMoveToTheFrontAtTheNextSave()
    {
        DocHistory history;
        for (const QString url : {"https://a", "https://b", "https://c"}) {
            Document document;
            document.setProperties(bag({{"url", url}}));
            history.insertServer(&document);
        }
        Document none;
        history.insertServer(&none); // no address: nothing changes
        history.save();
        QCOMPARE(storedUrls(), QStringList({"https://c", "https://b", "https://a"}));

        Document again;
        again.setProperties(bag({{"url", "https://a"}}));
        history.insertServer(&again);
        QCOMPARE(history.getUrls(), QStringList({"https://a", "https://c", "https://b"}));
        QCOMPARE(storedUrls(), QStringList({"https://c", "https://b", "https://a"}));
        history.save();
        DocHistory reloaded;
        reloaded.load();
        QCOMPARE(reloaded.getUrls(), QStringList({"https://a", "https://c", "https://b"}));
    }

    // A login and a password written into a project's server address are neither listed nor
    // stored: the card and the address list hold the address without them, one item for the
    // project either way, and what an older run stored with them loses them when read.
    void serverPasswordsAreNeverKept()
    {
        {
            DocHistory history;
            history.insertServerItem(serverProject("http://admin:hunter2@127.0.0.1:8830", "ann@x", "P"));
            history.insertServerItem(serverProject("http://admin@127.0.0.1:8830", "ann@x", "P"));
            QCOMPARE(history.getItems().size(), 1);
            QCOMPARE(history.getItems().at(0).getString("url"), QStringLiteral("http://127.0.0.1:8830"));
            QCOMPARE(history.findServerItem(serverProject("http://admin:hunter2@127.0.0.1:8830", "ann@x", "P")), 0);
            Document document;
            document.setProperties(bag({{"url", "http://admin:hunter2@127.0.0.1:8830"}}));
            history.insertServer(&document);
            QCOMPARE(history.getUrls(), QStringList{"http://127.0.0.1:8830"});
            history.save();
        }
        QVERIFY(!storedRecent().contains("hunter2"));
        QCOMPARE(storedUrls(), QStringList{"http://127.0.0.1:8830"});

        QSettings().setValue(QStringLiteral("DocHistory/urls"),
                             QStringList({"https://old:hunter3@srv", "https://old@srv", "https://b"}));
        QSettings().setValue(QStringLiteral("DocHistory/recent"),
                             BinaryJson::ToBinaryData(QJsonArray{
                                 QJsonObject::fromVariantHash(serverProject("https://old:hunter3@srv", "ann@x", "Q"))}));
        DocHistory older;
        QVERIFY(older.load());
        QCOMPARE(older.getUrls(), QStringList({"https://srv", "https://b"}));
        QCOMPARE(older.getItems().at(0).getString("url"), QStringLiteral("https://srv"));
        older.save();
        QSettings().sync();
        QFile file(QSettings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(!stored.contains("hunter2"));
        QVERIFY(!stored.contains("hunter3"));
    }

    void unreadableStoredItemsLoadAsAnEmptyList_data()
    {
        QTest::addColumn<QByteArray>("recent");
        QTest::addColumn<int>("items");
        QJsonObject object{{"filepath", "/data/a.ktv"}};
        QTest::newRow("binary JSON object") << BinaryJson::ToBinaryData(object) << 0;
        QTest::newRow("not binary JSON") << QByteArray("[{\"filepath\":\"/data/a.ktv\"}]") << 0;
        QTest::newRow("truncated") << BinaryJson::ToBinaryData(QJsonArray{object}).left(20) << 0;
        QTest::newRow("elements that are no object")
            << BinaryJson::ToBinaryData(QJsonArray{object, 5, "text", QJsonObject(), QJsonArray{object}, object}) << 2;
    }

    void unreadableStoredItemsLoadAsAnEmptyList()
    {
        QFETCH(QByteArray, recent);
        QFETCH(int, items);
        QSettings().setValue("DocHistory/recent", recent);
        QSettings().setValue("DocHistory/urls", QStringList{"https://kept"});
        DocHistory history;
        history.insertFileItem(fileProject("/data/in-memory.ktv"));
        QVERIFY(history.load());
        QCOMPARE(history.getItems().size(), items);
        QCOMPARE(history.getUrls(), QStringList{"https://kept"});
    }

    void nothingStoredKeepsTheItemsInMemory()
    {
        DocHistory history;
        history.insertFileItem(fileProject("/data/in-memory.ktv"));
        QVERIFY(!history.load());
        QCOMPARE(history.getItems().size(), 1);
    }

    void removeAndClear()
    {
        DocHistory history;
        history.insertFileItem(fileProject("/data/a.ktv"));
        history.insertServerItem(serverProject("https://a", "ann@x", "P"));
        Document bound;
        bound.setProperties(bag({{"url", "https://a"}}));
        history.insertServer(&bound);

        history.remove(bag({{"filepath", "/data/a.ktv"}})); // project differs: not the same item
        QCOMPARE(history.getItems().size(), 2);
        history.remove(fileProject("/data/a.ktv"));
        QCOMPARE(history.getItems().size(), 1);
        history.clear();
        QVERIFY(history.getItems().isEmpty());
        QCOMPARE(history.getUrls(), QStringList{"https://a"});
    }

    void unitWritesTheSecondOverTheFirst()
    {
        DocHistory history;
        const IProperties joined =
            history.unit(bag({{"url", "https://a"}, {"login", "ann@x"}}), bag({{"login", "bob@x"}, {"project", "P"}}));
        QCOMPARE(joined, bag({{"url", "https://a"}, {"login", "bob@x"}, {"project", "P"}}));
    }
};

MORVANDE_TEST_MAIN(TestDocHistory)
#include "tst_dochistory.moc"
