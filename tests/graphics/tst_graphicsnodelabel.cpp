// A plan label lays its text out itself rather than through a text document of its own. These
// tests hold its box and its lines to what a text item lays out for the same text and font,
// in fonts with and without leading (the space a font puts between lines beyond its ascent and
// descent), read as geometry, never as pixels.

#include "app/startup.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "graphics/imagemanager.h"
#include "views/anchoreditdialog.h"
#include "support/contextmenu.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsTextItem>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Where the project's font packages (scripts/packages.txt) put their files.
const QString kFontFolder = QStringLiteral("/usr/share/fonts/");

// A plain parent for labels: no marker class, so the label sits as any marker's would.
class Holder : public QGraphicsObject
{
public:
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

// The font of a file under kFontFolder at a size, loaded by path: the offscreen platform's
// font database need not list every system font. An empty font family on failure.
QFont fontFromFile(const QString &file, int pointSize)
{
    const int id = QFontDatabase::addApplicationFont(kFontFolder + file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return QFont(QString());
    return QFont(families.first(), pointSize);
}

// One paint of the label, its origin at (10, 10) of an image of the given pixel ratio.
QImage paintOnce(GraphicsNodeLabel *label, double pixelRatio = 1)
{
    QImage image(QSize(200, 80) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(10, 10);
    QStyleOptionGraphicsItem option;
    option.exposedRect = label->boundingRect();
    label->paint(&painter, &option, nullptr);
    return image;
}

// Each line's box where the text item's document puts it, in the item's coordinates.
QList<QRectF> documentLines(QGraphicsTextItem &item)
{
    QList<QRectF> lines;
    QTextDocument *document = item.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QPointF blockAt = document->documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            lines.append(block.layout()->lineAt(i).naturalTextRect().translated(blockAt));
    }
    return lines;
}

// What reaches an item: a filter that lets everything through and keeps the kinds.
class EventLog : public QGraphicsItem
{
public:
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    bool sceneEventFilter(QGraphicsItem *, QEvent *event) override
    {
        kinds.insert(event->type());
        return false;
    }
    QSet<QEvent::Type> kinds;
};

// The demo's case: the anchor "A03" on the hall's plan in the floor-plan view, zoomed in, and
// the label under its marker, either as the plan makes it or holding a document of its own
// from the start (as every label did before labels laid their text out themselves).
struct LabelOnPlan
{
    explicit LabelOnPlan(bool ownDocument)
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        view.setFrameShape(QFrame::NoFrame);
        view.resize(500, 400);
        view.setDocument(document.get());
        view.setFloorPlan(DocumentBuilder::plan(document.get(), QStringLiteral("Hall")));
        view.scaleView(8);
        marker = view.getScene()->graphicsAnchorGet(QStringLiteral("A03"));
        label = marker ? marker->getLabel() : nullptr;
        if (!label)
            return;
        if (ownDocument)
            label->document();
        view.getScene()->addItem(&log);
        label->installSceneEventFilter(&log);
        view.show();
        view.activateWindow();
        if (QTest::qWaitForWindowActive(&view))
            view.centerOn(marker);
    }
    ~LabelOnPlan()
    {
        if (label)
            label->removeSceneEventFilter(&log);
        view.getScene()->removeItem(&log);
    }

    // The middle of the label's box on the viewport.
    QPoint labelPoint() const
    {
        return view.mapFromScene(label->mapToScene(label->boundingRect().center()));
    }
    QPointF labelScenePoint() const { return label->mapToScene(label->boundingRect().center()); }
    QWidget *viewport() const { return view.viewport(); }

    std::unique_ptr<Document> document = DocumentBuilder::build(R"({"anchors": [
        {"name": "A03", "area": "Hall", "mac": "00AA000000000003", "x": 0, "y": 0}],
        "nodes": [{"mac": "AABBCCDDEEFF"}]})");
    CurrentDocumentReset reset;
    GraphicsView view;
    GraphicsAnchorItem *marker = nullptr;
    GraphicsNodeLabel *label = nullptr;
    EventLog log;
};

