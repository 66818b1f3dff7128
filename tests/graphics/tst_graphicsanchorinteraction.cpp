/*
 * Sends synthetic drag and mouse events to the marker of an anchor and checks what they change.
 * Each test function builds its own DropFixture, a small project whose two markers stand on a
 * scene, and passes the events through that scene instead of using a real pointer. The effects are
 * read back from the nodes model, the marker's radius, signal spies and the recorded message
 * boxes. The fixture makes its project the current one, and two tests take that away midway to see
 * events arrive with no project at hand.
 */
#include "app/startup.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscenemap.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString kCurrentMac = QStringLiteral("00AA000000000001");

// A project of two anchors, "A1" with the node 00AA000000000001 and "A2" without one, and
// two free nodes, AABBCCDDEEFF and 00AA000000000002; their markers on a plain scene. The
// project is current while the fixture lives.
struct DropFixture
{
    // Members are initialised in the order they stand here, and the order is needed: add() below
    // reads the document and uses the map and the scene, so all three must exist before the two
    // markers. Destruction runs the other way: the scene, which owns the markers, goes before the
    // map and the document they were given.
    std::unique_ptr<Document> document = DocumentBuilder::build(R"({
        "anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000001"},
                    {"name": "A2", "area": "Hall", "x": 2000}],
        "nodes": [{"mac": "AABBCCDDEEFF"}, {"mac": "00AA000000000002"}]})");
    GraphicsSceneMap map;
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    GraphicsAnchorItem *associated = add("A1", QPointF(0, 0));
    GraphicsAnchorItem *free = add("A2", QPointF(100, 0));
    CurrentDocumentReset reset;

    DropFixture() { DocumentsManager::Instance()->setCurrentDocument(document.get()); }

    GraphicsAnchorItem *add(const QString &name, const QPointF &at)
    {
        auto *item = new GraphicsAnchorItem(&map, DocumentBuilder::anchor(document.get(), name));
        item->setPos(at);
        scene.addItem(item);
        return item;
    }
    NodesModel *nodes() const { return document->getNodesModel(); }
    // Asks the model, not the marker, which node the anchor has. An anchor without a node gives a
    // null string, which compares equal to an empty one.
    QString macOf(GraphicsAnchorItem *item) const
    {
        const DataNode *node = nodes()->getAssociation(item->getAnchorData());
        return node ? node->getMac() : QString();
    }
};

// Wraps the bytes in the drag format of the nodes. The content is a row of entries, each a MAC, a
// comma, a kind and a semicolon. The caller owns the result and has to keep it alive while an
// event points to it.
std::unique_ptr<QMimeData> payload(const QByteArray &bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/node-object"), bytes);
    return data;
}

// Sends one drag event of the kind to the item, as the scene passes it on; true when accepted.
bool drag(QGraphicsScene &scene, QGraphicsItem *item, QEvent::Type type, const QMimeData *data)
{
    // The event goes straight to the item without a search for what lies under the pointer, so a
    // test can send a drop with no enter before it. A Qt event starts out accepted, so false means
    // that the item ignored it.
    QGraphicsSceneDragDropEvent event(type);
    event.setMimeData(data);
    event.setScenePos(item->scenePos());
    event.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
    event.setProposedAction(Qt::CopyAction);
    scene.sendEvent(item, &event);
    return event.isAccepted();
}

// One mouse event at a scene point, through the scene as its view would deliver it (moving
// a marker that ignores the view's zoom needs that view).
void mouse(QGraphicsScene &scene, QEvent::Type type, const QPointF &at)
{
    QGraphicsSceneMouseEvent event(type);
    if (!scene.views().isEmpty()) {
        QGraphicsView *view = scene.views().first();
        event.setWidget(view->viewport());
        event.setScreenPos(view->viewport()->mapToGlobal(view->mapFromScene(at)));
    }
    event.setScenePos(at);
    event.setButtonDownScenePos(Qt::LeftButton, at);
    event.setLastScenePos(at);
    // button() names the button that caused the event, buttons() the ones held after it: a press
    // has the left one in both, a move only in buttons(), a release only in button(). Qt moves an
    // item only while buttons() holds the left one, so a move without it would not drag the
    // marker.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(&scene, &event);
}

QTimer *pressTimer(GraphicsAnchorItem *item)
{
    return item->findChild<QTimer *>(QStringLiteral("pressTimer"));
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so a failing row can be repeated. The loop
    // writes every byte, which is why the array may start uninitialised.
    QRandomGenerator generator(33);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

} // namespace

