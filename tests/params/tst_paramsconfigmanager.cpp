#include "app/vornsetting.h"
#include "params/paramsconfigmanager.h"
#include "support/capturedlog.h"
#include "support/paramschemafiles.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kEmptyRecent = QStringLiteral("Loading configuration file: list of recent files is empty");

// The built-in schema's entries as its listing gives them.
struct ListedEntry
{
    int num;
    const char *jname;
    const char *name;
    const char *format;
    bool readonly;
    int fields;
};

const ListedEntry kListing[] = {
    {0, "txp", "Transmit power", "HEXSTRING8", false, 0},
    {1, "txc", "Radio channel", "UINT8", false, 0},
    {2, "ant", "Antenna delay", "HEXSTRING4", false, 0},
    {3, "fbm", "Features bitmask", "HEXSTRING2", true, 0},
    {4, "bat", "Battery Level", "OBJECT", true, 2},
    {5, "nbrs", "Neighbor list", "ARRAY", true, 3},
    {6, "tdoa_schd", "TDOA schedule v1", "ARRAY", false, 6},
    {7, "al_bs", "TDOA Bias Alarm", "ARRAY", true, 3},
    {8, "al_zv", "Zone alarm", "OBJECT", false, 3},
    {9, "loc", "Node location", "OBJECT", false, 5},
    {10, "hw_info", "Board info", "OBJECT", true, 5},
    {11, "acc", "Accelerometer mode", "OBJECT", false, 1},
    {12, "bt", "Bluetooth mode", "OBJECT", false, 1},
    {13, "usb", "USB mode", "OBJECT", true, 2},
    {14, "eth_s", "Ethernet status", "UINT16", false, 0},
    {15, "eth_m", "Ethernet mode", "UINT8", false, 0},
    {16, "eth_ip", "Ethernet ip4", "OBJECT", false, 3},
    {17, "eth_conn_gw", "Connected gateway ip4", "OBJECT", true, 2},
    {18, "eth_st_gw", "WIN Static gateway ip", "OBJECT", false, 2},
    {19, "uart_cmd", "KTV module CMD interface", "BYTE_BOOL|01", false, 0},
    {20, "sf", "Superframe metrics", "OBJECT", false, 6},
    {21, "sf_info", "Superframe info", "OBJECT", false, 6},
    {22, "tdoa_schedule", "TDOA schedule v2", "ARRAY", false, 9},
    {23, "sync_nbr", "Sync provider list", "ARRAY", true, 5},
    {24, "sync_slot", "Sync slot MNG", "OBJECT", false, 2},
    {30, "ota_s", "OTA status", "OBJECT", true, 5},
    {31, "ota_pm", "OTA pages map", "BASE64", true, 0},
    {32, "ota_fw", "OTA firmware", "OBJECT", false, 4},
    {33, "fw_str", "Firmware Version", "STR", false, 0},
    {34, "ota_sect_info", "OTA sections info", "OBJECT", true, 7},
    {35, "host_fw", "Host firmware info", "VARIABLE_SIZE_ARRAY", true, 5},
    {40, "bt_info", "Bluetooth info", "OBJECT", true, 4},
    {41, "bt_nbr_cfg", "BLE Observer Config", "OBJECT", false, 4},
    {42, "bt_nbr", "BLE Neighbors", "ARRAYVAR", false, 5},
    {43, "t2t_cfg", "T2T LLL config", "OBJECT", false, 10},
    {44, "t2t_no_alarm", "T2T no alarm announcers", "ARRAY", false, 1},
    {45, "vda_event", "VDA event", "OBJECT", false, 6},
    {46, "veh_cert", "Vehicle certification", "OBJECT", false, 1},
    {47, "driver_lic", "Driver license", "ARRAY", false, 1},
    {48, "vda_cfg", "VDA configuration", "OBJECT", false, 4},
    {50, "nwk_rpl", "RPL configuration", "OBJECT", false, 3},
    {51, "nwk_par", "NWK parent", "HEXSTRING16", false, 0},
    {52, "nwk_br_addr", "NWK bridge address", "IPV6", false, 0},
    {53, "nwk_cfg", "NWK config", "OBJECT", false, 1},
    {54, "node_id", "Node Id", "HEXSTRING4", false, 0},
    {55, "dns_mapper", "DNS mapper", "STR", false, 0},
    {60, "em_alm", "Emergency alarm", "OBJECT", false, 1},
    {71, "slp_tmr", "Sleep timer", "OBJECT", false, 2},
    {72, "hibernate", "Hibernate", "BYTE_BOOL|01", false, 0},
    {82, "scr_name", "Display Name", "STR", false, 0},
    {83, "scr_gname", "Display Group", "STR", false, 0},
    {84, "scr_message", "Display Message", "STR", false, 0},
    {88, "dw_lde_cfg", "LDE Config", "OBJECT", false, 2},
    {89, "conf_ts", "TS Confidence", "UINT8", false, 0},
    {91, "anchor_loc", "Anchor location", "OBJECT", false, 6},
    {92, "anchor_disp", "Anchor displacement", "OBJECT", false, 10},
    {93, "stationary", "Stationary mode", "BYTE_BOOL|01", false, 0},
    {94, "category", "Category", "VAR_LIST|unspecified|person|vehicle|asset", false, 0},
    {210, "nbr_cnt", "Neighbor counter", "UINT16", false, 0},
    {211, "sync_lost_cnt", "Sync lost counter", "UINT16", false, 0},
    {212, "metric_sync", "WIN metrics: sycnhronization", "OBJECT", false, 8},
    {213, "metric_load", "WIN metrics: load", "OBJECT", false, 6},
    {240, "mem", "MCU memory", "OBJECT", false, 3},
    {241, "pe_dbg_mode", "PE Debug Mode", "UINT8", false, 0},
    {242, "pe_dbg_unf_pos", "Unfiltered position", "OBJECT", true, 6},
    {243, "pe_dbg_twoa", "Position TWOA data", "ARRAY", true, 4},
    {244, "pe_dbg_tdoa", "Position TDOA data", "ARRAY", true, 6},
    {245, "pe_dbg_edgechk", "Position edge check data", "ARRAY", true, 4},
    {246, "pe_dbg_0d", "Position 0D", "ARRAY", true, 4},
    {247, "pe_dbg_1d", "Position 1D data", "ARRAY", true, 7},
    {248, "pe_dbg_pd", "Position PD data", "ARRAY", true, 3},
};

