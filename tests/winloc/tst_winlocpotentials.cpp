/*
 * These tests check where the module estimates an anchor to stand from its measured ranges, and
 * when it gives no estimate. One route builds a whole project of six anchors as JSON and lets
 * open() make the clusters; the other assembles a single cluster by hand, so that each reference
 * can be made bad in a chosen way. In both, ranges are computed from true positions while the
 * stored position of one anchor is wrong, so a good estimate lands on the true place. Results are
 * read from x3 and y3 of the items, and the debug log tells how many anchors were worked on.
 */
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "app/vornsetting.h"
#include "common/log.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "winloc/calcposition.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

// Needed for the pointer to travel in the module's signals when a QSignalSpy records them.
Q_DECLARE_METATYPE(ClusterItem *)

namespace {

// All anchors share this height, so the distance in the plane is also the full range between two
// of them.
constexpr int kHeight = 2000;

double distance(QPoint a, QPoint b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

// Six anchors that all hear each other and report exact ranges between their true places; C is
// stored 3 m east of where it stands, so four of its five ranges disagree by more than a metre.
const QPoint kTrueC(4500, 4500);

// The two positions serve different sides: ranges are computed from at, while the project's anchor
// list gets stored. Where they are equal the anchor is well placed.
struct Placed
{
    QString name;
    QString addr;
    QPoint at;     // where it stands
    QPoint stored; // where the project has it
};

// C is stored at (7500, 4500). Its true range to A is 6364 but the stored positions give 8746,
// 2382 too many; B is 1621 too few, D and E repeat these values, and F is off by just 578.
QList<Placed> sixAnchors()
{
    return {{"A", "A001", {0, 0}, {0, 0}},
            {"B", "A002", {9000, 0}, {9000, 0}},
            {"C", "A003", kTrueC, kTrueC + QPoint(3000, 0)},
            {"D", "A004", {0, 9000}, {0, 9000}},
            {"E", "A005", {9000, 9000}, {9000, 9000}},
            {"F", "A006", {4500, 12000}, {4500, 12000}}};
}

QString project(const QList<Placed> &anchors)
{
    QJsonArray anchorList;
    QJsonArray nodes;
    for (const Placed &a : anchors) {
        // The short address used in neighbour lists and ranges is the last four characters of the
        // mac, which is how the entries of one node refer to another.
        const QString mac = QStringLiteral("00AA00000000") + a.addr;
        anchorList.append(QJsonObject{{"name", a.name}, {"area", "Hall"}, {"mac", mac}, {"x", a.stored.x()},
                                      {"y", a.stored.y()}, {"z", kHeight}});
        QJsonArray nbrs;
        QJsonArray ranges;
        for (const Placed &b : anchors) {
            // A node does not hear or measure itself, so each of the six reports five neighbours
            // and five ranges.
            if (b.addr == a.addr)
                continue;
            nbrs.append(QJsonObject{{"addr", b.addr}, {"lqi", 80}});
            ranges.append(QJsonObject{{"addr", b.addr}, {"range", int(std::lround(distance(a.at, b.at)))}, {"std", 20}});
        }
        const QJsonObject report{{"ts", "2026-12-01T10:00:00.000Z"}, {"ranges", ranges}};
        nodes.append(QJsonObject{{"mac", mac}, {"params", QJsonObject{{"nbrs", nbrs}, {"range_report", report}}}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchorList}, {"nodes", nodes}}).toJson());
}

// One reference of the hand-made cluster around a target truly at (4000, 3000).
struct Reference
{
    // The reference's stored position, which is also taken as its true one. An error is put into
    // the range instead of the position.
    QPoint at;
    int level = 0;          // its wrong-member level
    bool dismissed = false; // its range to the target
    int rangeError = 0;     // mm added to the exact range
};

const QPoint kTarget(4000, 3000);

// The name doubles as uid and as the end of the mac, which keeps items distinct and lets the log
// lines be matched by name. Both coordinate pairs get the same position, so the result does not
// depend on which of them is read.
ClusterItem *anchorItem(ClusterItem *cluster, const QString &name, QPoint at)
{
    auto *item = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
    item->insert("item_name", name);
    item->insert("item_uid", name);
    item->insert("mac", QStringLiteral("00AA0000000000") + name);
    item->insert("x1", at.x());
    item->insert("y1", at.y());
    item->insert("x2", at.x());
    item->insert("y2", at.y());
    item->insert("z", kHeight);
    return item;
}

} // namespace

// Needed for the test table to hold the list. It stands outside the unnamed namespace because it
// specialises a Qt template, which is not possible from within another namespace.
Q_DECLARE_METATYPE(QList<Reference>)

class TestWinLocPotentials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openingEstimatesTheMisplacedAnchor();
    void estimateOfOneTarget_data();
    void estimateOfOneTarget();
    void selectedClusterEstimatesEveryAnchor();