class TestGraphicsAnchorInteraction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void dragEnterHighlightsOnlyForANodeOfTheProject_data();
    void dragEnterHighlightsOnlyForANodeOfTheProject();
    void dragLeaveKeepsTheHighlightOfASelectedMarker();
    void drop_data();
    void drop();
    void dropWithoutCurrentDocumentDoesNothing();
    void associationQuestionShowsTheNameAsTyped();

    void shortPressLeavesHiddenAndDeletesTheTimer();
    void longPressWhileDraggingHidesUntilTheNextPress();
};

void TestGraphicsAnchorInteraction::initTestCase()
{
    StartUp::registerMetaTypes();
    qRegisterMetaType<Anchor *>("Anchor*");
}

void TestGraphicsAnchorInteraction::dragEnterHighlightsOnlyForANodeOfTheProject_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    // An entry counts when its kind is WIN or CP and its MAC belongs to a node of the project. One
    // such entry is enough, as the next row shows, where a TO entry comes first.
    QTest::newRow("WIN") << QByteArray("AABBCCDDEEFF,WIN;") << true;
    QTest::newRow("CP after a TO") << QByteArray("00AA000000000002,TO;00AA000000000002,CP;") << true;
    QTest::newRow("only TO") << QByteArray("AABBCCDDEEFF,TO;00AA000000000002,TO;") << false;
    QTest::newRow("MAC no node has") << QByteArray("112233445566,WIN;") << false;
    QTest::newRow("MAC of the wrong length") << QByteArray("AABBCCDDEE,WIN;") << false;
    // WIN stands where the MAC belongs and the kind is TO, so a plain search of the payload for
    // WIN would wrongly accept this row.
    QTest::newRow("WIN in the MAC part") << QByteArray("WIN,TO;") << false;
    QTest::newRow("random bytes") << randomBytes(4096) << false;
    // 17 bytes of a good entry and 1048576 semicolons. The first row accepts the same entry, so it
    // is the size that gets this one refused.
    QTest::newRow("over 1 MB") << QByteArray("AABBCCDDEEFF,WIN;") + QByteArray(1024 * 1024, ';') << false;
}

void TestGraphicsAnchorInteraction::dragEnterHighlightsOnlyForANodeOfTheProject()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    DropFixture fixture;
    const auto data = payload(bytes);
    QCOMPARE(drag(fixture.scene, fixture.free, QEvent::GraphicsSceneDragEnter, data.get()), accepted);
    QCOMPARE(fixture.free->getRadiusType(), accepted ? GraphicsNodeBaseItem::RadiusHighlight
                                                     : GraphicsNodeBaseItem::RadiusNormal);
    QCOMPARE(fixture.free->getRadius(), accepted ? 15.0 : 10.0);

    // Sent after a refused enter as well: that marker has to stay at the normal radius, just as a
    // highlighted one has to return to it.
    drag(fixture.scene, fixture.free, QEvent::GraphicsSceneDragLeave, data.get());
    QCOMPARE(fixture.free->getRadiusType(), GraphicsNodeBaseItem::RadiusNormal);

    // Other data, or no project, is never taken.
    QMimeData text;
    // The same characters under the format text/plain, so a refusal here is about the format and
    // not the content.
    text.setText(QString::fromLatin1(bytes.left(64)));
    QVERIFY(!drag(fixture.scene, fixture.free, QEvent::GraphicsSceneDragEnter, &text));
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    QVERIFY(!drag(fixture.scene, fixture.free, QEvent::GraphicsSceneDragEnter, data.get()));
    QCOMPARE(fixture.free->getRadiusType(), GraphicsNodeBaseItem::RadiusNormal);
}

void TestGraphicsAnchorInteraction::dragLeaveKeepsTheHighlightOfASelectedMarker()
{
    DropFixture fixture;
    // Selected before the drag, so the marker has a reason of its own for the highlight, and the
    // leave must not take it away.
    fixture.free->setSelected(true);
    const auto data = payload("AABBCCDDEEFF,WIN;");
    QVERIFY(drag(fixture.scene, fixture.free, QEvent::GraphicsSceneDragEnter, data.get()));
    drag(fixture.scene, fixture.free, QEvent::GraphicsSceneDragLeave, data.get());
    QCOMPARE(fixture.free->getRadiusType(), GraphicsNodeBaseItem::RadiusHighlight);
}

