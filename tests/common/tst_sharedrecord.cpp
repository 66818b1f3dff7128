#include "common/sharedrecord.h"
#include "support/capturedlog.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

namespace {
QJsonValue json(const char *text)
{
    if (!*text)
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

// A store that two copies share, and what was written to it.
struct Store
{
    QJsonValue value = QJsonObject();
    int writes = 0;

    SharedRecord copy()
    {
        return SharedRecord([this] { return value; },
                            [this](const QJsonValue &written) {
                                ++writes;
                                value = written;
                                return written;
                            });
    }
};
} // namespace

class TestSharedRecord : public QObject
{
    Q_OBJECT
private slots:
    // What a copy writes: the stored value with the copy's changes since it read it.
    void merge_data()
    {
        QTest::addColumn<QJsonValue>("base");   // what the copy read
        QTest::addColumn<QJsonValue>("mine");   // what the copy holds now
        QTest::addColumn<QJsonValue>("theirs"); // what is stored now
        QTest::addColumn<QJsonValue>("merged");

        QTest::newRow("nothing changed: theirs")
            << json("{\"a\":1}") << json("{\"a\":1}") << json("{\"a\":2,\"b\":3}") << json("{\"a\":2,\"b\":3}");
        QTest::newRow("a key changed here, another there")
            << json("{\"a\":1,\"b\":1}") << json("{\"a\":1,\"b\":5}") << json("{\"a\":2,\"b\":1,\"c\":3}")
            << json("{\"a\":2,\"b\":5,\"c\":3}");
        QTest::newRow("a key removed here")
            << json("{\"a\":1,\"b\":1}") << json("{\"a\":1}") << json("{\"a\":1,\"b\":1,\"c\":1}") << json("{\"a\":1,\"c\":1}");
        QTest::newRow("a key both changed: mine")
            << json("{\"a\":1}") << json("{\"a\":3}") << json("{\"a\":2}") << json("{\"a\":3}");
        QTest::newRow("numbers of either form are one value")
            << json("{\"a\":1.0}") << QJsonValue(QJsonObject{{"a", 1}}) << json("{\"a\":2}") << json("{\"a\":2}");
        QTest::newRow("a map merged entry by entry")
            << json("{\"last_place\":{\"T\":\"A\"}}") << json("{\"last_place\":{\"T\":\"A\",\"U\":\"B\"}}")
            << json("{\"last_place\":{\"T\":\"C\",\"V\":\"D\"}}") << json("{\"last_place\":{\"T\":\"C\",\"U\":\"B\",\"V\":\"D\"}}");
        QTest::newRow("list: new entries in front of theirs")
            << json("[\"a\",\"b\",\"c\"]") << json("[\"x\",\"a\",\"b\",\"c\"]") << json("[\"y\",\"a\",\"b\",\"c\"]")
            << json("[\"x\",\"y\",\"a\",\"b\",\"c\"]");
        QTest::newRow("list: an entry moved up")
            << json("[\"a\",\"b\",\"c\"]") << json("[\"c\",\"a\",\"b\"]") << json("[\"y\",\"a\",\"b\",\"c\"]")
            << json("[\"c\",\"y\",\"a\",\"b\"]");
        QTest::newRow("list: an entry removed")
            << json("[\"a\",\"b\",\"c\"]") << json("[\"a\",\"c\"]") << json("[\"y\",\"a\",\"b\",\"c\"]") << json("[\"y\",\"a\",\"c\"]");
        QTest::newRow("list: cleared, what came since stays")
            << json("[\"a\",\"b\"]") << json("[]") << json("[\"y\",\"a\",\"b\"]") << json("[\"y\"]");
        QTest::newRow("list: an entry both put in front is listed once")
            << json("[\"a\",\"b\"]") << json("[\"b\",\"a\"]") << json("[\"b\",\"a\"]") << json("[\"b\",\"a\"]");
        QTest::newRow("list of objects")
            << json("[{\"login\":\"a\",\"site\":\"s\"}]") << json("[{\"login\":\"b\",\"site\":\"s\"},{\"login\":\"a\",\"site\":\"s\"}]")
            << json("[{\"login\":\"c\",\"site\":\"s\"},{\"login\":\"a\",\"site\":\"s\"}]")
            << json("[{\"login\":\"b\",\"site\":\"s\"},{\"login\":\"c\",\"site\":\"s\"},{\"login\":\"a\",\"site\":\"s\"}]");
        QTest::newRow("lists inside a map")
            << json("{\"urls\":[\"u\"],\"recent\":[]}") << json("{\"urls\":[\"u\"],\"recent\":[\"r1\"]}")
            << json("{\"urls\":[\"v\",\"u\"],\"recent\":[\"r2\"]}") << json("{\"urls\":[\"v\",\"u\"],\"recent\":[\"r1\",\"r2\"]}");
        QTest::newRow("a value of another kind: mine")
            << json("{\"a\":[1]}") << json("{\"a\":\"x\"}") << json("{\"a\":[1,2]}") << json("{\"a\":\"x\"}");
        QTest::newRow("never read: mine over theirs")
            << json("") << json("{\"a\":1,\"l\":[\"x\"]}") << json("{\"b\":2,\"l\":[\"y\"]}") << json("{\"a\":1,\"b\":2,\"l\":[\"x\",\"y\"]}");
        QTest::newRow("nothing stored: mine")
            << json("{\"a\":1}") << json("{\"a\":1,\"b\":2}") << json("") << json("{\"a\":1,\"b\":2}");
    }

