/*
 * Checks how node parameters are read when a stored value may be a raw JSON value or an already
 * converted variant. Each data row holds JSON text; the test turns it into one of the two forms,
 * inserts it under the parameter's key and compares the reading. The rows also fix what absent,
 * incomplete or wrongly typed values yield.
 */
#include "document/nodeparameters.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
// The text is wrapped in an array because a JSON document is parsed from an array or object, while
// the rows also hold bare values: 87 becomes [87] and element 0 is the number. Text that does not
// parse gives an undefined value instead of an error, so a typing slip in a row shows up only in
// the comparison.
QJsonValue json(const char *text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.array().at(0);
}

// Parameters arrive both as raw JSON values (node objects, stream reports, project files)
// and as converted variants (dialogs); each reading must accept both.
QVariant stored(const char *text, bool asJson)
{
    // The first form keeps the QJsonValue inside the variant, the second unpacks it, so that an
    // object becomes a QVariantMap. Code that handles just one of them fails on the rows with the
    // other flag.
    const QJsonValue value = json(text);
    return asJson ? QVariant::fromValue(value) : value.toVariant();
}
} // namespace

class TestNodeParameters : public QObject
{
    Q_OBJECT
private slots:
    void isRouter_data()
    {
        QTest::addColumn<QString>("nwkCfg");
        QTest::addColumn<bool>("asJson");
        QTest::addColumn<bool>("expected");
        QTest::newRow("router json") << R"({"router":true})" << true << true;
        QTest::newRow("router map") << R"({"router":true})" << false << true;
        QTest::newRow("not router") << R"({"router":false})" << true << false;
        QTest::newRow("member absent") << R"({"pan":1})" << true << false;
        // A null string means that the parameter is not inserted at all, which differs from a
        // stored object without the router member.
        QTest::newRow("parameter absent") << QString() << true << false;
    }
    void isRouter()
    {
        QFETCH(QString, nwkCfg);
        QFETCH(bool, asJson);
        QFETCH(bool, expected);
        NodeParameters parameters;
        if (!nwkCfg.isNull())
            parameters.insert(QStringLiteral("nwk_cfg"), stored(nwkCfg.toUtf8(), asJson));
        QCOMPARE(parameters.isRouter(), expected);
    }

    void superFrame_data()
    {
        QTest::addColumn<QString>("sf");
        QTest::addColumn<bool>("asJson");
        QTest::addColumn<int>("expected");
        // The result is 0 without a usable superframe, 1 when another node is its master and 2
        // when the node itself is. With the own address 0A1B, sfd 5 and addr 0a1b give 2, since
        // case does not matter, and 0C00 gives 1. A zero sfd, address 0000, no address or a value
        // that is no object all give 0.
        QTest::newRow("no duration") << R"({"sfd":0,"addr":"0A1B"})" << true << 0;
        QTest::newRow("unassigned master") << R"({"sfd":5,"addr":"0000"})" << true << 0;
        QTest::newRow("own address lower case") << R"({"sfd":5,"addr":"0a1b"})" << true << 2;
        QTest::newRow("own address map") << R"({"sfd":5,"addr":"0A1B"})" << false << 2;
        QTest::newRow("other master") << R"({"sfd":5,"addr":"0C00"})" << true << 1;
        QTest::newRow("no address") << R"({"sfd":5})" << true << 0;
        QTest::newRow("not an object") << R"(5)" << true << 0;
    }
    void superFrame()
    {
        QFETCH(QString, sf);
        QFETCH(bool, asJson);
        QFETCH(int, expected);
        NodeParameters parameters;
        parameters.insert(QStringLiteral("sf"), stored(sf.toUtf8(), asJson));
        QCOMPARE(parameters.superFrame(QStringLiteral("0A1B")), expected);
    }

