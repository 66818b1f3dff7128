/*
 * Checks how a settings record is read from several JSON shapes, written back, and compared with
 * another record. The record is a key/value bag: parse() fills it, the accessors and collect()
 * choose keys from it according to "lsb_version", and isEqual() and haveToRestart() weigh two bags
 * against each other. Most cases are data rows that feed JSON text through the small helpers and
 * compare the outcome with expected JSON or flags.
 */
#include "document/tdoasettings.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

namespace {

// A syntax error in the text yields an empty object instead of a failure, so a typo in a literal
// would quietly turn a row into the empty case.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Ignores the result of parse(); acceptedForms() is where that result is checked.
TDOASettings parsed(const QJsonObject &object)
{
    TDOASettings settings;
    settings.parse(object);
    return settings;
}

// Copies the whole bag, unknown keys included, so it can be turned into JSON. Compared that way,
// an int and a double of equal value count as the same number.
QVariantMap bagOf(const TDOASettings &settings)
{
    QVariantMap map;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

class TestTDOASettings : public QObject
{
    Q_OBJECT
private slots:
    // A record that was never parsed has "tdoa_version" 2, while parse() falls back to 1 for an
    // object without versions, as the first row of acceptedForms_data() shows.
    void freshRecord()
    {
        TDOASettings settings;
        QCOMPARE(settings.getLSBVersion(), 1);
        QCOMPARE(settings.getTDOAVersion(), 2);
        QCOMPARE(settings.getSFD(), 0);
        QCOMPARE(settings.getActiveScheduleUID(), QString());
        QVERIFY(!settings.getAutoStart());
        QVERIFY(!settings.getConfiguredState());
        QCOMPARE(settings.getTypeName(), QStringLiteral("TDOA parameters"));

        // The versions appear twice, inside "values" and beside it, and all three targets give the
        // same object. No rate or active schedule is listed, since neither has been set.
        const QJsonObject expected = json(R"({"values":{"tdoa_version":2,"lsb_version":1,"configured_state":false,
            "autostart":false,"autostart_devices":[]},"tdoa_version":2,"lsb_version":1})");
        QCOMPARE(settings.collect(IConnector::ProjectFile), expected);
        QCOMPARE(settings.collect(IConnector::ServerUpdate), expected);
        QCOMPARE(settings.collect(IConnector::ServerInsert), expected);
    }

