/*
 * Checks the free helper functions for ids, checksums, hashing, hex texts, MAC addresses, URLs,
 * image names and the inactivity list against fixed expectations. Qt Test runs the private slots
 * in the order they are declared. Where a slot has a partner ending in _data, that one fills a
 * table first and the slot then runs once per row, fetching its columns by name, so column names
 * and types must agree in both. The class has no members: the tests share only the MAC table, used
 * by two of them, and process-wide state such as the application name.
 */
#include "common/utils.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>

class TestUtils : public QObject
{
    Q_OBJECT
private slots:
    void newUidsAreDistinctAndWellFormed()
    {
        // 128 bits take 22 Base64 characters: 21 carry 126 bits, the last carries 2 bits followed
        // by four zero bits. Its value can only be 0, 16, 32 or 48, which are A, Q, g and w.
        const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{21}[AQgw]$"));
        QSet<QString> seen;
        for (int i = 0; i < 10000; ++i) {
            const QString uid = createNewUID();
            QVERIFY2(form.match(uid).hasMatch(), qPrintable(uid));
            seen.insert(uid);
        }
        // The set drops repeats, so one duplicate among the 10000 would leave it short.
        QCOMPARE(seen.size(), 10000);
    }

    void uidAlphabetPutsUnderscoreBeforeDash()
    {
        // Base64 value 62 ("+") is written "_" and 63 ("/") "-": the reverse of RFC 4648's
        // URL-safe alphabet, so a decoder must map them back this way.
        bool sawUnderscore = false;
        bool sawDash = false;
        // Which characters turn up is random, so the loop runs until both were seen. A single uid
        // often lacks one of them, but 2000 in a row practically cannot.
        for (int i = 0; i < 2000 && !(sawUnderscore && sawDash); ++i) {
            const QString uid = createNewUID();
            QString standard = uid;
            standard.replace(QLatin1Char('_'), QLatin1Char('+')).replace(QLatin1Char('-'), QLatin1Char('/'));
            // The uid comes without padding: 22 characters and "==" make 24, six groups of four,
            // which decode to 18 - 2 = 16 bytes.
            const QByteArray bytes = QByteArray::fromBase64(standard.toLatin1() + "==");
            QCOMPARE(bytes.size(), 16);
            // The version sits in the high half of byte 6 only when the UUID is laid out in
            // network byte order, so this pins the order too.
            QCOMPARE(bytes.at(6) & 0xF0, 0x40); // a version 4 UUID, decoded back intact
            sawUnderscore |= uid.contains(QLatin1Char('_'));
            sawDash |= uid.contains(QLatin1Char('-'));
        }
        QVERIFY(sawUnderscore && sawDash);
    }

