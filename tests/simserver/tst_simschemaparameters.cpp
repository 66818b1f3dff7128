/*
 * Checks the simulated nodes' parameter values against the schema the application carries. The
 * first test makes one row per schema entry and asks a WIN, a TO and a CP node for it: at least
 * one has to answer, and what SimSchemaParameters supplies has to pass misfit(). The second test
 * fixes which of the three types answer a few chosen names. Both use a SimNodes on an empty state
 * with no server, and describe the asked node by a JSON object from node().
 */
#include "simserver/simnodes.h"
#include "simserver/simschemaparameters.h"
#include "simserver/simstate.h"
#include "support/testenvironment.h"

#include "params/paramsconfigmanager.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The id forms the end of the MAC as four hex digits: 0x123 gives 70B3D5FFFE0A0123. Nodes with
// different ids up to 0xFFFF therefore differ in MAC too.
QJsonObject node(const QString &type, int nodeId)
{
    return QJsonObject{{"mac_address", QStringLiteral("70B3D5FFFE0A%1").arg(nodeId, 4, 16, QLatin1Char('0'))},
                       {"name", QStringLiteral("%1 %2").arg(type).arg(nodeId)},
                       {"node_type", type},
                       {"node_id", nodeId}};
}

// Why the value does not fit the format; empty when it does.
QString misfit(const QString &format, const QVariantList &fields, const QJsonValue &value)
{
    // The part before the first bar names the kind; what follows it are the format's options.
    const QString kind = format.section('|', 0, 0);
    // Structured formats are handled first. A single object is put into a list of one, so objects
    // and arrays share the loop below.
    if (format == "OBJECT" || format.contains("ARRAY")) {
        QJsonArray elements;
        if (format == "OBJECT") {
            if (!value.isObject())
                return "not an object";
            elements.append(value);
        } else {
            if (!value.isArray() || value.toArray().isEmpty())
                return "not a list of elements";
            elements = value.toArray();
        }
        for (const QJsonValue &element : elements) {
            // An element that is not an object turns into an empty one and fails at its first
            // field.
            const QJsonObject object = element.toObject();
            for (const QVariant &field : fields) {
                const QVariantMap map = field.toMap();
                const QString name = map.value("jname").toString();
                if (!object.contains(name))
                    return "no field " + name;
                // The field is checked by its own format through the same function, but with no
                // field list, so the check goes one level deep into an object.
                const QString why = misfit(map.value("format").toString(), {}, object.value(name));
                // Puts the field's name in front, so a failure reads like "addr: not 4 hex
                // digits".
                if (!why.isEmpty())
                    return name + ": " + why;
            }
        }
        return {};
    }
    if (kind.startsWith("HEXSTRING")) {
        // "HEXSTRING" has nine characters, so the rest of the kind is the digit count: HEXSTRING4
        // asks for exactly four digits. Lower-case letters do not match.
        const QRegularExpression hex(QStringLiteral("^[0-9A-F]{%1}$").arg(kind.mid(9)));
        return hex.match(value.toString()).hasMatch() ? QString() : "not " + kind.mid(9) + " hex digits";
    }
    // These kinds must arrive as JSON numbers; a number written as text counts as a misfit.
    if (kind.startsWith("INT") || kind.startsWith("UINT") || kind.startsWith("MUL_") || kind == "SHIFT"
        || kind == "BYTE_UINT" || kind == "BYTE_SLICE_UINT")
        return value.isDouble() ? QString() : "not a number";
    if (kind == "BYTE_BOOL")
        return value.isBool() ? QString() : "not a boolean";
    if (kind == "ARR_BIT")
        return value.isArray() ? QString() : "not a list of bits";
    if (kind == "IPV4")
        return value.toString().split('.').size() == 4 ? QString() : "not an IPv4 address";
    // Such a format lists its names after the kind: "VAR_LIST|on=1|off=0" allows "on" and "off",
    // and the value has to be one of those names, not the number behind it.
    if (kind.startsWith("VAR_LIST") || kind == "BYTE_STR" || kind == "BYTE_SLICE_VAR_LIST") {
        QStringList names;
        for (const QString &part : format.split('|').mid(1))
            names.append(part.section('=', 0, 0));
        return names.contains(value.toString()) ? QString() : "not one of the format's names";
    }
    // Whatever kind was not matched above is expected as text.
    return value.isString() ? QString() : "not text";
}

} // namespace