private:
    WinLocModule *module() const { return WinLocModule::GetInstance(); }
    // Returns the root of the opened tree, or null if open() refused, so callers check it before
    // going on.
    ClusterItem *openSix();
    std::unique_ptr<Document> m_document;
};

void TestWinLocPotentials::initTestCase()
{
    registerDocumentMetaTypes();
    qRegisterMetaType<ClusterItem *>();
}

void TestWinLocPotentials::init()
{
    // A new module and empty settings for each data row, so no tree or stored value carries over.
    WinLocModule::InitInstance(nullptr);
    VornSetting::getInstance()->clear();
}

void TestWinLocPotentials::cleanup()
{
    // Switched off here and not at the end of the tests, because a failed check returns early and
    // would leave debug output on for the next one.
    Log::setDebug(false);
    // The module gives up its tree first, then the manager its pointer, and the document is freed
    // last.
    module()->clear();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

ClusterItem *TestWinLocPotentials::openSix()
{
    m_document = DocumentBuilder::build(project(sixAnchors()));
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    // The area has to be current before open(), which works on the current area.
    m_document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(m_document.get(), "Hall"));
    return module()->open() ? module()->getCurrentRoot() : nullptr;
}

void TestWinLocPotentials::openingEstimatesTheMisplacedAnchor()
{
    // Nothing but open() is called, so the estimate checked below is made as part of opening.
    QVERIFY(openSix());
    const ClusterItem *c = module()->findItemByUID("C");
    QVERIFY(c);
    // The level must exceed 1 for C, since four of its five ranges contradict the stored position.
    QVERIFY(c->getWrongMemberLevel() > 1);
    QVERIFY(c->contains("x3") && c->contains("y3"));
    const QPoint estimated(c->getInt("x3"), c->getInt("y3"));
    // The stored place is 3000 mm away, so being within 50 mm of the true one shows that the
    // ranges decided and not the project.
    QVERIFY2(distance(estimated, kTrueC) <= 50, qPrintable(QStringLiteral("%1, %2").arg(estimated.x()).arg(estimated.y())));
    // A, B, D and E each have one range in five that disagrees by more than a metre, the one to C.
    // That must not make them suspicious, and without suspicion opening gives them no estimate.
    for (const char *name : {"A", "B", "D", "E", "F"}) {
        const ClusterItem *other = module()->findItemByUID(name);
        QVERIFY(other);
        QVERIFY2(other->getWrongMemberLevel() <= 1, name);
        QVERIFY2(!other->contains("x3") && !other->contains("y3"), name);
    }
}

void TestWinLocPotentials::estimateOfOneTarget_data()
{
    QTest::addColumn<QList<Reference>>("references");
    // "kept" means too few usable references, so the older estimate stays as it was. "removed"
    // means there were enough, but no position fits them, so the older estimate is dropped.
    QTest::addColumn<QString>("outcome"); // "estimated", "kept" or "removed"
    // The corners of a square with 10 m sides around the target. The exact ranges are 5000, 6708,
    // 8062 and 9220.
    const QPoint p1(0, 0), p2(10000, 0), p3(0, 10000), p4(10000, 10000);
    QTest::newRow("three references") << QList<Reference>{{p1}, {p2}, {p3}} << "estimated";
    QTest::newRow("two references") << QList<Reference>{{p1}, {p2}} << "kept";
    // Three references are the minimum. A dismissed range or a level of 2 or more takes the third
    // one away, with the same result as having only two.
    QTest::newRow("third one dismissed") << QList<Reference>{{p1}, {p2}, {p3, 0, true}} << "kept";
    QTest::newRow("third one of level 2") << QList<Reference>{{p1}, {p2}, {p3, 2}} << "kept";
    QTest::newRow("third one of level 3") << QList<Reference>{{p1}, {p2}, {p3, 3}} << "kept";
    // Used, either would pull the estimate 5 m off or into a different fit.
    QTest::newRow("badly placed and dismissed ones left out")
        << QList<Reference>{{p1}, {p2}, {p3}, {p4, 2, false, 5000}, {p4 + QPoint(0, 2000), 0, true, -4000}}
        << "estimated";
    // The four ranges shrink to 1000, 708, 1062 and 220 around corners 10000 apart, so no two
    // circles come near each other. Level 1 is still usable, so all four references take part in
    // the failed attempt.
    QTest::newRow("ranges no point meets")
        << QList<Reference>{{p1, 1, false, -4000}, {p2, 0, false, -6000}, {p3, 0, false, -7000}, {p4, 0, false, -9000}}
        << "removed";
}