void setPreference(const QString &key, const QVariant &value)
{
    if (value.isValid())
        VornSetting::getInstance()->insert(key, value);
    else
        VornSetting::getInstance()->remove(key);
}

QVariantMap entryByJName(const ParamsConfig &config, const QString &jname)
{
    for (const QVariant &entry : config.getBody()) {
        if (entry.toMap().value(QStringLiteral("jname")) == jname)
            return entry.toMap();
    }
    return QVariantMap();
}

// A record as readFile leaves it, for parse() alone.
ParamsConfig readRecord(const QString &path, const QByteArray &text)
{
    return ParamsConfig{{ParamsConfig::KeyMode, ParamsConfig::eFile},
                        {ParamsConfig::KeyPath, path},
                        {ParamsConfig::KeyText, QString::fromUtf8(text)},
                        {ParamsConfig::KeyVersion, ParamsConfigManager::ParseVersion(QString::fromUtf8(text))}};
}

// The invariant every load keeps: entries and no error, or an error and no entries.
// Empty when it holds, else what is wrong.
QString inconsistency(const ParamsConfig &config, bool parsed)
{
    if (parsed != config.isUsable())
        return QStringLiteral("parse() says %1 for a record usable %2").arg(parsed).arg(config.isUsable());
    if (config.getBody().isEmpty() == parsed)
        return QStringLiteral("%1 entries after parse() said %2").arg(config.getBody().size()).arg(parsed);
    if (config.getError().isEmpty() != parsed)
        return QStringLiteral("error '%1' after parse() said %2").arg(config.getError()).arg(parsed);
    return QString();
}

} // namespace

