/*
 * Builds ghost markers from hand-made anchor records and checks their look, label, tooltip and
 * independence from the record. A ghost reads the name and MAC preferences and the current area
 * offsets, which are shared by the whole process, so init() resets them before every test and data
 * row. Tests that need other values set them before constructing the ghost, because its label and
 * tooltip are then compared without a refresh.
 */
#include "app/vornsetting.h"
#include "graphics/graphicsghostnode.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/testenvironment.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// A null name or MAC leaves its field out of the record, while an empty string is stored as an
// empty value, so the tests can tell a missing field from a blank one. The position is fixed, and
// the tooltip shows it divided by 1000.
ClusterItem anchorRecord(const QString &name, const QString &mac)
{
    ClusterItem record(ClusterItem::ClusterAnchor);
    record.insert(QStringLiteral("item_uid"), QStringLiteral("uid-") + name);
    if (!name.isNull())
        record.insert(QStringLiteral("item_name"), name);
    if (!mac.isNull())
        record.insert(QStringLiteral("mac"), mac);
    record.insert(QStringLiteral("x1"), 3500);
    record.insert(QStringLiteral("y1"), 2000);
    record.insert(QStringLiteral("z"), 0);
    return record;
}

// Stores the value before announcing it, so whoever reads the setting on the notification finds
// the new one.
void setPreference(const char *key, bool on)
{
    VornSetting::getInstance()->insert(QString::fromLatin1(key), on);
    VornSetting::getInstance()->notifyChanged(QString::fromLatin1(key), on);
}

} // namespace

class TestGraphicsGhostNode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void ghostIsAGreyUnselectableMarker();
    void labelShowsNameAndMacAsTheSettingsSay_data();
    void labelShowsNameAndMacAsTheSettingsSay();
    void toolTipTableOfNameMacAndPosition_data();
    void toolTipTableOfNameMacAndPosition();
    void laterTreeEditsDoNotReachTheGhost();
};

void TestGraphicsGhostNode::initTestCase()
{
    // Runs once before init(), which already needs the instance.
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsGhostNode::init()
{
    // Removing the keys rather than writing values leaves the defaults in force;
    // laterTreeEditsDoNotReachTheGhost() relies on both lines being shown then.
    VornSetting::getInstance()->remove(QStringLiteral("show_winloc_name"));
    VornSetting::getInstance()->remove(QStringLiteral("show_winloc_mac"));
    WinLocModule::GetInstance()->setCurrentAreaOffsets(0, 0, 0);
}

void TestGraphicsGhostNode::ghostIsAGreyUnselectableMarker()
{
    ClusterItem record = anchorRecord("A1", "00AA000000000001");
    GraphicsView view;
    view.setFixedSize(300, 200);
    GraphicsScene *scene = view.getScene();
    auto *ghost = new GraphicsGhostNode(&record);
    scene->addItem(ghost);
    view.show();
    // The click below goes through the real viewport, so the window has to be up before positions
    // are mapped to it.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Keeps the ghost within the viewport. A click that missed it would leave the selection empty
    // too and prove nothing.
    view.centerOn(ghost);

    QCOMPARE(ghost->type(), 65562);
    QCOMPARE(ghost->zValue(), 41.0);
    QVERIFY(!(ghost->flags() & QGraphicsItem::ItemIsSelectable));

    QImage image(40, 40, QImage::Format_ARGB32);
    // A black ground makes sure the grey read at the centre was painted by the ghost.
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.translate(20, 20);
    // Called without option or widget, so painting must not depend on either.
    ghost->paint(&painter, nullptr, nullptr);
    painter.end();
    QCOMPARE(QColor(image.pixel(20, 20)), QColor(226, 226, 226));

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(ghost->pos()));
    QVERIFY(scene->selectedItems().isEmpty());
    QVERIFY(!ghost->isSelected());
}

void TestGraphicsGhostNode::labelShowsNameAndMacAsTheSettingsSay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("showName");
    QTest::addColumn<bool>("showMac");
    QTest::addColumn<QString>("label"); // null: no label child
    QTest::newRow("both") << "A1" << "00AA000000000001" << true << true << "A1\n00AA000000000001";
    QTest::newRow("name only") << "A1" << "00AA000000000001" << true << false << "A1";
    QTest::newRow("MAC only") << "A1" << "00AA000000000001" << false << true << "00AA000000000001";
    QTest::newRow("both off") << "A1" << "00AA000000000001" << false << false << QString();
    // With no MAC field the label is the name alone, without a trailing line break.
    QTest::newRow("no node") << "A1" << QString() << true << true << "A1";
    // Both fields exist but are empty, and the switches are on; no label may be created for blank
    // text.
    QTest::newRow("nothing to show") << "" << "" << true << true << QString();
    QTest::newRow("markup stays text") << "<b>x" << QString() << true << true << "<b>x";
}