// The simulated nodes against the application's built-in parameter schema: whatever a user
// reads from the demo's nodes comes back with a value of the parameter's format.
class TestSimSchemaParameters : public QObject
{
    Q_OBJECT

private slots:
    void everySchemaParameterIsAnswered_data();
    void everySchemaParameterIsAnswered();
    void nodeTypesHaveTheirOwnParameters_data();
    void nodeTypesHaveTheirOwnParameters();
};

// Takes its rows from the loaded configuration, so a parameter added to the schema is tested
// without a change here. An empty schema fails, as it would give no rows at all.
void TestSimSchemaParameters::everySchemaParameterIsAnswered_data()
{
    QTest::addColumn<QString>("jname");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("fields");
    const QVariantList body = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();
    QVERIFY(!body.isEmpty());
    for (const QVariant &entry : body) {
        const QVariantMap map = entry.toMap();
        const QString jname = map.value("jname").toString();
        QTest::newRow(qPrintable(jname)) << jname << map.value("format").toString() << map.value("fields").toList();
    }
}

// Asks two places per node type: parameterValue() decides whether the node answers, and
// SimSchemaParameters::value() gives the value checked against the format.
void TestSimSchemaParameters::everySchemaParameterIsAnswered()
{
    QFETCH(QString, jname);
    QFETCH(QString, format);
    QFETCH(QVariantList, fields);
    SimState state;
    SimNodes nodes(&state, nullptr);
    const SimState::Project project;
    int answered = 0;
    for (const QString type : {"WIN", "TO", "CP"}) {
        const QJsonObject asked = node(type, 0x123);
        if (!nodes.parameterValue(project, asked, jname).isUndefined())
            ++answered;
        const QJsonValue own = SimSchemaParameters::value(jname, asked);
        // Undefined here is no failure, since the parameter may not belong to this type or may be
        // answered by SimNodes itself; the count after the loop catches a name nobody answers.
        if (own.isUndefined())
            continue;
        const QString why = misfit(format, fields, own);
        QVERIFY2(why.isEmpty(), qPrintable(type + ": " + why));
    }
    QVERIFY2(answered > 0, "no node answers it");
}

// The types in a row have to stand in the order WIN, TO, CP in which the test asks, because the
// two lists are compared in order.
void TestSimSchemaParameters::nodeTypesHaveTheirOwnParameters_data()
{
    QTest::addColumn<QString>("jname");
    QTest::addColumn<QStringList>("types");
    QTest::newRow("radio settings, every node") << "txp" << QStringList{"WIN", "TO", "CP"};
    QTest::newRow("ethernet, anchors") << "eth_ip" << QStringList{"WIN"};
    QTest::newRow("accelerometer, tags") << "acc" << QStringList{"TO"};
    QTest::newRow("display text, tags") << "scr_name" << QStringList{"TO"};
    QTest::newRow("unknown name, nobody") << "vendor_x" << QStringList{};
}

// Collects the types whose answer is not undefined; a name outside the schema has to leave the
// list empty.
void TestSimSchemaParameters::nodeTypesHaveTheirOwnParameters()
{
    QFETCH(QString, jname);
    QFETCH(QStringList, types);
    SimState state;
    SimNodes nodes(&state, nullptr);
    const SimState::Project project;
    QStringList answering;
    for (const QString type : {"WIN", "TO", "CP"}) {
        if (!nodes.parameterValue(project, node(type, 0x200), jname).isUndefined())
            answering.append(type);
    }
    QCOMPARE(answering, types);
    // The same node reads the same value every time; another node may read another.
    QCOMPARE(SimSchemaParameters::value("txp", node("WIN", 0x201)), SimSchemaParameters::value("txp", node("WIN", 0x201)));
}

MORVANDE_TEST_MAIN(TestSimSchemaParameters)
#include "tst_simschemaparameters.moc"
