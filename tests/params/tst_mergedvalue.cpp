#include "support/testenvironment.h"

#include "params/mergedvalue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

// The merge kept as counts must read exactly what merging the nodes' values one after the
// other reads, whatever the order of changes.
class TestMergedValue : public QObject
{
    Q_OBJECT

private slots:
    void emptyIsNull();
    void examples_data();
    void examples();
    void followsEveryChange();
};

namespace {

const QJsonValue Differs = QStringLiteral("...");

// Merging two values as the dialog's design states it: the merged value a takes in b.
bool mergeInto(QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type()) {
        a = Differs;
        return false;
    }
    if (!a.isObject()) {
        if (a == b)
            return true;
        a = Differs;
        return false;
    }
    QJsonObject object = a.toObject();
    const QJsonObject other = b.toObject();
    QStringList onlyInB = other.keys();
    bool agree = true;
    for (const QString &key : object.keys()) {
        QJsonValue member = object.value(key);
        if (!mergeInto(member, other.value(key))) {
            object.insert(key, member);
            agree = false;
        }
        onlyInB.removeAll(key);
    }
    for (const QString &key : onlyInB) {
        object.insert(key, Differs);
        agree = false;
    }
    if (!agree)
        a = object;
    return agree;
}

QJsonValue fold(const QList<QJsonValue> &values)
{
    if (values.isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonValue merged = values.first();
    for (int i = 1; i < values.size(); ++i)
        mergeInto(merged, values.at(i));
    return merged;
}

QJsonValue parsed(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Small domains, so that nodes often agree: the same number both parsed and built (the two
// forms Qt keeps numbers in), texts, booleans, null, arrays and objects of a few members.
QJsonValue randomValue(QRandomGenerator &random, int depth)
{
    switch (random.bounded(depth > 0 ? 10 : 8)) {
    case 0:
        return parsed("1");
    case 1:
        return QJsonValue(1.0);
    case 2:
        return QJsonValue(2);
    case 3:
        return QStringLiteral("a");
    case 4:
        return QStringLiteral("...");
    case 5:
        return random.bounded(2) ? QJsonValue(true) : QJsonValue(false);
    case 6:
        return QJsonValue(QJsonValue::Null);
    case 7:
        return random.bounded(2) ? parsed("[1,2]") : parsed("[1,{\"x\":2}]");
    default: {
        QJsonObject object;
        for (const char *key : {"x", "y", "z"}) {
            if (random.bounded(4) != 0)
                object.insert(QLatin1String(key), randomValue(random, depth - 1));
        }
        return object;
    }
    }
}

QString text(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

} // namespace

void TestMergedValue::emptyIsNull()
{
    MergedValue merged;
    QCOMPARE(merged.nodeCount(), 0);
    QVERIFY(merged.value().isNull());
    merged.add(QJsonValue(QJsonValue::Null), 0);
    QCOMPARE(merged.nodeCount(), 0);
}

void TestMergedValue::examples_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("merged");
    QTest::newRow("one node") << QStringList{R"({"a":{"b":[1]}})"} << R"({"a":{"b":[1]}})";
    QTest::newRow("empty objects") << QStringList{"{}", "{}"} << "{}";
    QTest::newRow("1 and 1.0 agree") << QStringList{"1", "1.0"} << "1";
    QTest::newRow("0 and -0 agree") << QStringList{"0", "-0.0"} << "0";
    QTest::newRow("member of one node") << QStringList{R"({"a":1})", R"({"a":1,"b":2})"} << R"({"a":1,"b":"..."})";
    QTest::newRow("object and array") << QStringList{"{}", "[]"} << "\"...\"";
    QTest::newRow("three agree, one differs")
        << QStringList{R"({"a":1,"b":2})", R"({"a":1,"b":2})", R"({"a":1,"b":3})", R"({"a":1,"b":2})"}
        << R"({"a":1,"b":"..."})";
}

void TestMergedValue::examples()
{
    QFETCH(QStringList, values);
    QFETCH(QString, merged);
    MergedValue value;
    for (const QString &text : values)
        value.add(parsed(text.toUtf8()));
    QCOMPARE(value.nodeCount(), values.size());
    QCOMPARE(text(value.value()), "[" + merged + "]");
}

void TestMergedValue::followsEveryChange()
{
    QRandomGenerator random(66);
    for (int scenario = 0; scenario < 300; ++scenario) {
        QList<QJsonValue> nodes;
        const int count = 1 + int(random.bounded(5));
        for (int i = 0; i < count; ++i)
            nodes.append(randomValue(random, 2));
        MergedValue merged;
        for (const QJsonValue &value : qAsConst(nodes))
            merged.add(value);
        QCOMPARE(text(merged.value()), text(fold(nodes)));

        for (int step = 0; step < 40; ++step) {
            const int node = int(random.bounded(count));
            QJsonValue next = randomValue(random, 2);
            // Often a small change of the same object, as a node's next report is.
            if (nodes.at(node).isObject() && random.bounded(2)) {
                QJsonObject object = nodes.at(node).toObject();
                object.insert(QStringLiteral("y"), randomValue(random, 0));
                next = object;
            }
            merged.replace(nodes.at(node), next);
            nodes[node] = next;
            QVERIFY2(text(merged.value()) == text(fold(nodes)),
                     qPrintable(QStringLiteral("scenario %1 step %2: %3 against %4")
                                    .arg(scenario)
                                    .arg(step)
                                    .arg(text(merged.value()), text(fold(nodes)))));
            QCOMPARE(merged.nodeCount(), count);
        }
    }
}

MORVANDE_TEST_MAIN(TestMergedValue)
#include "tst_mergedvalue.moc"