    void batteryPercent_data()
    {
        QTest::addColumn<QString>("bat");
        QTest::addColumn<bool>("asJson");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("object") << R"({"pr":87})" << true << QVariant(87.0);
        QTest::newRow("map") << R"({"pr":87})" << false << QVariant(87.0);
        // An invalid variant stands for no reading. A bare 87 is not taken as a percentage; the
        // number must sit in the pr member.
        QTest::newRow("plain number") << "87" << true << QVariant();
        QTest::newRow("no pr") << R"({"v":3700})" << true << QVariant();
    }
    void batteryPercent()
    {
        QFETCH(QString, bat);
        QFETCH(bool, asJson);
        QFETCH(QVariant, expected);
        NodeParameters parameters;
        parameters.insert(QStringLiteral("bat"), stored(bat.toUtf8(), asJson));
        const QVariant percent = parameters.batPercent();
        // Validity is compared first because an invalid variant converts to 0.0 and would pass for
        // an empty battery.
        QCOMPARE(percent.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(percent.toDouble(), expected.toDouble());
    }

    void versions_data()
    {
        QTest::addColumn<QString>("hwInfo");
        QTest::addColumn<bool>("asJson");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ver and rev") << R"({"ver":7,"rev":1})" << true << "7.1";
        QTest::newRow("map") << R"({"ver":4,"rev":3})" << false << "4.3";
        // A missing rev counts as 0, so ver 4 alone gives 4.0. A ver held as text is not converted
        // and also counts as 0, while a parameter that is text as a whole is returned unchanged.
        QTest::newRow("rev absent") << R"({"ver":4})" << true << "4.0";
        QTest::newRow("text ver reads 0") << R"({"ver":"4","rev":3})" << true << "0.3";
        QTest::newRow("plain text") << R"("5.2-b")" << true << "5.2-b";
        QTest::newRow("absent") << QString() << true << "";
    }
    void versions()
    {
        QFETCH(QString, hwInfo);
        QFETCH(bool, asJson);
        QFETCH(QString, expected);
        NodeParameters parameters;
        if (!hwInfo.isNull())
            parameters.insert(QStringLiteral("hw_info"), stored(hwInfo.toUtf8(), asJson));
        // The software version is present in all rows, which shows that it does not depend on the
        // form or absence of hw_info.
        parameters.insert(QStringLiteral("fw_str"), stored(R"("5.7.2")", asJson));
        QCOMPARE(parameters.hwVersion(), expected);
        QCOMPARE(parameters.swVersion(), QStringLiteral("5.7.2"));
    }

    void displayValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariant>("expected");
        // Arrays and objects are shown as compact JSON in a byte array, without the blanks of the
        // source text; simple values keep their own type.
        QTest::newRow("array") << "[1, 2]" << QVariant(QByteArray("[1,2]"));
        QTest::newRow("object") << R"({"a": 1})" << QVariant(QByteArray(R"({"a":1})"));
        QTest::newRow("null") << "null" << QVariant(QStringLiteral("null"));
        QTest::newRow("bool") << "true" << QVariant(true);
        QTest::newRow("number") << "42" << QVariant(42.0);
        QTest::newRow("text") << R"("abc")" << QVariant(QStringLiteral("abc"));
    }
    void displayValue()
    {
        QFETCH(QString, value);
        QFETCH(QVariant, expected);
        NodeParameters parameters;
        parameters.insert(QStringLiteral("p"), stored(value.toUtf8(), true));
        const QVariant shown = parameters.toVariant(QStringLiteral("p"));
        // The type is checked separately because variants of different number types can compare
        // equal, so 42 and 42.0 would not be told apart.
        QCOMPARE(shown.userType(), expected.userType());
        QCOMPARE(shown, expected);
        // An absent parameter gives an invalid variant, whereas a stored JSON null gives the text
        // "null".
        QVERIFY(!parameters.toVariant(QStringLiteral("absent")).isValid());
    }
};

MORVANDE_TEST_MAIN(TestNodeParameters)
#include "tst_nodeparameters.moc"