    void merge()
    {
        QFETCH(QJsonValue, base);
        QFETCH(QJsonValue, mine);
        QFETCH(QJsonValue, theirs);
        QFETCH(QJsonValue, merged);
        QCOMPARE(SharedRecord::merge(base, mine, theirs), merged);
    }

    // Two copies read the store at their start; each writes its change; neither undoes the
    // other's, and a copy that changed nothing writes nothing.
    void copiesKeepEachOthersChanges()
    {
        Store store;
        store.value = json("{\"servers\":[\"s0\"],\"n\":1}");
        SharedRecord first = store.copy();
        SharedRecord second = store.copy();
        QJsonObject firstValue = first.load().toObject();
        QJsonObject secondValue = second.load().toObject();

        secondValue.insert("servers", json("[\"s2\",\"s0\"]"));
        QCOMPARE(second.save(secondValue), json("{\"servers\":[\"s2\",\"s0\"],\"n\":1}"));
        QCOMPARE(store.writes, 1);

        // It takes what is stored, as a copy that shows the stored value does.
        firstValue = first.save(firstValue).toObject();
        QCOMPARE(QJsonValue(firstValue), store.value);
        QCOMPARE(store.writes, 1);

        secondValue.insert("servers", json("[\"s3\",\"s2\",\"s0\"]"));
        second.save(secondValue);
        firstValue.insert("n", 2);
        firstValue.insert("servers", json("[\"s1\",\"s2\",\"s0\"]"));
        QCOMPARE(first.save(firstValue), json("{\"servers\":[\"s1\",\"s3\",\"s2\",\"s0\"],\"n\":2}"));
        QCOMPARE(store.writes, 3);
        QCOMPARE(first.base(), store.value);
    }

    // A copy that goes on showing its own value keeps it as the base: what another copy
    // writes later is not undone by its next save.
    void aCopyKeepingItsOwnValue()
    {
        Store store;
        store.value = json("{\"a\":1,\"b\":1}");
        SharedRecord mine = store.copy();
        SharedRecord other = store.copy();
        QJsonObject value = mine.load().toObject();
        other.load();

        value.insert("a", 5);
        QCOMPARE(mine.save(value, SharedRecord::KeepMine), json("{\"a\":5,\"b\":1}"));
        QCOMPARE(mine.base(), QJsonValue(value));
        QCOMPARE(other.save(json("{\"a\":1,\"b\":7}")), json("{\"a\":5,\"b\":7}"));

        value.insert("c", 1);
        QCOMPARE(mine.save(value, SharedRecord::KeepMine), json("{\"a\":5,\"b\":7,\"c\":1}"));
    }

    // Texts kept under a settings key are written cut to their limit.
    void settingsTextList()
    {
        QSettings().setValue("G/list", QStringList{"b", "c"});
        SharedRecord list = SharedRecord::settingsTextList("G", "list", 3);
        QCOMPARE(SharedRecord::texts(list.load()), (QStringList{"b", "c"}));
        QSettings().setValue("G/list", QStringList{"y", "b", "c"});
        list.save(QJsonArray{"x", "a", "b", "c"});
        QCOMPARE(QSettings().value("G/list").toStringList(), (QStringList{"x", "a", "y"}));
    }

    // The lock of a copy that ended without letting go of it is taken over at once.
    void aLockLeftByAnEndedCopyIsTakenOver()
    {
        const QString path = SharedRecord::Lock::filePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile left(path);
        QVERIFY(left.open(QIODevice::WriteOnly));
        // QLockFile's form: the holder's process id, application and host. No process has
        // this id (above Linux's limit).
        left.write(QByteArray("4194305\nMorvande\n") + QSysInfo::machineHostName().toUtf8() + "\n");
        left.close();

        CapturedLog log;
        {
            const SharedRecord::Lock lock;
            QVERIFY(lock.isLocked());
            // Taken by this thread again, as a merge inside a merge would.
            const SharedRecord::Lock inner;
            QVERIFY(inner.isLocked());
        }
        QVERIFY(log.warnings.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

MORVANDE_TEST_MAIN(TestSharedRecord)
#include "tst_sharedrecord.moc"
