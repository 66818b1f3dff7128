/*
 * Checks a settings singleton against the persistent QSettings store: a save, wipe and load cycle,
 * loading from damaged data, and the change signal. The tests share both the singleton and the
 * store, so each one has to leave them empty for the next.
 */
#include "app/vornsetting.h"
#include "project/binaryjson.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>

namespace {
// Plants raw bytes under the key the round-trip test reads back, bypassing saveSetting() so that a
// test can store content that method would not produce.
void storeBlob(const QByteArray &blob)
{
    QSettings settings;
    settings.beginGroup("MorvandeSetting");
    settings.setValue("setting", blob);
    settings.endGroup();
    settings.sync();
}
}

class TestVornSetting : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after every test and every data row. The singleton outlives them all, so
    // clearing the store alone would let in-memory values leak onward.
    void cleanup()
    {
        QSettings().clear();
        VornSetting::getInstance()->clear();
    }

    void valuesSurviveARestart()
    {
        VornSetting *settings = VornSetting::getInstance();
        QCOMPARE(VornSetting::getInstance(), settings);
        settings->insert("drag_mode", 2);
        settings->insert("show_zones", false);
        settings->insert("export_dir", "/home/user/exports");
        settings->insert("last_place", QVariantHash{{"T", "A1"}});
        settings->saveSetting();

        // What the store holds is one binary JSON object under MorvandeSetting/setting.
        const QByteArray blob = QSettings().value("MorvandeSetting/setting").toByteArray();
        QCOMPARE(BinaryJson::FromBinaryData(blob).object().value("export_dir").toString(),
                 QString("/home/user/exports"));

        // Wiping memory stands in for a restart. The stale key was never saved, so its absence
        // afterwards shows that loading replaces the contents instead of merging.
        settings->clear();
        settings->insert("stale", true);
        settings->loadSetting();
        QVERIFY(!settings->contains("stale"));
        // The fallbacks here and below differ from the saved values, so a lost key cannot pass
        // unnoticed.
        QCOMPARE(settings->getInt("drag_mode", 1), 2); // comes back as a double
        QCOMPARE(settings->getBool("show_zones", true), false);
        QCOMPARE(settings->getString("export_dir"), QString("/home/user/exports"));
        QCOMPARE(settings->value("last_place").toHash().value("T").toString(), QString("A1"));
    }

    void brokenStoreStartsWithDefaults_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::newRow("garbage") << QByteArray(40, '\x7F');
        QTest::newRow("plain JSON text") << QByteArray("{\"drag_mode\":2}");
        // Valid binary JSON, but its root is not an object.
        QTest::newRow("array instead of object") << BinaryJson::ToBinaryData(QJsonArray{1, 2});
    }

    void brokenStoreStartsWithDefaults()
    {
        QFETCH(QByteArray, blob);
        storeBlob(blob);
        VornSetting *settings = VornSetting::getInstance();
        // Put in memory before loading, so isEmpty() also proves that a failed load drops earlier
        // values.
        settings->insert("drag_mode", 2);
        settings->loadSetting();
        QVERIFY(settings->isEmpty());
        QCOMPARE(settings->getInt("drag_mode", 1), 1);

        // The next save writes a fresh, readable blob.
        settings->insert("drag_mode", 2);
        settings->saveSetting();
        settings->loadSetting();
        QCOMPARE(settings->getInt("drag_mode", 1), 2);
    }

    void changesAreAnnounced()
    {
        VornSetting *settings = VornSetting::getInstance();
        QSignalSpy spy(settings, &VornSetting::SettingChanged);
        settings->insert("opacity_zones", 40);
        settings->notifyChanged("opacity_zones", 40);
        // One signal after both calls: insert() stays silent and only notifyChanged() emits.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("opacity_zones"));
        QCOMPARE(spy.at(0).at(1).toInt(), 40);

        // Announcing never stores, and removing a key is silent.
        settings->notifyChanged("tko_tracing", 3);
        QVERIFY(!settings->contains("tko_tracing"));
        settings->remove("opacity_zones");
        // The second signal came from tko_tracing; remove() added none.
        QCOMPARE(spy.count(), 2);
    }
};

MORVANDE_TEST_MAIN(TestVornSetting)
#include "tst_vornsetting.moc"