// What a person or a caller can see after events: whether each event sent was taken, what is
// selected, grabbing the mouse and focused, where the view looks, the marker and its node.
struct Outcome
{
    QList<bool> accepted;
    QStringList selected;
    int grabber = 0;
    int focused = 0;
    QString labelText;
    QVariant inputQuery;
    QPointF markerPos;
    double zoom = 0;
    QPoint scroll;
    QString mac;
    // The plan was shown and the events reached the label.
    bool reached = false;

    bool operator==(const Outcome &other) const
    {
        return accepted == other.accepted && selected == other.selected && grabber == other.grabber
               && focused == other.focused && labelText == other.labelText && inputQuery == other.inputQuery
               && markerPos == other.markerPos && zoom == other.zoom && scroll == other.scroll && mac == other.mac;
    }
};

char *toString(const Outcome &outcome)
{
    QStringList accepted;
    for (bool taken : outcome.accepted)
        accepted << (taken ? QStringLiteral("yes") : QStringLiteral("no"));
    return qstrdup(qPrintable(QStringLiteral("accepted [%1], selected [%2], grabber %3, focus %4, label '%5', "
                                             "query '%6', marker (%7, %8), zoom %9, scroll (%10, %11), node %12")
                                  .arg(accepted.join(','), outcome.selected.join(','))
                                  .arg(outcome.grabber)
                                  .arg(outcome.focused)
                                  .arg(outcome.labelText, outcome.inputQuery.toString())
                                  .arg(outcome.markerPos.x())
                                  .arg(outcome.markerPos.y())
                                  .arg(outcome.zoom)
                                  .arg(outcome.scroll.x())
                                  .arg(outcome.scroll.y())
                                  .arg(outcome.mac)));
}

using Events = std::function<void(LabelOnPlan &, QList<bool> &)>;

// Sends an event and keeps whether it was taken.
void send(QObject *to, QEvent *event, QList<bool> &accepted)
{
    QApplication::sendEvent(to, event);
    accepted.append(event->isAccepted());
}

void mouse(LabelOnPlan &plan, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint &at,
           QList<bool> &accepted)
{
    QMouseEvent event(type, at, plan.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
    send(plan.viewport(), &event, accepted);
}

// A press, moves to the marker's far side and a release, in the drag mode.
Events dragFromTheLabel(QGraphicsView::DragMode mode)
{
    return [mode](LabelOnPlan &plan, QList<bool> &accepted) {
        plan.view.setDragMode(mode);
        const QPoint from = plan.labelPoint();
        const QPoint to = plan.view.mapFromScene(plan.marker->scenePos()) + QPoint(40, -40);
        mouse(plan, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from, accepted);
        for (int step = 1; step <= 4; ++step)
            mouse(plan, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, from + (to - from) * step / 4, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to, accepted);
    };
}

// A node of the project dragged from the nodes table onto the label; dropped, or taken away.
Events dragANode(bool drop)
{
    return [drop](LabelOnPlan &plan, QList<bool> &accepted) {
        QMimeData data;
        data.setData(QStringLiteral("text/node-object"), QByteArrayLiteral("AABBCCDDEEFF,WIN;"));
        const QPoint at = plan.labelPoint();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        send(plan.viewport(), &enter, accepted);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        send(plan.viewport(), &move, accepted);
        if (drop) {
            QDropEvent dropped(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            send(plan.viewport(), &dropped, accepted);
        } else {
            QDragLeaveEvent leave;
            send(plan.viewport(), &leave, accepted);
        }
    };
}

// Keys, focus and input methods reach the focus item only: the label takes the focus first,
// as a label made editable would.
void focusTheLabel(LabelOnPlan &plan, QGraphicsItem::GraphicsItemFlags flags)
{
    plan.label->setFlags(plan.label->flags() | flags);
    plan.view.setFocus();
    plan.label->setFocus();
}

} // namespace

Q_DECLARE_METATYPE(Events)

class TestGraphicsNodeLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void everyEventOnALabelActsAsWithItsOwnDocument_data();
    void everyEventOnALabelActsAsWithItsOwnDocument();
    void activationOfTheWindowMakesNoDocument();
    void aLabelActsAsItsMarker_data();
    void aLabelActsAsItsMarker();

    void boxAndLinesAreATextItemsInEveryFont_data();
    void boxAndLinesAreATextItemsInEveryFont();

    void everyPaintDrawsTheLabelAlike_data();
    void everyPaintDrawsTheLabelAlike();
};