void TestGraphicsAnchorInteraction::drop_data()
{
    QTest::addColumn<bool>("onAssociated");
    QTest::addColumn<QByteArray>("bytes");
    // The answer to the association question; NoButton: no question may come.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");

    const int none = QMessageBox::NoButton;
    QTest::newRow("WIN on a free anchor") << false << QByteArray("AABBCCDDEEFF,WIN;") << none << "AABBCCDDEEFF";
    QTest::newRow("lower-case MAC") << false << QByteArray("aabbccddeeff,WIN;") << none << "AABBCCDDEEFF";
    QTest::newRow("first of two WIN") << false << QByteArray("00AA000000000002,WIN;AABBCCDDEEFF,WIN;") << none
                                      << "00AA000000000002";
    QTest::newRow("TO entries skipped") << false << QByteArray("AABBCCDDEEFF,TO;;00AA000000000002,CP;") << none
                                        << "00AA000000000002";
    // The length is passed, 17 bytes of entry, the zero and 7 more, because without it the array
    // would end at the zero byte and the rest would not be tested.
    QTest::newRow("text ends at a zero byte") << false << QByteArray("AABBCCDDEEFF,WIN;\0garbage", 25) << none
                                              << "AABBCCDDEEFF";
    QTest::newRow("replacing, Yes") << true << QByteArray("AABBCCDDEEFF,WIN;") << int(QMessageBox::Yes)
                                    << "AABBCCDDEEFF";
    QTest::newRow("replacing, No") << true << QByteArray("AABBCCDDEEFF,WIN;") << int(QMessageBox::No) << kCurrentMac;
    // From here on the payloads are unusable and go to the anchor that has a node. If one were
    // taken, the question would be asked and show up among the recorded calls.
    QTest::newRow("zz") << true << QByteArray("zz,WIN;") << none << kCurrentMac;
    QTest::newRow("MAC no node has") << true << QByteArray("112233445566,WIN;") << none << kCurrentMac;
    QTest::newRow("only TO") << true << QByteArray("AABBCCDDEEFF,TO;") << none << kCurrentMac;
    QTest::newRow("random bytes") << true << randomBytes(100000) << none << kCurrentMac;
    QTest::newRow("2 MB") << true << QByteArray("AABBCCDDEEFF,WIN;") + QByteArray(2 * 1024 * 1024, ';') << none
                          << kCurrentMac;
}

void TestGraphicsAnchorInteraction::drop()
{
    QFETCH(bool, onAssociated);
    QFETCH(QByteArray, bytes);
    QFETCH(int, answer);
    QFETCH(QString, expected);

    DropFixture fixture;
    GraphicsAnchorItem *target = onAssociated ? fixture.associated : fixture.free;
    ScriptedPrompts prompts;
    if (answer != QMessageBox::NoButton)
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    QSignalSpy changes(fixture.nodes(), &NodesModel::EntityChanged);
    const auto data = payload(bytes);

    const bool accepted = drag(fixture.scene, target, QEvent::GraphicsSceneDragEnter, data.get());
    // Sent even when the enter was refused, so the drop has to judge the payload by itself.
    drag(fixture.scene, target, QEvent::GraphicsSceneDrop, data.get());

    QCOMPARE(fixture.macOf(target), expected);
    // True when the row expects another node than the anchor had at the start. With Yes the drag
    // is accepted, one question is asked and a change is signalled. With No the drag is accepted
    // and the question asked too, but this is false and no change may be signalled, hence the two
    // halves of the next check.
    const bool associated = expected != (onAssociated ? kCurrentMac : QString());
    QCOMPARE(accepted, answer != QMessageBox::NoButton || associated);
    QCOMPARE(changes.isEmpty(), !associated);
    QCOMPARE(prompts.calls().size(), answer == QMessageBox::NoButton ? 0 : 1);
    if (answer != QMessageBox::NoButton) {
        const ScriptedPrompts::Call &call = prompts.calls().first();
        QCOMPARE(call.icon, QMessageBox::Warning);
        QCOMPARE(call.parent, nullptr);
        QCOMPARE(call.title, QStringLiteral("Association..."));
        QCOMPARE(call.text, QStringLiteral("The selected anchor ('A1') already has association with node "
                                           "('00AA000000000001').\nDo you want to change association?"));
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.defaultButton, QMessageBox::No);
    }
    // A completed drop ends the highlight; a refused change leaves it for the drag leave.
    QCOMPARE(target->getRadiusType(), answer == QMessageBox::No ? GraphicsNodeBaseItem::RadiusHighlight
                                                                : GraphicsNodeBaseItem::RadiusNormal);
    // macOf() tells about the new node only. The replaced one has to lose its parent too.
    if (associated && onAssociated)
        QVERIFY(!fixture.nodes()->findNodeByMac(kCurrentMac)->parent());
}

void TestGraphicsAnchorInteraction::dropWithoutCurrentDocumentDoesNothing()
{
    DropFixture fixture;
    ScriptedPrompts prompts;
    const auto data = payload("AABBCCDDEEFF,WIN;");
    QVERIFY(drag(fixture.scene, fixture.associated, QEvent::GraphicsSceneDragEnter, data.get()));
    // The project goes away between enter and drop, so the accepted enter above does not excuse
    // the drop from checking again. The target has a node, so a drop that was carried on would
    // have asked its question.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    drag(fixture.scene, fixture.associated, QEvent::GraphicsSceneDrop, data.get());
    QCOMPARE(fixture.macOf(fixture.associated), kCurrentMac);
    QVERIFY(prompts.calls().isEmpty());
}