class TestParamsConfigManager : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_dir = TestEnvironment::makeTempDir(QStringLiteral("schema"));
        setPreference(ParamsConfigManager::ModeSettingKey, QVariant());
        setPreference(ParamsConfigManager::RecentSettingKey, QVariant());
    }

    void builtInSchemaMatchesItsListing()
    {
        ParamsConfigManager manager;
        const ParamsConfig config = manager.loadResourceConfig();
        QVERIFY2(config.isUsable(), qPrintable(config.getError()));
        QCOMPARE(config.getMode(), int(ParamsConfig::eResource));
        QCOMPARE(config.value("path").toString(), QStringLiteral(":/config/rtls"));
        QCOMPARE(config.getVersion(), QStringLiteral("1.1.0"));
        QVERIFY(manager.getErrors().isEmpty());

        const QVariantList body = config.getBody();
        const int listed = int(sizeof(kListing) / sizeof(kListing[0]));
        QCOMPARE(body.size(), listed);
        int withFields = 0;
        int readOnly = 0;
        for (int i = 0; i < listed; ++i) {
            const ListedEntry &expected = kListing[i];
            const QVariantMap entry = body.at(i).toMap();
            const QString where = QStringLiteral("entry %1 (%2)").arg(i).arg(expected.jname);
            QVERIFY2(entry.value("num").toInt() == expected.num, qPrintable(where));
            QVERIFY2(entry.value("jname").toString() == QLatin1String(expected.jname), qPrintable(where));
            QVERIFY2(entry.value("name").toString() == QLatin1String(expected.name), qPrintable(where));
            QVERIFY2(entry.value("format").toString() == QLatin1String(expected.format), qPrintable(where));
            // Read-only is written only as true: a writable entry has no key at all.
            QVERIFY2(entry.contains("readonly") == expected.readonly, qPrintable(where));
            if (expected.readonly)
                QVERIFY2(entry.value("readonly").type() == QVariant::Bool && entry.value("readonly").toBool(),
                         qPrintable(where));
            QVERIFY2(entry.value("fields").toList().size() == expected.fields, qPrintable(where));
            QVERIFY2(entry.contains("fields") == (expected.fields > 0), qPrintable(where));

            // Only the six read settings reach an entry, only three a field.
            for (const QString &key : entry.keys())
                QVERIFY2(QStringList({"num", "jname", "name", "format", "readonly", "fields"}).contains(key),
                         qPrintable(where + QStringLiteral(": ") + key));
            for (const QVariant &field : entry.value("fields").toList()) {
                for (const QString &key : field.toMap().keys())
                    QVERIFY2(QStringList({"jname", "name", "format"}).contains(key),
                             qPrintable(where + QStringLiteral(" field: ") + key));
            }
            withFields += entry.contains("fields") ? 1 : 0;
            readOnly += entry.contains("readonly") ? 1 : 0;
        }
        QCOMPARE(withFields, 48);
        QCOMPARE(readOnly, 20);
        QCOMPARE(body.first().toMap(),
                 (QVariantMap{{"num", 0}, {"jname", "txp"}, {"name", "Transmit power"}, {"format", "HEXSTRING8"}}));
        QCOMPARE(body.last().toMap().value("num").toInt(), 248);
        QCOMPARE(body.last().toMap().value("jname").toString(), QStringLiteral("pe_dbg_pd"));
    }

    void builtInFieldsOfTheSecondSchedule()
    {
        ParamsConfigManager manager;
        const QVariantList fields = entryByJName(manager.loadResourceConfig(), "tdoa_schedule").value("fields").toList();
        const QList<QPair<QString, QString>> expected = {
            {"slot", "UINT8"},           {"dim", "BYTE_UINT|03"},  {"et", "BYTE_SLICE_UINT|5|6"},
            {"sect", "SHIFT|7"},         {"margin", "MUL_UINT|250"}, {"addr", "HEXSTRING4"},
            {"x", "INT32"},              {"y", "INT32"},           {"z", "INT32"}};
        QCOMPARE(fields.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QVariantMap expectedField{
                {"name", QString()}, {"jname", expected.at(i).first}, {"format", expected.at(i).second}};
            QCOMPARE(fields.at(i).toMap(), expectedField);
        }
    }

    void currentConfigFollowsTheSavedSource_data()
    {
        QTest::addColumn<QVariant>("savedMode");
        QTest::addColumn<QStringList>("recent"); // "good", "missing", "broken" or "second"
        QTest::addColumn<int>("expectedMode");
        QTest::addColumn<QString>("expectedFile"); // empty: the built-in schema
        QTest::addColumn<QString>("expectedError"); // "%1" stands for the first recent path

        QTest::newRow("nothing saved") << QVariant() << QStringList{"good"} << 1 << QString() << QString();
        QTest::newRow("server") << QVariant(0) << QStringList{"good"} << 1 << QString() << QString();
        QTest::newRow("built-in") << QVariant(1) << QStringList{"good"} << 1 << QString() << QString();
        QTest::newRow("unknown source") << QVariant(7) << QStringList{"good"} << 1 << QString() << QString();
        QTest::newRow("file") << QVariant(2) << QStringList{"good", "second"} << 2 << "good" << QString();
        // Stored preferences come back as JSON numbers.
        QTest::newRow("file, stored as double") << QVariant(2.0) << QStringList{"good"} << 2 << "good" << QString();
        QTest::newRow("file, empty recent list") << QVariant(2) << QStringList{} << 1 << QString() << kEmptyRecent;
        QTest::newRow("file missing, later files untried")
            << QVariant(2) << QStringList{"missing", "good"} << 1 << QString()
            << "Error opening the file ('%1'): No such file or directory";
        QTest::newRow("file broken, later files untried")
            << QVariant(2) << QStringList{"broken", "good"} << 1 << QString() << "Error parsing the file ('%1')";
    }

    void currentConfigFollowsTheSavedSource()
    {
        QFETCH(QVariant, savedMode);
        QFETCH(QStringList, recent);
        QFETCH(int, expectedMode);
        QFETCH(QString, expectedFile);
        QFETCH(QString, expectedError);

        const QHash<QString, QString> paths{
            {"good", ParamSchemaFiles::write(m_dir, "good.cfg", ParamSchemaFiles::schemaText("3.0.1", {"a", "b"}))},
            {"second", ParamSchemaFiles::write(m_dir, "second.cfg", ParamSchemaFiles::schemaText("4.0.0", {"c"}))},
            {"broken", ParamSchemaFiles::write(m_dir, "broken.cfg", "json = { hw_param = ( { num = 1; } ")},
            {"missing", m_dir + "/missing.cfg"}};
        QStringList recentPaths;
        for (const QString &name : recent)
            recentPaths << paths.value(name);
        setPreference(ParamsConfigManager::ModeSettingKey, savedMode);
        setPreference(ParamsConfigManager::RecentSettingKey, recentPaths);

        ParamsConfigManager manager;
        QSignalSpy changed(&manager, &ParamsConfigManager::CurrentConfigChanged);
        {
            CapturedLog log;
            const ParamsConfig &current = manager.getCurrentConfig();
            QVERIFY(current.isUsable());
            QCOMPARE(current.getMode(), expectedMode);
            QCOMPARE(current.value("path").toString(),
                     expectedFile.isEmpty() ? QStringLiteral(":/config/rtls") : paths.value(expectedFile));
            QCOMPARE(current.getVersion(), expectedFile.isEmpty() ? QStringLiteral("1.1.0") : QStringLiteral("3.0.1"));
            // The failure is logged when it happens too.
            if (!expectedError.isEmpty())
                QCOMPARE(log.warnings.value(0), expectedError.arg(recentPaths.value(0)));
        }
        QCOMPARE(&manager.getCurrentConfig(), &manager.getCurrentConfig());
        QCOMPARE(changed.count(), 0);

        CapturedLog log;
        manager.printErrors();
        if (expectedError.isEmpty())
            QCOMPARE(log.warnings, QStringList());
        else
            QCOMPARE(log.warnings.value(0), expectedError.arg(recentPaths.value(0)));
        const int printed = log.warnings.size();
        manager.printErrors();
        QCOMPARE(log.warnings.size(), printed);
        QVERIFY(manager.getErrors().isEmpty());
    }

    void emptyRecentListGivesAnErrorRecord()
    {
        ParamsConfigManager manager;
        CapturedLog log;
        const ParamsConfig config = manager.loadFileConfig();
        QCOMPARE(config, (ParamsConfig{{"mode", 2}, {"error", kEmptyRecent}}));
        QCOMPARE(manager.getErrors(), QStringList{kEmptyRecent});
        QCOMPARE(log.warnings, QStringList{kEmptyRecent});
        QVERIFY(manager.loadServerConfig().isEmpty());
    }

    void unopenableFileKeepsPathAndError()
    {
        ParamsConfigManager manager;
        const QString path = m_dir + "/none.cfg";
        const ParamsConfig config = manager.loadFileConfig(path);
        const QString message = QStringLiteral("Error opening the file ('%1'): No such file or directory").arg(path);
        QCOMPARE(config, (ParamsConfig{{"mode", 2}, {"path", path}, {"error", message}}));
        QCOMPARE(manager.getErrors(), QStringList{message});
    }

    // A file far larger than any schema (a file picked by mistake) is refused by its size,
    // before it is read: the error names the limit, and nothing of it is kept.
    void oversizedFileRefusedUnread()
    {
        ParamsConfigManager manager;
        const QString path = m_dir + "/huge.cfg";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(ParamsConfigManager::MaxFileBytes + 1));
        file.close();
        const ParamsConfig config = manager.loadFileConfig(path);
        const QString message =
            QStringLiteral("The file ('%1') is larger than 1024 KiB and cannot be a parameter configuration.").arg(path);
        QCOMPARE(config, (ParamsConfig{{"mode", 2}, {"path", path}, {"error", message}}));
        QCOMPARE(manager.getErrors(), QStringList{message});
    }

    void textsWithoutEntriesFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("syntaxError");
        QTest::newRow("empty text") << QByteArray() << QString() << false;
        QTest::newRow("comment only") << QByteArray("// Version: v1.0.0\n") << "1.0.0" << false;
        QTest::newRow("no json group") << QByteArray("// Version: v1.0.0\nother = { hw_param = ( { num = 1; } ); };\n")
                                       << "1.0.0" << false;
        QTest::newRow("empty list") << QByteArray("// Version: v1.0.0\njson = { hw_param = ( ); };\n") << "1.0.0"
                                    << false;
        QTest::newRow("list is a number") << QByteArray("json = { hw_param = 5; };\n") << QString() << false;
        QTest::newRow("json is a text") << QByteArray("json = \"hw_param\";\n") << QString() << false;
        // Before the fix the two entries read before the error came back as a schema.
        QTest::newRow("syntax error in the third entry")
            << QByteArray("// Version: v2.0.0\njson = { hw_param = (\n { num = 1; jname = \"a\"; },\n"
                          " { num = 2; jname = \"b\"; },\n { num = 3; jname = ; }\n ); };\n")
            << "2.0.0" << true;
        QTest::newRow("not libconfig") << QByteArray("{\"json\": {\"hw_param\": [{\"num\": 1}]}}") << QString()
                                       << true;
        QTest::newRow("NUL after the list")
            << ParamSchemaFiles::schemaText("2.0.0", {"a"}).replace("  );\n};", "  );\n\0};") << "2.0.0" << true;
    }

    void textsWithoutEntriesFail()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, version);
        QFETCH(bool, syntaxError);

        ParamsConfigManager manager;
        // The message names the path trimmed; the record keeps it as passed.
        ParamsConfig config = readRecord(QStringLiteral("  /schemas/site.cfg \t"), text);
        CapturedLog log;
        QVERIFY(!manager.parse(config));

        const QString message = QStringLiteral("Error parsing the file ('/schemas/site.cfg')");
        QCOMPARE(config.getError(), message);
        QCOMPARE(config.value("body"), QVariant(QVariantList()));
        QCOMPARE(config.value("text").toString(), QString::fromUtf8(text));
        QCOMPARE(config.getVersion(), version);
        QCOMPARE(config.value("path").toString(), QStringLiteral("  /schemas/site.cfg \t"));
        QCOMPARE(log.warnings.value(0), message);
        QCOMPARE(manager.getErrors().value(0), message);
        // A syntax error adds what libconfig says and where.
        QCOMPARE(log.warnings.size(), syntaxError ? 2 : 1);
        QCOMPARE(manager.getErrors(), log.warnings);
        if (syntaxError)
            QVERIFY2(log.warnings.at(1).startsWith(message + ": line "), qPrintable(log.warnings.at(1)));
    }

    void syntaxErrorNamesTheLine()
    {
        ParamsConfigManager manager;
        const QByteArray text("// Version: v2.0.0\njson = { hw_param = (\n { num = 1; jname = \"a\"; },\n"
                              " { num = 2; jname = \"b\"; },\n { num = 3; jname = ; }\n ); };\n");
        const QString path = ParamSchemaFiles::write(m_dir, "third.cfg", text);
        setPreference(ParamsConfigManager::ModeSettingKey, 2);
        setPreference(ParamsConfigManager::RecentSettingKey, QStringList{path});
        CapturedLog log;
        ParamsConfigManager fromFile;
        QCOMPARE(fromFile.getCurrentConfig().getMode(), int(ParamsConfig::eResource));
        QCOMPARE(log.warnings.size(), 2);
        QVERIFY2(log.warnings.at(1).contains("line 5"), qPrintable(log.warnings.at(1)));
    }

    void entriesKeepOnlyTheSettingsRead_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("all settings")
            << QByteArray("num = 4; name = \"Battery\"; jname = \"bat\"; format = \"OBJECT\"; readonly = true;"
                          " size = 3; default = \"00\"; exceptions = ( { mac = \"0A0B0C0D0E0F\"; value = \"01\"; } );"
                          " fields = ( { name = \"\"; jname = \"mv\"; format = \"UINT16\"; offset = 0; default = \"1\"; } );")
            << QVariantMap{{"num", 4}, {"name", "Battery"}, {"jname", "bat"}, {"format", "OBJECT"}, {"readonly", true},
                           {"fields", QVariantList{QVariantMap{{"name", ""}, {"jname", "mv"}, {"format", "UINT16"}}}}};
        QTest::newRow("readonly false is kept") << QByteArray("jname = \"a\"; readonly = false;")
                                                << QVariantMap{{"jname", "a"}, {"readonly", false}};
        QTest::newRow("only unread settings") << QByteArray("size = 3; offset = 2;") << QVariantMap();
        QTest::newRow("no settings") << QByteArray() << QVariantMap();
        QTest::newRow("fields without strings")
            << QByteArray("jname = \"a\"; fields = ( { offset = 0; }, { size = 1; jname = 5; } );")
            << QVariantMap{{"jname", "a"}};
        QTest::newRow("empty fields") << QByteArray("jname = \"a\"; fields = ( );") << QVariantMap{{"jname", "a"}};
        QTest::newRow("only the fields with strings")
            << QByteArray("jname = \"a\"; fields = ( { offset = 0; }, { format = \"UINT8\"; } );")
            << QVariantMap{{"jname", "a"}, {"fields", QVariantList{QVariantMap{{"format", "UINT8"}}}}};
        QTest::newRow("fields of fields unread")
            << QByteArray("jname = \"a\"; fields = ( { jname = \"f\"; fields = ( { jname = \"g\"; } ); } );")
            << QVariantMap{{"jname", "a"}, {"fields", QVariantList{QVariantMap{{"jname", "f"}}}}};
        QTest::newRow("wrong types")
            << QByteArray("num = \"7\"; name = 3; jname = true; format = ( \"UINT8\" ); readonly = 1; fields = 5;")
            << QVariantMap();
        QTest::newRow("fields as a text") << QByteArray("num = 1; fields = \"x\";") << QVariantMap{{"num", 1}};
        QTest::newRow("number too large for num") << QByteArray("num = 9999999999L; jname = \"a\";")
                                                  << QVariantMap{{"jname", "a"}};
        QTest::newRow("hexadecimal num") << QByteArray("num = 0x1F;") << QVariantMap{{"num", 31}};
        QTest::newRow("names beyond ASCII")
            << QByteArray("num = 9; name = \"Temp\xc3\xa9rature \xe6\xb8\xa9\xe5\xba\xa6\"; jname = \"temp\";")
            << QVariantMap{{"num", 9}, {"name", QStringLiteral("Température 温度")}, {"jname", "temp"}};
    }

    void entriesKeepOnlyTheSettingsRead()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QVariantMap, expected);

        ParamsConfigManager manager;
        ParamsConfig config =
            readRecord("x.cfg", "json = { hw_param = ( { " + entry + " }, { jname = \"next\"; } ); };\n");
        QVERIFY2(manager.parse(config), qPrintable(manager.getErrors().join('\n')));
        QCOMPARE(config.getBody().size(), 2);
        QCOMPARE(config.getBody().at(0).toMap(), expected);
        QCOMPARE(config.getBody().at(1).toMap(), (QVariantMap{{"jname", "next"}}));
        QVERIFY(!config.contains("error"));
    }

    void namesBeyondAsciiSurviveAFile()
    {
        QByteArray text = ParamSchemaFiles::schemaText("1.0.0", {"temp"});
        text.replace("Parameter temp", "Temp\xc3\xa9rature");
        const QString path = ParamSchemaFiles::write(m_dir, "utf8.cfg", text);
        ParamsConfigManager manager;
        const ParamsConfig config = manager.loadFileConfig(path);
        QVERIFY(config.isUsable());
        QCOMPARE(config.getBody().value(0).toMap().value("name").toString(), QStringLiteral("Température"));
    }

    void windowsLineEndingsRead()
    {
        QByteArray text = ParamSchemaFiles::schemaText("5.6.7", {"a", "b"});
        text.replace("\n", "\r\n");
        ParamsConfigManager manager;
        const ParamsConfig config = manager.loadFileConfig(ParamSchemaFiles::write(m_dir, "crlf.cfg", text));
        QVERIFY(config.isUsable());
        QCOMPARE(config.getVersion(), QStringLiteral("5.6.7"));
        QCOMPARE(config.getBody().size(), 2);
        QVERIFY(!config.value("text").toString().contains('\r'));
    }

    void parseVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("version");
        QTest::newRow("comment line") << "// Version: v2.3.4\n" << "2.3.4";
        QTest::newRow("inside a block comment") << "/*\n * Version: v1.1.0\n *\n */\n" << "1.1.0";
        QTest::newRow("setting") << "version = \"abc-1.2.3\";\n" << "1.2.3";
        QTest::newRow("setting, spaced") << "  version  =  \"Rtls-10.20.30\";  \n" << "10.20.30";
        QTest::newRow("comment, last line without line feed") << "x = 1;\n// Version: v2.3.4" << "";
        QTest::newRow("setting, last line without line feed") << "version = \"abc-1.2.3\";" << "";
        QTest::newRow("two numbers") << "Version: v1.2\n" << "";
        QTest::newRow("lower case comment form") << "version: v1.2.3\n" << "";
        QTest::newRow("setting without name") << "version = \"1.2.3\";\n" << "";
        QTest::newRow("setting without semicolon") << "version = \"abc-1.2.3\"\n" << "";
        QTest::newRow("first line wins") << "version = \"abc-1.2.3\";\n// Version: v2.3.4\n" << "1.2.3";
        QTest::newRow("comment form first in a line") << "version = \"abc-1.2.3\"; // Version: v2.3.4\n" << "2.3.4";
        QTest::newRow("after other lines") << "a\n\nb = 1;\n# Version: v0.0.1 beta\n" << "0.0.1";
        QTest::newRow("empty") << "" << "";
    }

    void parseVersion()
    {
        QFETCH(QString, text);
        QFETCH(QString, version);
        QCOMPARE(ParamsConfigManager::ParseVersion(text), version);
    }

    void sourceNames_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Server";
        QTest::newRow("1") << 1 << "Default";
        QTest::newRow("2") << 2 << "Load from file";
        QTest::newRow("3") << 3 << "Unknown";
        QTest::newRow("-1") << -1 << "Unknown";
    }

    void sourceNames()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QCOMPARE(ParamsConfigManager::GetSourceName(static_cast<ParamsConfig::eMode>(mode)), name);
    }

    void settingTheCurrentConfigAnnouncesIt()
    {
        ParamsConfigManager manager;
        QSignalSpy changed(&manager, &ParamsConfigManager::CurrentConfigChanged);
        const ParamsConfig current = manager.getCurrentConfig();
        manager.setCurrentConfig(current);
        QCOMPARE(changed.count(), 1);
        manager.setCurrentConfig(current);
        QCOMPARE(changed.count(), 2);

        const ParamsConfig other = manager.loadFileConfig(
            ParamSchemaFiles::write(m_dir, "other.cfg", ParamSchemaFiles::schemaText("9.9.9", {"z"})));
        manager.setCurrentConfig(other);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(manager.getCurrentConfig(), other);
        QCOMPARE(ParamsConfigManager::GetIstance(), ParamsConfigManager::GetIstance());
    }

    // Truncations, flipped bytes and a large file never crash, never load part of a schema
    // as the whole, and never become current when they fail.
    void damagedSchemasNeverInstall()
    {
        const QByteArray builtIn = ParamSchemaFiles::builtInText();
        QVERIFY(builtIn.size() > 20000);
        const QString path = m_dir + "/damaged.cfg";
        setPreference(ParamsConfigManager::ModeSettingKey, 2);
        setPreference(ParamsConfigManager::RecentSettingKey, QStringList{path});

        ParamsConfigManager manager;
        int installed = 0;
        QStringList problems;
        const auto check = [&](const QByteArray &text, bool throughCurrent) {
            ParamsConfig config = readRecord(path, text);
            const bool parsed = manager.parse(config);
            const QString problem = inconsistency(config, parsed);
            if (!problem.isEmpty())
                problems << problem;
            if (throughCurrent) {
                ParamSchemaFiles::write(m_dir, "damaged.cfg", text);
                ParamsConfigManager fresh;
                const ParamsConfig &current = fresh.getCurrentConfig();
                if (!current.isUsable() || current.getMode() != (parsed ? 2 : 1))
                    problems << QStringLiteral("current mode %1 after parse() said %2").arg(current.getMode()).arg(parsed);
                installed += parsed ? 1 : 0;
            }
            return parsed;
        };

        // Cut anywhere before the group closes: never a shorter schema.
        const int listStart = builtIn.indexOf("hw_param =");
        const int listEnd = builtIn.lastIndexOf(");");
        const int groupEnd = builtIn.lastIndexOf("};");
        for (int cut = 0; cut < builtIn.size(); cut += 53) {
            const bool parsed = check(builtIn.left(cut), cut % 10 == 0);
            if (cut <= groupEnd)
                QVERIFY2(!parsed, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        QVERIFY(check(builtIn, true));

        QRandomGenerator random(64);
        for (int round = 0; round < 600; ++round) {
            QByteArray text = builtIn;
            const int flips = 1 + random.bounded(4);
            for (int i = 0; i < flips; ++i)
                text[random.bounded(text.size())] = char(random.bounded(256));
            check(text, round % 20 == 0);
        }

        QByteArray noise(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char(random.bounded(256));
        QVERIFY(!check(noise, true));
        QVERIFY(!check(QByteArray(1 << 20, '('), false));
        QVERIFY(!check("json = { hw_param = " + QByteArray(1 << 20, '(') + " };", false));

        // A valid megabyte: the built-in entries many times over.
        const int first = builtIn.indexOf('{', builtIn.indexOf('(', listStart));
        const int last = builtIn.lastIndexOf('}', listEnd);
        const QByteArray entries = builtIn.mid(first, last + 1 - first);
        QByteArray large = builtIn.left(first);
        int copies = 0;
        while (large.size() < (1 << 20)) {
            large += entries + ",\n";
            ++copies;
        }
        large.chop(2);
        large += builtIn.mid(last + 1);
        ParamsConfigManager reader;
        ParamsConfig config = readRecord(path, large);
        QVERIFY2(reader.parse(config), qPrintable(reader.getErrors().join('\n')));
        QCOMPARE(config.getBody().size(), copies * 71);
        QVERIFY(installed > 0);
        QCOMPARE(problems, QStringList());
    }

    void wrongTypesInTheBuiltInSchema_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("jname");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key is absent

        const QByteArray batReadOnly("readonly = true;\n            fields =\n            (\n"
                                     "                { name = \"\"; jname = \"mv\"");
        QByteArray batNumber = batReadOnly;
        batNumber.replace("readonly = true;", "readonly = 1;");
        const QByteArray vehFields("size = 1;\n            fields =\n            (\n                { name = \"\"; "
                                   "jname = \"id\"; format = \"UINT8\"; offset = 0; }\n            );");
        QTest::newRow("num as text") << QByteArray("num = 22;") << QByteArray("num = \"22\";") << "tdoa_schedule"
                                     << "num" << QVariant();
        QTest::newRow("num as real") << QByteArray("num = 22;") << QByteArray("num = 22.5;") << "tdoa_schedule"
                                     << "num" << QVariant();
        QTest::newRow("num as 64-bit integer") << QByteArray("num = 22;") << QByteArray("num = 22L;")
                                               << "tdoa_schedule" << "num" << QVariant(22);
        QTest::newRow("num beyond 32 bits") << QByteArray("num = 22;") << QByteArray("num = 9999999999L;")
                                            << "tdoa_schedule" << "num" << QVariant();
        QTest::newRow("readonly as number") << batReadOnly << batNumber << "bat" << "readonly" << QVariant();
        QTest::newRow("fields as number") << QByteArray("jname = \"eth_s\";")
                                          << QByteArray("jname = \"eth_s\"; fields = 3;") << "eth_s" << "fields"
                                          << QVariant();
        QTest::newRow("fields as group") << QByteArray("size = 1;\n            fields =\n            (\n"
                                                       "                { name = \"\"; jname = \"id\"")
                                         << QByteArray("size = 1;\n            fields = { id = \"UINT8\"; };\n"
                                                       "            x =\n            (\n"
                                                       "                { name = \"\"; jname = \"id\"")
                                         << "veh_cert" << "fields" << QVariant();
        QTest::newRow("format as list") << QByteArray("format = \"IPV6\";") << QByteArray("format = [ \"IPV6\" ];")
                                        << "nwk_br_addr" << "format" << QVariant();
    }

    void wrongTypesInTheBuiltInSchema()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, jname);
        QFETCH(QString, key);
        QFETCH(QVariant, value);

        QByteArray text = ParamSchemaFiles::builtInText();
        QVERIFY2(text.contains(from), from.constData());
        text.replace(text.indexOf(from), from.size(), to);
        ParamsConfigManager manager;
        ParamsConfig config = readRecord("typed.cfg", text);
        QVERIFY2(manager.parse(config), qPrintable(manager.getErrors().join('\n')));
        QCOMPARE(config.getBody().size(), 71);
        const QVariantMap entry = entryByJName(config, jname);
        QVERIFY(entry.contains("name"));
        QCOMPARE(entry.value(key), value);
    }

private:
    QString m_dir;
};

MORVANDE_TEST_MAIN(TestParamsConfigManager)
#include "tst_paramsconfigmanager.moc"