void TestGraphicsNodeLabel::initTestCase()
{
    StartUp::registerMetaTypes();
}

void TestGraphicsNodeLabel::cleanupTestCase()
{
    // The plan's picture is decoded on worker threads; none may outlive the program.
    ImageManager::destroy();
}

void TestGraphicsNodeLabel::everyEventOnALabelActsAsWithItsOwnDocument_data()
{
    QTest::addColumn<Events>("events");
    // An event kind the label itself must have received, so that a row tests the label.
    QTest::addColumn<int>("reaching");

    const auto click = [](Qt::MouseButton button) {
        return [button](LabelOnPlan &plan, QList<bool> &accepted) {
            const QPoint at = plan.labelPoint();
            mouse(plan, QEvent::MouseButtonPress, button, button, at, accepted);
            mouse(plan, QEvent::MouseButtonRelease, button, Qt::NoButton, at, accepted);
        };
    };
    QTest::newRow("left click") << Events(click(Qt::LeftButton)) << int(QEvent::GraphicsSceneMousePress);
    // The plan's scene keeps right and middle presses from its items.
    QTest::newRow("right click") << Events(click(Qt::RightButton)) << int(QEvent::None);
    QTest::newRow("middle click") << Events(click(Qt::MiddleButton)) << int(QEvent::None);
    QTest::newRow("double click") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        // A double click on the label opens its anchor's dialog, as one on the marker does.
        ModalScript script;
        script.on<AnchorEditDialog>([](AnchorEditDialog *dialog) { dialog->reject(); });
        const QPoint at = plan.labelPoint();
        mouse(plan, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at, accepted);
        mouse(plan, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, at, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at, accepted);
        accepted.append(script.pending() == 0);
    }) << int(QEvent::GraphicsSceneMousePress);
    QTest::newRow("second button while the first is held") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        const QPoint at = plan.labelPoint();
        const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
        mouse(plan, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at, accepted);
        mouse(plan, QEvent::MouseButtonPress, Qt::RightButton, both, at, accepted);
        mouse(plan, QEvent::MouseMove, Qt::NoButton, both, at + QPoint(3, 0), accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, at, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at, accepted);
    }) << int(QEvent::GraphicsSceneMousePress);
    QTest::newRow("rubber band from the label") << dragFromTheLabel(QGraphicsView::RubberBandDrag)
                                                << int(QEvent::GraphicsSceneMousePress);
    QTest::newRow("hand drag from the label") << dragFromTheLabel(QGraphicsView::ScrollHandDrag)
                                              << int(QEvent::GraphicsSceneMousePress);
    QTest::newRow("pointer over the label") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        const QPoint at = plan.labelPoint();
        for (const QPoint &step : {at + QPoint(-30, 0), at, at + QPoint(2, 1), at + QPoint(0, 60)})
            mouse(plan, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, step, accepted);
        QHelpEvent help(QEvent::ToolTip, at, plan.viewport()->mapToGlobal(at));
        send(plan.viewport(), &help, accepted);
    }) << int(QEvent::None);
    QTest::newRow("hover events") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        for (QEvent::Type type :
             {QEvent::GraphicsSceneHoverEnter, QEvent::GraphicsSceneHoverMove, QEvent::GraphicsSceneHoverLeave}) {
            QGraphicsSceneHoverEvent hover(type);
            hover.setScenePos(plan.labelScenePoint());
            hover.setPos(plan.label->mapFromScene(plan.labelScenePoint()));
            accepted.append(plan.view.getScene()->sendEvent(plan.label, &hover));
        }
    }) << int(QEvent::GraphicsSceneHoverEnter);
    QTest::newRow("wheel over the label") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        const QPoint at = plan.labelPoint();
        QWheelEvent wheel(at, plan.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        send(plan.viewport(), &wheel, accepted);
    }) << int(QEvent::None);
    QTest::newRow("context menu") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        // The view opens the plan's own menu; the scene hands the event to the items under it.
        QGraphicsSceneContextMenuEvent menu(QEvent::GraphicsSceneContextMenu);
        menu.setScenePos(plan.labelScenePoint());
        menu.setScreenPos(plan.viewport()->mapToGlobal(plan.labelPoint()));
        menu.setReason(QGraphicsSceneContextMenuEvent::Mouse);
        menu.setWidget(plan.viewport());
        send(plan.view.getScene(), &menu, accepted);
    }) << int(QEvent::GraphicsSceneContextMenu);
    QTest::newRow("node dragged over and dropped") << dragANode(true) << int(QEvent::None);
    QTest::newRow("node dragged over and away") << dragANode(false) << int(QEvent::None);
    QTest::newRow("keys") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        focusTheLabel(plan, QGraphicsItem::ItemIsFocusable);
        for (int key : {int(Qt::Key_A), int(Qt::Key_Tab), int(Qt::Key_Return), int(Qt::Key_Left)}) {
            QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, QString(QChar(key)));
            send(&plan.view, &override, accepted);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(key)));
            send(&plan.view, &press, accepted);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(key)));
            send(&plan.view, &release, accepted);
        }
    }) << int(QEvent::KeyPress);
    QTest::newRow("focus in and out") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        focusTheLabel(plan, QGraphicsItem::ItemIsFocusable);
        accepted.append(plan.label->hasFocus());
        plan.label->clearFocus();
        accepted.append(plan.label->hasFocus());
    }) << int(QEvent::FocusOut);
    QTest::newRow("input method") << Events([](LabelOnPlan &plan, QList<bool> &accepted) {
        focusTheLabel(plan, QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemAcceptsInputMethod);
        QInputMethodEvent composing(QStringLiteral("ö"), {});
        send(&plan.view, &composing, accepted);
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("ö"));
        send(&plan.view, &committed, accepted);
    }) << int(QEvent::InputMethod);
}

