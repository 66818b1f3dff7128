/*
 * Checks how a floor plan turns into JSON for the server and for the project file, how it derives
 * its file name and url, and what it takes over from a server answer. Every test builds its own
 * plans, so none depends on another having run. The _data slots supply rows, and Qt Test runs the
 * slot of the matching name once for each. The url tests set a file name and image bytes before
 * they call checkUrl, which both returns the chosen url and stores it in the plan; keeping the set
 * of taken urls is left to the caller.
 */
#include "document/floorplan.h"
#include "document/sublocation.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

class TestFloorPlan : public QObject
{
    Q_OBJECT
private slots:
    void jsonFormsOfAPlanWithAnImage()
    {
        FloorPlan plan;
        plan.parse(QJsonObject{{"uid", "P1"}, {"url", "uploads/floorplan/image/hall.png"}, {"id", 3},
                               {"location_id", 5}, {"sublocation_uid", "A1"}});
        // The length 10 counts the byte 0x89 and the nine characters of "PNG-bytes". That first
        // byte is not valid UTF-8 on its own, so bytes handled as text on the way would not match
        // the base64 below.
        plan.setImageData(QByteArray("\x89PNG-bytes", 10));

        const QJsonObject update = plan.collect(IConnector::ServerUpdate);
        // No file name was set here: "hall.png" is the last part of the url that parse read.
        QCOMPARE(update.value("image").toObject(),
                 (QJsonObject{{"original_filename", "hall.png"},
                              {"file", QString::fromLatin1(QByteArray("\x89PNG-bytes", 10).toBase64())}}));
        QCOMPARE(update.value("uid").toString(), QString("P1"));
        QVERIFY(!update.contains("id"));

        // An insert differs from an update in leaving out the uid, while the image object is the
        // same in both.
        const QJsonObject insert = plan.collect(IConnector::ServerInsert);
        QVERIFY(!insert.contains("uid"));
        QCOMPARE(insert.value("image"), update.value("image"));

        const QJsonObject file = plan.collect(IConnector::ProjectFile);
        for (const char *key : {"image_data", "alt_image_data", "id", "location_id", "image"})
            QVERIFY2(!file.contains(key), key);
        QCOMPARE(file.value("uid").toString(), QString("P1"));
        QCOMPARE(file.value("sublocation_uid").toString(), QString("A1"));
    }

    void planWithoutBytesSendsOnlyTheFileName()
    {
        FloorPlan plan;
        // The whole object is compared, so even an empty "file" entry would fail.
        QCOMPARE(plan.collect(IConnector::ServerUpdate).value("image").toObject(),
                 (QJsonObject{{"original_filename", ""}}));
    }

    void measuringLineSurvivesTheProjectFile()
    {
        FloorPlan plan;
        plan.setUID("P1");
        plan.setScaleLine(QLineF(10.5, 20, 300, 40.25));

        const QJsonObject file = plan.collect(IConnector::ProjectFile);
        QCOMPARE(file.value("scale_line").toObject(),
                 (QJsonObject{{"x1", 10.5}, {"y1", 20}, {"x2", 300}, {"y2", 40.25}}));
        FloorPlan reread;
        reread.parse(file);
        QCOMPARE(reread.getScaleLine(), QLineF(10.5, 20, 300, 40.25));

        // The server forms keep sending null, and null still reads as no line.
        QVERIFY(plan.collect(IConnector::ServerUpdate).value("scale_line").isNull());
        // A missing key reads as undefined, for which isNull() is false, so the key itself has to
        // be there with a null value.
        QVERIFY(plan.collect(IConnector::ServerInsert).value("scale_line").isNull());
        FloorPlan fromServer;
        fromServer.parse(QJsonObject{{"scale_line", QJsonValue::Null}});
        QVERIFY(fromServer.getScaleLine().isNull());
    }

    void parseNamesThePlanAfterItsUrl_data()
    {
        QTest::addColumn<QJsonObject>("read");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("member name") << QJsonObject{{"url", "uploads/floorplan/image/a (2).png"}} << "a (2).png"
                                     << "a (2).png";
        // The url wins over a stored file name ("other.png" becomes "hall.jpg"), but a stored
        // display name is not overwritten.
        QTest::newRow("display name kept")
            << QJsonObject{{"url", "x/hall.jpg"}, {"display_name", "Ground floor"}, {"filename", "other.png"}}
            << "hall.jpg" << "Ground floor";
        QTest::newRow("url without folder") << QJsonObject{{"url", "plan.png"}} << "plan.png" << "plan.png";
        // Without a url the file name that was read is dropped too, and the display name stays
        // empty.
        QTest::newRow("no url") << QJsonObject{{"filename", "lost.png"}} << "" << "";
    }

    void parseNamesThePlanAfterItsUrl()
    {
        QFETCH(QJsonObject, read);
        QFETCH(QString, filename);
        QFETCH(QString, displayName);
        FloorPlan plan;
        QVERIFY(plan.parse(read));
        QCOMPARE(plan.getFileName(), filename);
        QCOMPARE(plan.getDisplayName(), displayName);
        QVERIFY(!plan.contains("image_scale")); // the bag is replaced, constructor default included
    }