void TestGraphicsAnchorInteraction::associationQuestionShowsTheNameAsTyped()
{
    DropFixture fixture;
    // Shown as HTML without escaping, the tags would disappear into bold text, and %2 would be
    // replaced by a later arg() call on a text that already holds the name.
    fixture.associated->getAnchorData()->setName(QStringLiteral("<b>x</b> & %2"));
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::No);
    const auto data = payload("AABBCCDDEEFF,WIN;");
    drag(fixture.scene, fixture.associated, QEvent::GraphicsSceneDrop, data.get());
    QCOMPARE(prompts.calls().size(), 1);

    // However the message box reads its text, the characters typed are what a person sees.
    const QString text = prompts.calls().first().text;
    // A message box left at automatic format uses the same guess. Rich text is turned back into
    // plain text here, so escaped tags reappear as typed, and the line break has to survive as a
    // newline.
    const QString shown = Qt::mightBeRichText(text) ? [&] {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }()
                                                    : text;
    QCOMPARE(shown, QStringLiteral("The selected anchor ('<b>x</b> & %2') already has association with node "
                                   "('00AA000000000001').\nDo you want to change association?"));
}

void TestGraphicsAnchorInteraction::shortPressLeavesHiddenAndDeletesTheTimer()
{
    DropFixture fixture;
    GraphicsAnchorItem *item = fixture.associated;
    mouse(fixture.scene, QEvent::GraphicsSceneMousePress, item->scenePos());
    // A QPointer turns null when its object is deleted, so the deletion itself can be checked,
    // where a plain pointer would dangle.
    QPointer<QTimer> timer = pressTimer(item);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 2000);
    QCOMPARE(fixture.scene.mouseGrabberItem(), item);

    // A second press restarts the same timer.
    mouse(fixture.scene, QEvent::GraphicsSceneMousePress, item->scenePos());
    QCOMPARE(pressTimer(item), timer.data());

    mouse(fixture.scene, QEvent::GraphicsSceneMouseRelease, item->scenePos());
    // No event loop has run since the release, so the timer has to be deleted at once. With
    // deleteLater() it would still exist here.
    QVERIFY(!timer);
    QVERIFY(!pressTimer(item));
    QVERIFY(!item->getAnchorData()->contains("hidden"));
}

void TestGraphicsAnchorInteraction::longPressWhileDraggingHidesUntilTheNextPress()
{
    DropFixture fixture;
    GraphicsAnchorItem *item = fixture.associated;
    Anchor *anchor = item->getAnchorData();
    QSignalSpy anchorEvents(fixture.nodes(), &NodesModel::NotifyAnchorEvent);
    QSignalSpy changes(fixture.nodes(), &NodesModel::EntityChanged);

    const QPointF start = item->scenePos();
    mouse(fixture.scene, QEvent::GraphicsSceneMousePress, start);
    QTimer *timer = pressTimer(item);
    QVERIFY(timer);
    QSignalSpy fired(timer, &QTimer::timeout);
    // The marker is dragged while the button stays down.
    mouse(fixture.scene, QEvent::GraphicsSceneMouseMove, start + QPointF(30, 20));
    QCOMPARE(item->scenePos(), start + QPointF(30, 20));
    // The press timer runs for 2000 ms, so 3000 leaves a second to spare. wait() also runs the
    // event loop, without which the timer could not fire.
    QVERIFY(fired.wait(3000));
    QCOMPARE(anchor->value("hidden"), QVariant(true));
    mouse(fixture.scene, QEvent::GraphicsSceneMouseRelease, item->scenePos());
    QVERIFY(!pressTimer(item));

    // The next press shows the debug display again and starts no timer.
    mouse(fixture.scene, QEvent::GraphicsSceneMousePress, item->scenePos());
    // The release after a long press leaves "hidden" set. The next press is used up by clearing
    // it, which is why it is not timed as another long press.
    QCOMPARE(anchor->value("hidden"), QVariant(false));
    QVERIFY(!pressTimer(item));
    mouse(fixture.scene, QEvent::GraphicsSceneMouseRelease, item->scenePos());

    // "hidden" is display state: no change flag, nothing announced. (The drag itself was
    // reported by the marker's own position signal, which no model listens to here.)
    QVERIFY(!anchor->isChanged());
    QVERIFY(anchorEvents.isEmpty());
    QVERIFY(changes.isEmpty());
}

MORVANDE_TEST_MAIN(TestGraphicsAnchorInteraction)
#include "tst_graphicsanchorinteraction.moc"