// A label lays its text out without a document of its own; the text item's handlers of
// every event work on the editing control that comes with one. Each kind of event, sent
// through the plan's view as the application sends it, leaves the plan as it leaves the plan
// of a label that holds its own document, and brings nothing down.
void TestGraphicsNodeLabel::everyEventOnALabelActsAsWithItsOwnDocument()
{
    QFETCH(Events, events);
    QFETCH(int, reaching);
    const auto outcome = [&](bool ownDocument) {
        LabelOnPlan plan(ownDocument);
        if (!plan.label || !plan.view.isActiveWindow())
            return Outcome();
        Outcome seen;
        events(plan, seen.accepted);
        QCoreApplication::processEvents();
        if (reaching != QEvent::None && !plan.log.kinds.contains(QEvent::Type(reaching)))
            qWarning("the label never received the event kind %d", reaching);
        else
            seen.reached = true;
        for (const QGraphicsItem *item : plan.view.getScene()->selectedItems())
            seen.selected << QString::number(item->type());
        const QGraphicsItem *grabber = plan.view.getScene()->mouseGrabberItem();
        seen.grabber = grabber ? grabber->type() : 0;
        const QGraphicsItem *focused = plan.view.getScene()->focusItem();
        seen.focused = focused ? focused->type() : 0;
        seen.labelText = plan.label->toPlainText();
        seen.inputQuery = plan.view.inputMethodQuery(Qt::ImSurroundingText);
        seen.markerPos = plan.marker->pos();
        seen.zoom = plan.view.transform().m11();
        seen.scroll = QPoint(plan.view.horizontalScrollBar()->value(), plan.view.verticalScrollBar()->value());
        const DataNode *node = plan.document->getNodesModel()->getAssociation(plan.marker->getAnchorData());
        seen.mac = node ? node->getMac() : QString();
        return seen;
    };
    const Outcome own = outcome(true);
    QVERIFY(own.reached);
    const Outcome made = outcome(false);
    QVERIFY(made.reached);
    QCOMPARE(made, own);
}

