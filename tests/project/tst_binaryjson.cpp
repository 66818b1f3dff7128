#include "project/binaryjson.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

class TestBinaryJson : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip()
    {
        const QJsonObject object{{"A1", "P1"}, {"n", 1.5}, {"list", QJsonArray{1, "x", true}}};
        QCOMPARE(BinaryJson::FromBinaryData(BinaryJson::ToBinaryData(object)).object(), object);

        const QJsonArray array{QJsonObject{{"filepath", "/p.ktv"}}, 2};
        QCOMPARE(BinaryJson::FromBinaryData(BinaryJson::ToBinaryData(array)).array(), array);
        QCOMPARE(BinaryJson::ToBinaryData(QJsonDocument(object)), BinaryJson::ToBinaryData(object));
    }

    void brokenBytesGiveANullDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("{\"a\":1}");
        QTest::newRow("garbage") << QByteArray(64, '\xA5');
        QByteArray truncated = BinaryJson::ToBinaryData(QJsonObject{{"key", "a longer value"}});
        truncated.chop(6);
        QTest::newRow("truncated") << truncated;
    }

    void brokenBytesGiveANullDocument()
    {
        QFETCH(QByteArray, bytes);
        const QJsonDocument document = BinaryJson::FromBinaryData(bytes);
        QVERIFY(document.isNull());
        QVERIFY(document.object().isEmpty());
    }
};

MORVANDE_TEST_MAIN(TestBinaryJson)
#include "tst_binaryjson.moc"