void TestGraphicsGhostNode::labelShowsNameAndMacAsTheSettingsSay()
{
    QFETCH(QString, name);
    QFETCH(QString, mac);
    QFETCH(bool, showName);
    QFETCH(bool, showMac);
    QFETCH(QString, label);
    setPreference("show_winloc_name", showName);
    setPreference("show_winloc_mac", showMac);
    ClusterItem record = anchorRecord(name, mac);
    QGraphicsScene scene;
    auto *ghost = new GraphicsGhostNode(&record);
    scene.addItem(ghost);

    // Tests for null, not empty, since the null string is the table's mark for a missing label.
    if (label.isNull()) {
        QVERIFY(!ghost->label());
        // Also rules out an empty text item left behind as a child.
        QVERIFY(ghost->childItems().isEmpty());
        return;
    }
    QVERIFY(ghost->label());
    QCOMPARE(ghost->label()->toPlainText(), label);
    QCOMPARE(ghost->label()->defaultTextColor(), QColor(Qt::darkGray));
    // Centred under the disc.
    QCOMPARE(ghost->label()->transform().dx(), -ghost->label()->boundingRect().width() / 2);
    QCOMPARE(ghost->label()->transform().dy(), 17.0);

    // Hiding the ghost and refreshing drops the label.
    ghost->hide();
    // The label is dropped by this refresh, so a pointer to it taken earlier must not be used
    // afterwards.
    ghost->updateGraphicsItem();
    QVERIFY(!ghost->label());
}

void TestGraphicsGhostNode::toolTipTableOfNameMacAndPosition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("expected");
    // Shared by all rows, as the record's position and the offset are the same for each: x is
    // (3500 - 1000) / 1000 = 2.500.
    const QString position = "<tr><td><b>Pos (x,y,z):</b></td><td>2.500, 2.000, 0.000</td></tr></table>";
    QTest::newRow("associated") << "A1" << "00AA000000000001"
                                << "<table><tr><td><b>Name:</b></td><td>A1</td></tr>"
                                   "<tr><td><b>MAC:</b></td><td>00AA000000000001</td></tr>"
                                       + position;
    QTest::newRow("no node") << "A1" << QString()
                             << "<table><tr><td><b>Name:</b></td><td>A1</td></tr>"
                                "<tr><td><b>MAC:</b></td><td>Not associated</td></tr>"
                                    + position;
    // The tooltip is rich text, so the characters <, > and & in the data must arrive as entities;
    // the label shows plain text and keeps them as they are.
    QTest::newRow("markup escaped") << "<b>x" << "a&b"
                                    << "<table><tr><td><b>Name:</b></td><td>&lt;b&gt;x</td></tr>"
                                       "<tr><td><b>MAC:</b></td><td>a&amp;b</td></tr>"
                                           + position;
}

void TestGraphicsGhostNode::toolTipTableOfNameMacAndPosition()
{
    QFETCH(QString, name);
    QFETCH(QString, mac);
    QFETCH(QString, expected);
    // Must come before the ghost is built, as the tooltip is read right after construction. The
    // ghost is never added to a scene here, so the tooltip cannot depend on one.
    WinLocModule::GetInstance()->setCurrentAreaOffsets(1000, 0, 0);
    ClusterItem record = anchorRecord(name, mac);
    GraphicsGhostNode ghost(&record);

    QCOMPARE(ghost.toolTip(), expected);
}

void TestGraphicsGhostNode::laterTreeEditsDoNotReachTheGhost()
{
    ClusterItem record = anchorRecord("A1", "00AA000000000001");
    QGraphicsScene scene;
    auto *ghost = new GraphicsGhostNode(&record);
    scene.addItem(ghost);
    const QString toolTip = ghost->toolTip();

    record.insert(QStringLiteral("item_name"), QStringLiteral("Renamed"));
    record.insert(QStringLiteral("mac"), QStringLiteral("00AA0000000000FF"));
    record.insert(QStringLiteral("x1"), 9000);
    // The refresh gives the ghost every chance to read the edited record. Had it kept a link to
    // it, the name would change and the tooltip's x would go from 3.500 to 9.000.
    ghost->updateGraphicsItem();

    QCOMPARE(ghost->getName(), QStringLiteral("A1"));
    QCOMPARE(ghost->toolTip(), toolTip);
    QCOMPARE(ghost->label()->toPlainText(), QStringLiteral("A1\n00AA000000000001"));
    QCOMPARE(ghost->getUID(), QStringLiteral("uid-A1"));
    QVERIFY(ghost->getRealPos().isEmpty());
}

MORVANDE_TEST_MAIN(TestGraphicsGhostNode)
#include "tst_graphicsghostnode.moc"