// The window's activation and deactivation reach every label of the plan: a plan of
// thousands of labels would make a document for each of them at every activation.
void TestGraphicsNodeLabel::activationOfTheWindowMakesNoDocument()
{
    LabelOnPlan plan(false);
    QVERIFY(plan.label);
    QVERIFY(plan.label->findChildren<QTextDocument *>().isEmpty());
    for (const QEvent::Type type : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
        QEvent event(type);
        QCoreApplication::sendEvent(plan.view.getScene(), &event);
    }
    QVERIFY(plan.log.kinds.contains(QEvent::WindowDeactivate));
    QVERIFY(plan.log.kinds.contains(QEvent::WindowActivate));
    QVERIFY(plan.label->findChildren<QTextDocument *>().isEmpty());
    // What needs the document still makes it.
    QVERIFY(plan.label->document());
    QVERIFY(!plan.label->findChildren<QTextDocument *>().isEmpty());
}

void TestGraphicsNodeLabel::aLabelActsAsItsMarker_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("onLabel");
    for (const char *gesture : {"click", "right click", "double click", "drag"}) {
        QTest::addRow("%s on the marker", gesture) << QString::fromLatin1(gesture) << false;
        QTest::addRow("%s on its label", gesture) << QString::fromLatin1(gesture) << true;
    }
}

// What the hand does on a marker's label it does on the marker: a click selects the anchor, a
// right click selects it and gives its menu "Anchor: 'A03'", a double click opens its dialog,
// a drag moves it.
void TestGraphicsNodeLabel::aLabelActsAsItsMarker()
{
    QFETCH(QString, gesture);
    QFETCH(bool, onLabel);
    LabelOnPlan plan(false);
    QVERIFY(plan.label);
    QVERIFY(plan.view.isActiveWindow());
    GraphicsScene *scene = plan.view.getScene();
    const QPoint at = onLabel ? plan.labelPoint() : plan.view.mapFromScene(plan.marker->scenePos());
    QVERIFY(!plan.view.mapFromScene(plan.marker->sceneBoundingRect()).boundingRect().contains(plan.labelPoint()));
    const QList<QGraphicsItem *> markerAlone{plan.marker};
    QList<bool> accepted;

    if (gesture == QLatin1String("click")) {
        mouse(plan, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at, accepted);
        QCOMPARE(scene->selectedItems(), markerAlone);
    } else if (gesture == QLatin1String("right click")) {
        mouse(plan, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at, accepted);
        QCOMPARE(scene->selectedItems(), markerAlone);
        const QStringList entries = entryTexts(runContextMenu(plan.viewport(), at));
        QVERIFY2(entries.contains(QStringLiteral("Anchor: 'A03'")), qPrintable(entries.join(QStringLiteral(", "))));
    } else if (gesture == QLatin1String("double click")) {
        ModalScript script;
        QString edited;
        script.on<AnchorEditDialog>([&](AnchorEditDialog *dialog) {
            edited = dialog->findChild<QLineEdit *>(QStringLiteral("input_name"))->text();
            dialog->reject();
        });
        mouse(plan, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at, accepted);
        mouse(plan, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, at, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at, accepted);
        QCOMPARE(script.pending(), 0);
        QCOMPARE(edited, QStringLiteral("A03"));
    } else {
        const QPoint markerWas = plan.view.mapFromScene(plan.marker->scenePos());
        const double xWas = plan.marker->getAnchorData()->getDouble(QStringLiteral("loc_x"));
        const QPoint by(36, 24);
        mouse(plan, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at, accepted);
        for (int step = 1; step <= 3; ++step)
            mouse(plan, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + by * step / 3, accepted);
        mouse(plan, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at + by, accepted);
        QCOMPARE(plan.view.mapFromScene(plan.marker->scenePos()) - markerWas, by);
        QVERIFY(plan.marker->getAnchorData()->getDouble(QStringLiteral("loc_x")) > xWas);
        QCOMPARE(scene->selectedItems(), markerAlone);
    }
}

void TestGraphicsNodeLabel::cleanup()
{
    QApplication::setFont(QFont());
    QFontDatabase::removeAllApplicationFonts();
}