    void checkUrl_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        const QString folder = "uploads/floorplan/image/";
        QTest::newRow("free") << "plan.png" << QStringList{} << folder + "plan.png";
        // Numbering starts at 2, since the unnumbered name counts as the first.
        QTest::newRow("taken once") << "plan.png" << QStringList{folder + "plan.png"} << folder + "plan (2).png";
        QTest::newRow("taken twice") << "plan.png" << QStringList{folder + "plan.png", folder + "plan (2).png"}
                                     << folder + "plan (3).png";
        QTest::newRow("case differs") << "plan.png" << QStringList{folder + "Plan.png"} << folder + "plan.png";
        QTest::newRow("no name") << "" << QStringList{} << folder + "undefined.png";
        QTest::newRow("no suffix") << "scan" << QStringList{} << folder + "scan.png";
        QTest::newRow("two suffixes") << "map.tar.gz" << QStringList{} << folder + "map.tar.gz";
        // Nothing stands before the first dot, so "undefined" is put in front; dropping both
        // separators then leaves "....x.png" after it.
        QTest::newRow("separators dropped") << "..\\../x.png" << QStringList{} << folder + "undefined....x.png";
        // Here the base is not empty until its separators are dropped, and then the plan's uid,
        // set in checkUrl() below, takes its place.
        QTest::newRow("base of separators only") << "/\\.png" << QStringList{} << folder + "P-1_x.png";
        // Separators go from base and suffix alike: "a/b\c" gives "abc" and "d/e" gives "de".
        QTest::newRow("folder in the name") << "a/b\\c.d/e" << QStringList{} << folder + "abc.de";
    }

    void checkUrl()
    {
        QFETCH(QString, filename);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        FloorPlan plan;
        plan.setUID("P-1_x");
        plan.setFilename(filename);
        plan.setImageData("bytes");
        const QString url = plan.checkUrl(QSet<QString>(taken.cbegin(), taken.cend()));
        QCOMPARE(url, expected);
        QCOMPARE(plan.getUrl(), expected);
        // The folder has slashes of its own, so only the part after it is searched.
        QVERIFY(!url.mid(QString("uploads/floorplan/image/").size()).contains(QRegularExpression("[/\\\\]")));
    }

    void checkUrlNeverRepeatsATakenName()
    {
        FloorPlan plan;
        plan.setFilename("plan.png");
        plan.setImageData("bytes");
        QSet<QString> taken{"uploads/floorplan/image/plan.png"};
        // With "plan.png" and the numbers 2 to 1005 taken, 1006 is the first free one; a search
        // that gave up after a thousand tries would fail here.
        for (int n = 2; n <= 1005; ++n)
            taken.insert(QString("uploads/floorplan/image/plan (%1).png").arg(n));
        QCOMPARE(plan.checkUrl(taken), QString("uploads/floorplan/image/plan (1006).png"));
    }

    void namesAccumulateWhenAProjectIsWritten()
    {
        QSet<QString> used;
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            FloorPlan plan;
            plan.setFilename("plan.png");
            plan.setImageData("bytes");
            names << plan.checkUrl(used);
            // Each plan is a new object, so this set is all that tells the next one which names
            // are gone.
            used.insert(names.last());
        }
        QCOMPARE(names, (QStringList{"uploads/floorplan/image/plan.png", "uploads/floorplan/image/plan (2).png",
                                     "uploads/floorplan/image/plan (3).png"}));
    }

    void checkUrlWithoutImage()
    {
        FloorPlan plan;
        plan.setFilename("plan.png");
        plan.setUrl("/home/user/plan.png");
        // A plan without image bytes loses its url, so the local path does not stay behind.
        QCOMPARE(plan.checkUrl({}), QString());
        QCOMPARE(plan.getUrl(), QString());

        plan.setImageData(QByteArray("")); // present but empty still gets a name
        QCOMPARE(plan.checkUrl({}), QString("uploads/floorplan/image/plan.png"));
    }

    void setTakesOverOnlyTheServerIdentity()
    {
        FloorPlan plan;
        plan.setUID("local");
        plan.setUrl("/tmp/plan.png");
        plan.setDisplayName("Hall");
        plan.setInsertFlag(true);

        FloorPlan answer;
        answer.setUID("server");
        answer.setDisplayName("Other");
        // The answer carries no url, and set() passes that on: the plan's local path is cleared
        // rather than kept.
        answer.remove("url");
        plan.set(&answer);
        QCOMPARE(plan.getUID(), QString("server"));
        QCOMPARE(plan.getUrl(), QString());
        QCOMPARE(plan.getDisplayName(), QString("Hall"));
        QVERIFY(plan.isInserted());
    }

    void defaultsAndPaths()
    {
        SubLocation area;
        area.insert("uid", "A1");
        FloorPlan *plan = FloorPlan::createItem(&area);
        QCOMPARE(plan->value("image_scale").toDouble(), 0.1);
        QCOMPARE(plan->getSubLocationUID(), QString("A1"));
        QCOMPARE(plan->getWidth(), 1000);
        QCOMPARE(plan->getHeight(), 1000);
        // A width that is not a number reads as 0, not as the default of 1000.
        plan->insert("width", "wide");
        QCOMPARE(plan->getWidth(), 0);
        QVERIFY(area.getFloorPlans().isEmpty()); // the caller puts it into the list
        QCOMPARE(plan->getItemPath(), "api/floorplans/" + plan->getUID());
        QCOMPARE(plan->getCollectionPath(), QString("api/floorplans/"));
        QCOMPARE(plan->getTypeName(), QString("Floorplan"));
        // The plan was never put into the area's list, so the test still owns it and has to delete
        // it.
        delete plan;
    }
};

MORVANDE_TEST_MAIN(TestFloorPlan)
#include "tst_floorplan.moc"