    void crc32_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("check value") << QByteArray("123456789") << quint32(0xCBF43926);
        QTest::newRow("empty") << QByteArray() << quint32(0);
        // The length is given because a plain "\0" literal would make an empty array. A checksum
        // register starting at zero would stay zero through this byte.
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << quint32(0xD202EF8D);
        // Bytes above 0x7F are negative where char is signed, so they show whether the calculation
        // treats them as unsigned.
        QTest::newRow("high bytes") << QByteArray("\xff\xfe\x80", 3) << quint32(0x265EA2EC);
    }

    void crc32()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint32, crc);
        QCOMPARE(calculate_crc32(data), crc);
    }

    void stringPairHashSpreadsSimilarUids_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<int>("buckets");
        QTest::newRow("no seed, prime table") << 0u << 65537;
        QTest::newRow("seed, prime table") << 0x5bd1e995u << 65537;
        // With a power of two the remainder is just the low 16 bits of the hash, so these must be
        // well mixed by themselves.
        QTest::newRow("seed, power of two") << 0x5bd1e995u << 65536;
    }

    void stringPairHashSpreadsSimilarUids()
    {
        // Pairs of neighbouring uids, as schedules join them, into a table of 2^16 + 1 buckets
        // (the size QHash picks for 40,000 keys), where Qt's own pair hash crowds them into a
        // few thousand buckets.
        QFETCH(uint, seed);
        QFETCH(int, buckets);
        const auto uid = [](int index) {
            // The 11-character prefix and 11 padded digits give 22 characters, the length of a
            // real uid, with differences only near the end.
            return QStringLiteral("anchor-uid-%1").arg(index, 11, 10, QLatin1Char('0'));
        };
        QVector<int> load(buckets);
        for (int i = 0; i < 40000; ++i)
            ++load[int(qHashStringPair(uid(i), uid(i + 1 + i % 2), seed) % uint(buckets))];
        // 40000 keys in about 65536 buckets average 0.6 each, so a bucket with more than 12 means
        // clustering rather than chance. The second uid is one ahead for even i and two for odd: 0
        // pairs with 1, 1 with 3, 2 with 3.
        QVERIFY2(*std::max_element(load.cbegin(), load.cend()) <= 12,
                 qPrintable(QString::number(*std::max_element(load.cbegin(), load.cend()))));
    }

    void hexTexts()
    {
        // Each width is fixed, at 2, 4 or 8 upper-case digits with leading zeros: 26 is 1A, padded
        // to 001A.
        QCOMPARE(quint8_hex(255), QStringLiteral("FF"));
        QCOMPARE(quint8_hex(0), QStringLiteral("00"));
        QCOMPARE(quint8_hex(10), QStringLiteral("0A"));
        QCOMPARE(quint16_hex(4096), QStringLiteral("1000"));
        QCOMPARE(quint16_hex(26), QStringLiteral("001A"));
        QCOMPARE(quint16_hex(0xFFFF), QStringLiteral("FFFF"));
        QCOMPARE(quint32_hex(0), QStringLiteral("00000000"));
        QCOMPARE(quint32_hex(0xCBF43926u), QStringLiteral("CBF43926"));
        QCOMPARE(quint32_hex(0xabcu), QStringLiteral("00000ABC"));
    }

    void macForms_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shortForm");
        QTest::newRow("12 digits") << "0011223344ab" << "001122FFFE3344AB" << "0011223344AB";
        QTest::newRow("12 letters") << "aabbccddeeff" << "AABBCCFFFEDDEEFF" << "AABBCCDDEEFF";
        // Shortening 16 characters cuts out the middle four and keeps the case, whereas the
        // 12-character rows come back in upper case.
        QTest::newRow("16 lower") << "aabbccfffeddeeff" << "AABBCCFFFEDDEEFF" << "aabbccddeeff";
        // The middle four are cut whatever they are, not just FFFE.
        QTest::newRow("16 other middle") << "AABBCC1234DDEEFF" << "AABBCC1234DDEEFF" << "AABBCCDDEEFF";
        QTest::newRow("short") << "aabb" << "AABB" << "AABB";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("not hex") << "zzzzzzzzzzzz" << "ZZZZZZFFFEZZZZZZ" << "ZZZZZZZZZZZZ";
        QTest::newRow("12 with an accent") << QStringLiteral("aabbccddee\u00e91") << QStringLiteral("AABBCCFFFEDDEE\u00c91")
                                           << QStringLiteral("AABBCCDDEE\u00c91");
        // The sharp s becomes SS, making 13 characters. The input's own length of 12 decides the
        // form, and FFFE goes in after its first six characters, now SSABBCC.
        QTest::newRow("12 upper-cased longer") << QStringLiteral("\u00dfabbccddeeff") << "SSABBCCFFFEDDEEFF"
                                               << "SSABBCCDDEEFF";
    }

    void macForms()
    {
        QFETCH(QString, input);
        QFETCH(QString, full);
        QFETCH(QString, shortForm);
        QCOMPARE(fullMacAddress(input), full);
        QCOMPARE(longMacAddress(input), shortForm);
    }

    // Comparing with a full form tells what writing the full form out would.
    void fullMacComparison_data()
    {
        // Fills this test's table with the same rows; the shortForm column is simply not fetched.
        macForms_data();
    }

    void fullMacComparison()
    {
        QFETCH(QString, input);
        QFETCH(QString, full);
        QVERIFY(isFullMacOf(input, full));
    }

    void fullMacComparisonTellsAddressesApart_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("full");
        QTest::newRow("last digit") << "0011223344ab" << "001122FFFE3344AC";
        QTest::newRow("first digit") << "1011223344ab" << "001122FFFE3344AB";
        QTest::newRow("other middle") << "aabbccddeeff" << "AABBCC1234DDEEFF";
        // Only the first argument may be in either case; the full form has to be in upper case
        // already.
        QTest::newRow("full in lower case") << "0011223344ab" << "001122fffe3344ab";
        // Equal texts are not enough: 12 digits stand for their 16-digit form, which the second
        // argument must be.
        QTest::newRow("short against full") << "0011223344AB" << "0011223344AB";
        QTest::newRow("full against short") << "001122FFFE3344AB" << "0011223344AB";
        QTest::newRow("accent against plain") << QStringLiteral("aabbccddee\u00e91") << "AABBCCFFFEDDEEE1";
    }

    void fullMacComparisonTellsAddressesApart()
    {
        QFETCH(QString, mac);
        QFETCH(QString, full);
        QVERIFY(!isFullMacOf(mac, full));
    }

    void buildAddresses()
    {
        // Both builders trim blanks, but only the ws one ends the address with a slash, adding it
        // where it is absent.
        QCOMPARE(fullHttpUrl(QStringLiteral(" srv:8000 "), true), QStringLiteral("https://srv:8000"));
        QCOMPARE(fullHttpUrl(QStringLiteral("10.0.0.5"), false), QStringLiteral("http://10.0.0.5"));
        QCOMPARE(fullWsUrl(QStringLiteral("srv:8000/"), false), QStringLiteral("ws://srv:8000/"));
        QCOMPARE(fullWsUrl(QStringLiteral("  srv:8443/base  "), true), QStringLiteral("wss://srv:8443/base/"));
    }

    void takeAddressesApart_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("secure");
        // 1 stands for http and ws, 2 for https and wss, 0 for anything else. Secure is false just
        // for the rows with 1, so an address without a scheme counts as secure.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::newRow("bare host") << "srv" << true << 0 << "srv" << "";
        QTest::newRow("host and port") << "srv:8000" << true << 0 << "srv:8000" << "";
        QTest::newRow("host with path") << "srv:8443/base" << true << 0 << "srv:8443/base" << "base";
        QTest::newRow("http") << "http://srv" << false << 1 << "srv" << "";
        QTest::newRow("HTTP capitals") << "HTTP://srv" << false << 1 << "srv" << "";
        QTest::newRow("ws with port") << "ws://srv:8000" << false << 1 << "srv:8000" << "";
        QTest::newRow("ws path") << "ws://srv/a/b" << false << 1 << "srv/a/b" << "a/b";
        QTest::newRow("WSS capitals") << "WSS://a" << true << 2 << "a" << "";
        QTest::newRow("https") << "https://srv/api/" << true << 2 << "srv/api/" << "api/";
        QTest::newRow("wss path") << "wss://srv:8000/api/" << true << 2 << "srv:8000/api/" << "api/";
        // The leading blank keeps the scheme from being recognised, hence 0, yet the host comes
        // out trimmed and without it.
        QTest::newRow("blanks") << " wss://srv " << true << 0 << "srv" << "";
        QTest::newRow("empty") << "" << true << 0 << "" << "";
        QTest::newRow("other scheme") << "ftp://srv/x" << true << 0 << "srv/x" << "x";
    }

    void takeAddressesApart()
    {
        QFETCH(QString, url);
        QFETCH(bool, secure);
        QFETCH(int, protocol);
        QFETCH(QString, host);
        QFETCH(QString, path);
        QCOMPARE(isSecureUrl(url), secure);
        QCOMPARE(getUrlProtocol(url), protocol);
        QCOMPARE(hostFromUrl(url), host);
        QCOMPARE(pathFromUrl(url), path);
    }

    void userAgent()
    {
        QCOMPARE(UserAgent(), QStringLiteral("Morvande_2.8.6"));
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("Morvande Lab"));
        QCOMPARE(UserAgent(), QStringLiteral("Morvande_Lab_2.8.6"));
        // The name is process-wide, so it is put back for the tests that follow.
        QCoreApplication::setApplicationName(name);
    }

    void imageFileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "" << "PNG" << "";
        QTest::newRow("png") << "plan.png" << "PNG" << "plan";
        // The type starts after the first dot and the name ends before the last, so "old" is in
        // both.
        QTest::newRow("two suffixes") << "a/plan.old.jpg" << "OLD.JPG" << "plan.old";
        QTest::newRow("no suffix") << "/tmp/plan" << "" << "plan";
    }

    void imageFileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QCOMPARE(imageType(path), type);
        QCOMPARE(imageName(path), name);
    }

    void inactivityChoices_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("selected");
        QTest::newRow("unlimited") << 0 << "Unlimited";
        QTest::newRow("one hour") << 3600 << " 1 Hour";
        QTest::newRow("one month") << 2592000 << " 1 Month";
        // A value that no entry holds selects a default entry instead of leaving the box without a
        // selection.
        QTest::newRow("no match") << 1234 << "10 Minutes";
    }

    void inactivityChoices()
    {
        QFETCH(int, seconds);
        QFETCH(QString, selected);
        QComboBox box;
        initInactivityCombobox(&box, seconds);
        QCOMPARE(box.count(), 21);
        QCOMPARE(box.currentText(), selected);
        QCOMPARE(box.itemText(2), QStringLiteral(" 3 Minutes"));
        // 604800 seconds are 7 days of 86400.
        QCOMPARE(box.itemData(17, Qt::UserRole), QVariant(604800));
    }

    void inactivityChoicesAppendToAFilledBox()
    {
        QComboBox box;
        box.addItem(QStringLiteral("Custom"), 60);
        initInactivityCombobox(&box, 60);
        QCOMPARE(box.count(), 22);
        QCOMPARE(box.currentIndex(), 0); // the first entry of the whole box that matches
        initInactivityCombobox(&box, 5);
        QCOMPARE(box.count(), 43);
        // Nothing holds 5, so the default is taken by its position in the whole box, not among the
        // entries just added: 1 + 21 + 21 entries, index 3.
        QCOMPARE(box.currentIndex(), 3);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
MORVANDE_TEST_MAIN(TestUtils)
#include "tst_utils.moc"