void TestGraphicsNodeLabel::boxAndLinesAreATextItemsInEveryFont_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("leading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");

    const QString nameAndMac = QStringLiteral("A1\n001122FFFE000001");
    const QString threeLines = QStringLiteral("A12\n\n[Idle: 3]");
    QTest::newRow("DejaVu Sans, no leading") << "truetype/dejavu/DejaVuSans.ttf" << 9 << false << nameAndMac << false;
    QTest::newRow("DejaVu Sans, bold, three lines")
        << "truetype/dejavu/DejaVuSans.ttf" << 9 << false << threeLines << true;
    QTest::newRow("URW Gothic, leading") << "opentype/urw-base35/URWGothic-Book.otf" << 9 << true << nameAndMac << false;
    QTest::newRow("URW Gothic, leading, bold, three lines")
        << "opentype/urw-base35/URWGothic-Book.otf" << 13 << true << threeLines << true;
    QTest::newRow("C059, leading") << "opentype/urw-base35/C059-Roman.otf" << 10 << true << nameAndMac << false;
    QTest::newRow("P052, leading, small") << "opentype/urw-base35/P052-Roman.otf" << 8 << true << nameAndMac << false;
    // A line separator is laid out by a text document: the other way the label lays out.
    QTest::newRow("P052, leading, line separator")
        << "opentype/urw-base35/P052-Roman.otf" << 10 << true << QStringLiteral("A1\u2028LQI: 90\n[Idle: 3]") << false;
}

void TestGraphicsNodeLabel::boxAndLinesAreATextItemsInEveryFont()
{
    QFETCH(QString, file);
    QFETCH(int, pointSize);
    QFETCH(bool, leading);
    QFETCH(QString, text);
    QFETCH(bool, bold);

    const QFont font = fontFromFile(file, pointSize);
    QVERIFY2(!font.family().isEmpty(), qPrintable(QStringLiteral("%1 cannot be loaded (scripts/packages.txt installs it)")
                                                      .arg(kFontFolder + file)));
    QCOMPARE(QFontMetricsF(font).leading() > 0, leading);

    // Labels take the application's font, as they take the system's.
    QApplication::setFont(font);
    Holder holder;
    auto *label = new GraphicsNodeLabel(&holder);
    label->setText(text, bold);

    QGraphicsTextItem item;
    QFont itemFont = font;
    if (bold)
        itemFont.setWeight(QFont::Bold);
    item.setFont(itemFont);
    item.setPlainText(text);

    QCOMPARE(label->boundingRect(), item.boundingRect());
    QCOMPARE(label->lineRects(), documentLines(item));
}

void TestGraphicsNodeLabel::everyPaintDrawsTheLabelAlike_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
}

// A repaint of part of a plan draws a label as a repaint of the whole draws it: every paint of
// an unchanged label gives the same pixels, at any pixel ratio, and a change of its text, font
// or colour shows at the next paint.
void TestGraphicsNodeLabel::everyPaintDrawsTheLabelAlike()
{
    QFETCH(double, ratio);
    Holder holder;
    auto *label = new GraphicsNodeLabel(&holder);
    label->setText(QStringLiteral("A1\n001122FFFE000001"), false);
    const QImage first = paintOnce(label, ratio);
    for (int again = 0; again < 3; ++again)
        QCOMPARE(paintOnce(label, ratio), first);

    const std::function<void()> changes[] = {
        [label] { label->setText(QStringLiteral("A2\n001122FFFE000002"), false); },
        [label] { label->setText(QStringLiteral("A2\n001122FFFE000002"), true); },
        [label] { label->setDefaultTextColor(Qt::darkGray); },
        [label] { label->setPlainText(QStringLiteral("LQI: 90")); },
        [label] { label->document()->setPlainText(QStringLiteral("LQI: 80")); },
    };
    QImage shown = first;
    for (const auto &change : changes) {
        change();
        const QImage changed = paintOnce(label, ratio);
        QVERIFY(changed != shown);
        QCOMPARE(paintOnce(label, ratio), changed);
        shown = changed;
    }
}

MORVANDE_TEST_MAIN(TestGraphicsNodeLabel)
#include "tst_graphicsnodelabel.moc"