void TestWinLocPotentials::estimateOfOneTarget()
{
    QFETCH(QList<Reference>, references);
    QFETCH(QString, outcome);
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *cluster = new ClusterItem(ClusterItem::Cluster, root);
    cluster->insert("item_id", 1);
    // The target stands at kTarget but is stored elsewhere, with an older estimate.
    ClusterItem *target = anchorItem(cluster, "T", QPoint(7000, 7000));
    // An unlikely older estimate, so that kept, removed and replaced can be told apart afterwards.
    target->setPosition3(QPoint(111, 222));
    // Collects what the calculation is expected to use, chosen by the test's own rule, to be
    // solved separately at the end.
    QList<CalcPosition::Measurement> usable;
    for (int i = 0; i < references.size(); ++i) {
        const Reference &ref = references.at(i);
        ClusterItem *anchor = anchorItem(cluster, QStringLiteral("R%1").arg(i), ref.at);
        // Levels come from the counts: 0 of 10, 1, 4 or 8 of 10 wrong.
        anchor->insert("ranges_total_count", 10);
        // The level is used as an index and must lie between 0 and 3.
        anchor->insert("ranges_error_count", QList<int>{0, 1, 4, 8}.at(ref.level));
        auto *range = new ClusterItem(ClusterItem::Range, cluster);
        // The target is mac_a for even references and mac_b for odd ones, so a range has to be
        // found whichever end the target is on.
        const bool targetFirst = i % 2 == 0;
        range->insert("mac_a", targetFirst ? target->getMac() : anchor->getMac());
        range->insert("mac_b", targetFirst ? anchor->getMac() : target->getMac());
        const int exact = int(std::lround(std::hypot(double(ref.at.x() - kTarget.x()), double(ref.at.y() - kTarget.y()))));
        range->insert("range", exact + ref.rangeError);
        range->insert("std", 20);
        range->setDismissed(ref.dismissed);
        // The rule under test: a reference counts if its range is not dismissed and its level is
        // at most 1.
        if (!ref.dismissed && ref.level <= 1)
            usable.append({ref.at.x(), ref.at.y(), kHeight, exact + ref.rangeError, 20, 100});
    }
    module()->setCurrentRoot(root);
    // With just the target selected, the references must not be estimated themselves, which the
    // single log line confirms.
    module()->setSelection(this, {target});
    Log::setDebug(true);
    CapturedLog log(true);
    QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
    module()->calcPotential();
    // The calculation changes items without announcing it, so telling the views is left to the
    // caller.
    QCOMPARE(notified.size(), 0);
    const QStringList lines = log.debugEntries().filter("Calc Estimated");
    QCOMPARE(lines.size(), 1);
    // Both failures write the same log line; only what has become of the older estimate tells them
    // apart.
    if (outcome == "kept") {
        QCOMPARE(QPoint(target->getInt("x3"), target->getInt("y3")), QPoint(111, 222));
        QCOMPARE(lines.first(), QStringLiteral("Calc Estimated pos for T ERROR"));
    } else if (outcome == "removed") {
        QVERIFY(!target->contains("x3") && !target->contains("y3"));
        QCOMPARE(lines.first(), QStringLiteral("Calc Estimated pos for T ERROR"));
    } else {
        // Exactly what the usable references alone give.
        QPoint expected;
        // The same solver is run on the expected references, so a stray reference would show as a
        // difference. As this alone would miss an error in the solver itself, the distance to the
        // true place is checked too.
        QVERIFY(CalcPosition::Execute(usable, kHeight, expected));
        const QPoint estimated(target->getInt("x3"), target->getInt("y3"));
        QCOMPARE(estimated, expected);
        QVERIFY(distance(estimated, kTarget) <= 20);
        QCOMPARE(lines.first(), QStringLiteral("Calc Estimated for T Original: 7000, 7000 Estimated: %1, %2")
                                    .arg(estimated.x())
                                    .arg(estimated.y()));
    }
}

void TestWinLocPotentials::selectedClusterEstimatesEveryAnchor()
{
    const ClusterItem *root = openSix();
    QVERIFY(root);
    // The six anchors hear each other and form one cluster, which is the first child of the root.
    // Its type is checked right after the cast.
    auto *cluster = static_cast<ClusterItem *>(root->getChildren().first());
    QCOMPARE(cluster->getItemType(), int(ClusterItem::Cluster));
    // Selecting the cluster stands for selecting all its anchors, so well placed ones are
    // estimated too, unlike on opening.
    module()->setSelection(this, {cluster});
    Log::setDebug(true);
    CapturedLog log(true);
    module()->calcPotential();
    const QStringList lines = log.debugEntries().filter("Calc Estimated");
    QCOMPARE(lines.size(), 6);
    // Each anchor is estimated from the others (C, badly placed, serves no one): all stand
    // where their ranges put them.
    for (const Placed &anchor : sixAnchors()) {
        const ClusterItem *item = module()->findItemByUID(anchor.name);
        const QPoint estimated(item->getInt("x3"), item->getInt("y3"));
        QVERIFY2(item->contains("x3") && distance(estimated, anchor.at) <= 50, qPrintable(anchor.name));
        // This wording is logged only when an estimate succeeds. The pattern is tied to the start
        // of the line and to the name, so together with the total of six it shows one success for
        // each anchor and no failures.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Calc Estimated for %1 Original: ").arg(anchor.name))).size(), 1);
    }
}

MORVANDE_TEST_MAIN(TestWinLocPotentials)
#include "tst_winlocpotentials.moc"