    void acceptedForms_data()
    {
        QTest::addColumn<QJsonObject>("input");
        QTest::addColumn<QJsonObject>("bag");
        // parse() replaces the bag rather than adding to it: the constructor's autostart and
        // configured-state entries are gone, and only the two versions remain, each at 1.
        QTest::newRow("empty object") << QJsonObject() << json(R"({"lsb_version":1,"tdoa_version":1})");
        QTest::newRow("values form with outer versions")
                << json(R"({"lsb_version":2,"values":{"sfd":250}})")
                << json(R"({"sfd":250,"lsb_version":2,"tdoa_version":1})");
        QTest::newRow("versions inside values win")
                << json(R"({"lsb_version":1,"tdoa_version":1,"values":{"lsb_version":2,"tdoa_version":2}})")
                << json(R"({"lsb_version":2,"tdoa_version":2})");
        // The outer versions are taken over, but the second element and the outer "extra" key are
        // dropped.
        QTest::newRow("file form reads the first element only")
                << json(R"({"tdoa_version":2,"lsb_version":1,"tdoa_settings":[{"values":{"sfd":1000}},
                        {"values":{"sfd":250}}],"extra":1})")
                << json(R"({"sfd":1000,"lsb_version":1,"tdoa_version":2})");
        QTest::newRow("object form") << json(R"({"tdoa_settings":{"values":{"autostart":true}}})")
                                     << json(R"({"autostart":true,"lsb_version":1,"tdoa_version":1})");
        QTest::newRow("empty settings list") << json(R"({"tdoa_settings":[]})")
                                             << json(R"({"lsb_version":1,"tdoa_version":1})");
        // Malformed settings are not an error: parse() still returns true and leaves just the
        // versions.
        QTest::newRow("settings list of garbage") << json(R"({"tdoa_settings":[5]})")
                                                  << json(R"({"lsb_version":1,"tdoa_version":1})");
        QTest::newRow("values not an object") << json(R"({"values":"x","tdoa_version":2})")
                                              << json(R"({"lsb_version":1,"tdoa_version":2})");
        // With neither "values" nor "tdoa_settings" the object itself is the bag, and keys the
        // class does not know are kept.
        QTest::newRow("flat form") << json(R"({"lsb_version":1,"sfd":500,"other":"kept"})")
                                   << json(R"({"lsb_version":1,"sfd":500,"other":"kept","tdoa_version":1})");
    }

    void acceptedForms()
    {
        QFETCH(QJsonObject, input);
        QFETCH(QJsonObject, bag);
        TDOASettings settings;
        QVERIFY(settings.parse(input));
        QCOMPARE(QJsonObject::fromVariantMap(bagOf(settings)), bag);
    }

    void fileFormRoundTrip()
    {
        // Version 2 is used with a key unknown to the class ("note") and an explicit null
        // "master_uid", as both must survive being written and read again.
        TDOASettings settings = parsed(json(R"({"lsb_version":2,"tdoa_version":1,"active_schedule_uid":"S1",
            "configured_state":true,"autostart":true,
            "masters":[{"anchor_uid":"A","slot":1,"sfd":250,"note":"kept"}],
            "distributors":[{"anchor_uid":"B","slot":2,"master_uid":null}]})"));
        QJsonObject file = settings.collect(IConnector::ProjectFile);
        const QJsonObject values = file.value("values").toObject();
        QVERIFY(!values.contains("sfd"));
        QVERIFY(!values.contains("autostart_devices"));
        QCOMPARE(values.value("masters").toArray().first().toObject().value("note").toString(), QStringLiteral("kept"));
        QVERIFY(values.value("distributors").toArray().first().toObject().value("master_uid").isNull());

        // The project file wraps the values in a one-element list with the versions outside.
        file.remove("values");
        file.insert("tdoa_settings", QJsonArray{QJsonObject{{"values", values}}});
        const TDOASettings reread = parsed(file);
        QVERIFY(reread.isEqual(settings));
        QCOMPARE(reread.getTDOAVersion(), 1);
        QCOMPARE(reread.getLSBVersion(), 2);
        // Checked on its own because isEqual() takes no account of the configured state.
        QVERIFY(reread.getConfiguredState());
    }

    void accessorsFollowTheConfigurationVersion_data()
    {
        QTest::addColumn<int>("lsbVersion");
        QTest::addColumn<int>("sfd");
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("autostart");
        QTest::addColumn<QString>("mastersKey");
        // Only version 1 has a project-wide rate and keeps its masters under "autostart_devices".
        // Version 3 goes further than version 2: the active schedule and autostart also read as
        // empty and false, even after being set.
        QTest::newRow("version 1") << 1 << 250 << "S" << true << "autostart_devices";
        QTest::newRow("version 2") << 2 << 0 << "S" << true << "masters";
        QTest::newRow("version 3") << 3 << 0 << "" << false << "masters";
    }

    void accessorsFollowTheConfigurationVersion()
    {
        QFETCH(int, lsbVersion);
        QFETCH(QString, mastersKey);
        TDOASettings settings;
        settings.insert("lsb_version", lsbVersion);
        // Both lists are filled, with different contents, so reading the wrong key for a version
        // cannot pass unnoticed.
        settings.insert("autostart_devices", QVariantList{QVariantMap{{"mac", "AA"}}});
        settings.insert("masters", QVariantList{QVariantMap{{"anchor_uid", "A"}}, QVariantMap{{"anchor_uid", "B"}}});
        settings.setSFD(250);
        settings.setActiveScheduleUID("S");
        settings.setAutoStart(true);
        settings.setConfiguredState(true);
        QTEST(settings.getSFD(), "sfd");
        QTEST(settings.getActiveScheduleUID(), "active");
        QTEST(settings.getAutoStart(), "autostart");
        QCOMPARE(settings.getMastersVariant(), settings.value(mastersKey).toList());

        const QJsonObject values = settings.collect(IConnector::ProjectFile).value("values").toObject();
        // Keys that belong to another version are left out of the output even though the bag was
        // given them.
        QCOMPARE(values.contains("sfd"), lsbVersion == 1);
        QCOMPARE(values.contains("autostart_devices"), lsbVersion == 1);
        QCOMPARE(values.contains("masters"), lsbVersion != 1);
        QCOMPARE(values.value("lsb_version").toInt(), lsbVersion);
    }

    void comparisonAndRestart_data()
    {
        QTest::addColumn<QJsonObject>("a");
        QTest::addColumn<QJsonObject>("b");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("restart");
        const QJsonObject base = json(R"({"lsb_version":2,"active_schedule_uid":"S1",
            "masters":[{"anchor_uid":"A","slot":1,"sfd":500},{"anchor_uid":"B","slot":2,"sfd":500}]})");
        QTest::newRow("same entries in another order")
                << base << json(R"({"lsb_version":2,"active_schedule_uid":"S1",
                    "masters":[{"anchor_uid":"B","slot":2,"sfd":500},{"anchor_uid":"A","slot":1,"sfd":500}]})")
                << true << false;
        // The records differ, yet switching the active schedule alone asks for no restart, so
        // haveToRestart() is not just the opposite of isEqual().
        QTest::newRow("active schedule only") << base << json(R"({"lsb_version":2,"active_schedule_uid":"S2",
                    "masters":[{"anchor_uid":"A","slot":1,"sfd":500},{"anchor_uid":"B","slot":2,"sfd":500}]})")
                                              << false << false;
        QTest::newRow("configured state takes no part") << base << json(R"({"lsb_version":2,"active_schedule_uid":"S1",
                    "configured_state":true,
                    "masters":[{"anchor_uid":"A","slot":1,"sfd":500},{"anchor_uid":"B","slot":2,"sfd":500}]})")
                                                        << true << false;
        // A's rate drops from 500 to 250 within the masters list, which is where version 2 keeps
        // rates; this needs a restart.
        QTest::newRow("master rate differs") << base << json(R"({"lsb_version":2,"active_schedule_uid":"S1",
                    "masters":[{"anchor_uid":"A","slot":1,"sfd":250},{"anchor_uid":"B","slot":2,"sfd":500}]})")
                                             << false << true;
        QTest::newRow("distributor added") << base << json(R"({"lsb_version":2,"active_schedule_uid":"S1",
                    "masters":[{"anchor_uid":"A","slot":1,"sfd":500},{"anchor_uid":"B","slot":2,"sfd":500}],
                    "distributors":[{"anchor_uid":"C","slot":3,"master_uid":"A"}]})")
                                           << false << true;
        QTest::newRow("project rate under version 1") << json(R"({"lsb_version":1,"sfd":500})")
                                                      << json(R"({"lsb_version":1,"sfd":250})") << false << true;
    }

    void comparisonAndRestart()
    {
        QFETCH(QJsonObject, a);
        QFETCH(QJsonObject, b);
        const TDOASettings first = parsed(a);
        const TDOASettings second = parsed(b);
        QTEST(first.isEqual(second), "equal");
        // Equality is tested from both sides, so an entry found in only one of the lists must be
        // noticed whichever record is asked.
        QTEST(second.isEqual(first), "equal");
        QTEST(first.haveToRestart(second), "restart");
    }

    void entriesCompareNumbersByValue()
    {
        TDOASettings settings;
        // Numbers from JSON may arrive as doubles while code builds ints; 1.0 and 1 must match, or
        // a reread file would look changed.
        const QVariantList fromJson{QVariantMap{{"anchor_uid", "A"}, {"slot", 1.0}, {"sfd", 500.0}}};
        const QVariantList built{QVariantMap{{"anchor_uid", "A"}, {"slot", 1}, {"sfd", 500}}};
        QVERIFY(settings.isEqual(fromJson, built));
        // An empty list differs from a list of one, so a missing entry is not skipped over.
        QVERIFY(!settings.isEqual(fromJson, QVariantList{}));
    }
};

MORVANDE_TEST_MAIN(TestTDOASettings)
#include "tst_tdoasettings.moc"
