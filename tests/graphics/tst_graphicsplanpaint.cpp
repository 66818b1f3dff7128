// The plan's markers, labels and traces reach a raster screen through shared images, kept
// glyph runs and strips of whole pixels. These tests hold that path to what the same items
// draw as plain shapes (on a recorded picture, replayed into an image of the same format in
// the same process), after the state, text or look has changed since the last paint.

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "support/anchormarker.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QGraphicsObject>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPicture>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QSize kImageSize(640, 120);
// Where the item's origin lies in the image: a whole pixel, so nothing is moved to one.
const QPoint kOrigin(60, 50);

// A channel difference that smoothing and blending order never reach.
constexpr int kVisible = 24;

// What draw paints with the painter's origin at kOrigin: straight onto the image (the
// screen's path) or recorded as shapes and replayed.
QImage paintAt(const std::function<void(QPainter *)> &draw, bool asShapes)
{
    QImage image(kImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const auto onto = [&](QPaintDevice *device) {
        QPainter painter(device);
        painter.translate(kOrigin);
        draw(&painter);
    };
    if (asShapes) {
        QPicture picture;
        onto(&picture);
        QPainter painter(&image);
        picture.play(&painter);
    } else {
        onto(&image);
    }
    return image;
}

// One paint of the item.
QImage paintItem(QGraphicsItem *item, bool selected, bool asShapes)
{
    QStyleOptionGraphicsItem option;
    option.state = QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    option.exposedRect = item->boundingRect();
    return paintAt([&](QPainter *painter) { item->paint(painter, &option, nullptr); }, asShapes);
}

// Pixels where the two images differ visibly; where the first one lies in `first`.
int visibleDifferences(const QImage &a, const QImage &b, QPoint *first = nullptr)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) > kVisible || qAbs(p.green() - q.green()) > kVisible
                || qAbs(p.blue() - q.blue()) > kVisible) {
                if (first && count == 0)
                    *first = QPoint(x, y);
                ++count;
            }
        }
    }
    return count;
}

// A plain parent for labels: no marker class, so the label sits as any marker's would.
class Holder : public QGraphicsObject
{
public:
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

// Trackable "T" shown in a scene (so its marker drags a trace), and "Free" without one.
const char *const kProject = R"({
    "nodes": [{"mac": "00AA000000000011", "heard": 0}],
    "trackables": [{"name": "T", "area": "Hall", "mac": "00AA000000000011", "x": 100, "y": 100},
                   {"name": "Free", "area": "Hall"}]})";

struct TagFixture
{
    TagFixture()
        : document(DocumentBuilder::build(QString::fromLatin1(kProject)))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        scene.setDocument(document.get());
    }

    std::unique_ptr<Document> document;
    GraphicsScene scene;
    CurrentDocumentReset reset;
};

using LabelChange = std::function<void(GraphicsNodeLabel *)>;

// A marker state: selected (which also grows it) or only grown, as under the pointer.
struct TagState
{
    bool selected = false;
    bool highlighted = false;
};

} // namespace

Q_DECLARE_METATYPE(TagState)
Q_DECLARE_METATYPE(LabelChange)

class TestGraphicsPlanPaint : public QObject
{
    Q_OBJECT

private slots:
    void labelFollowsItsText_data();
    void labelFollowsItsText();
    void labelDrawsWhatATextItemDraws_data();
    void labelDrawsWhatATextItemDraws();
    void tagDiscFollowsItsState_data();
    void tagDiscFollowsItsState();
    void anchorDiscFollowsItsState_data();
    void anchorDiscFollowsItsState();
    void longTraceBandHasNoSeams_data();
    void longTraceBandHasNoSeams();
};

void TestGraphicsPlanPaint::labelFollowsItsText_data()
{
    // The label is painted once as `before`, then changed by `change`, then compared.
    QTest::addColumn<QString>("before");
    QTest::addColumn<LabelChange>("change");

    QTest::newRow("renamed, same length")
        << QStringLiteral("A1\n001122FFFE000001")
        << LabelChange([](GraphicsNodeLabel *l) { l->setText("A2\n001122FFFE000002", false); });
    QTest::newRow("a line more")
        << QStringLiteral("A1")
        << LabelChange([](GraphicsNodeLabel *l) { l->setText("A1\n001122FFFE000001", false); });
    QTest::newRow("bold once selected")
        << QStringLiteral("A1\n001122FFFE000001")
        << LabelChange([](GraphicsNodeLabel *l) { l->setText("A1\n001122FFFE000001", true); });
    QTest::newRow("text colour")
        << QStringLiteral("Ghost")
        << LabelChange([](GraphicsNodeLabel *l) { l->setDefaultTextColor(Qt::darkGray); });
    QTest::newRow("text set on the item itself")
        << QStringLiteral("A1\n001122FFFE000001")
        << LabelChange([](GraphicsNodeLabel *l) { l->setPlainText("LQI: 90\n[Idle: 3]"); });
}

void TestGraphicsPlanPaint::labelFollowsItsText()
{
    QFETCH(QString, before);
    QFETCH(LabelChange, change);

    Holder holder;
    auto *label = new GraphicsNodeLabel(&holder);
    label->setText(before, false);
    paintItem(label, false, false);
    change(label);

    const QImage screen = paintItem(label, false, false);
    const QImage shapes = paintItem(label, false, true);
    // The box's width goes to whole pixels: at most its right edge, two columns high, differs.
    const int edge = 2 * (qCeil(label->boundingRect().height()) + 2);
    QPoint first;
    const int differences = visibleDifferences(screen, shapes, &first);
    QVERIFY2(differences <= edge, qPrintable(QStringLiteral("%1 pixels differ, first at (%2, %3)")
                                                 .arg(differences).arg(first.x()).arg(first.y())));
}

void TestGraphicsPlanPaint::labelDrawsWhatATextItemDraws_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");

    QTest::newRow("name and MAC") << QStringLiteral("A1\n001122FFFE000001") << false;
    QTest::newRow("bold") << QStringLiteral("Hall A (2)\nNot associated") << true;
    QTest::newRow("one letter") << QStringLiteral("W") << false;
    QTest::newRow("accents and spaces") << QStringLiteral(" \u00c9mile \u00df \nNot associated ") << false;
    QTest::newRow("right to left") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd 12\n001122FFFE000001") << false;
    QTest::newRow("empty line") << QStringLiteral("A1\n\n[Idle: 3]") << false;
    QTest::newRow("carriage returns") << QStringLiteral("A1\r\nLQI: 90\r[Idle: 3]") << false;
    QTest::newRow("line separator") << QStringLiteral("A1\u2028second\nthird") << false;
    QTest::newRow("tab") << QStringLiteral("A1\tx\n001122FFFE000001") << true;
    QTest::newRow("non-breaking space") << QStringLiteral("Hall\u00a0A\n") << false;
}

void TestGraphicsPlanPaint::labelDrawsWhatATextItemDraws()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);

    Holder holder;
    auto *label = new GraphicsNodeLabel(&holder);
    label->setText(text, bold);

    // The text item the label stands for: the same text and font, drawn over the box.
    QGraphicsTextItem item;
    QFont font;
    if (bold)
        font.setWeight(QFont::Bold);
    item.setFont(font);
    item.setPlainText(text);
    QCOMPARE(label->boundingRect(), item.boundingRect());
    QCOMPARE(label->toPlainText(), item.toPlainText());

    // The box, then the item's own painting one pixel to the right.
    QStyleOptionGraphicsItem option;
    option.state = QStyle::State_Enabled;
    option.exposedRect = item.boundingRect();
    const auto boxAndItem = [&](QPainter *painter) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(GraphicsNodeLabel::m_pen);
        painter->setBrush(GraphicsNodeLabel::m_brush);
        painter->drawRoundedRect(item.boundingRect(), 3, 3);
        painter->translate(1, 0);
        item.paint(painter, &option, nullptr);
    };
    const int edge = 2 * (qCeil(label->boundingRect().height()) + 2);
    for (const bool asShapes : {false, true}) {
        QPoint first;
        const int differences = visibleDifferences(paintItem(label, false, asShapes), paintAt(boxAndItem, asShapes), &first);
        QVERIFY2(differences <= edge, qPrintable(QStringLiteral("%1: %2 pixels differ, first at (%3, %4)")
                                                     .arg(asShapes ? "shapes" : "screen")
                                                     .arg(differences).arg(first.x()).arg(first.y())));
    }
}

void TestGraphicsPlanPaint::tagDiscFollowsItsState_data()
{
    QTest::addColumn<QString>("trackable");
    QTest::addColumn<TagState>("before");
    QTest::addColumn<TagState>("state");

    const TagState plain;
    TagState selected;
    selected.selected = true;
    selected.highlighted = true;
    TagState hovered;
    hovered.highlighted = true;
    QTest::newRow("plain after selected") << "T" << selected << plain;
    QTest::newRow("selected after plain") << "T" << plain << selected;
    QTest::newRow("hovered after plain") << "T" << plain << hovered;
    // Without a scene there is no trace: the dot takes the disc's colour.
    QTest::newRow("no trace after a traced one") << "Free" << plain << plain;
}

void TestGraphicsPlanPaint::tagDiscFollowsItsState()
{
    QFETCH(QString, trackable);
    QFETCH(TagState, before);
    QFETCH(TagState, state);

    TagFixture fixture;
    TrackableObject *traced = DocumentBuilder::trackable(fixture.document.get(), QStringLiteral("T"));
    auto *inScene = new GraphicsTrackItem(&fixture.scene, traced);
    fixture.scene.addItem(inScene);
    QVERIFY(inScene->getTrace());
    std::unique_ptr<GraphicsTrackItem> loose;
    GraphicsTrackItem *marker = inScene;
    if (trackable != QLatin1String("T")) {
        loose = std::make_unique<GraphicsTrackItem>(
            &fixture.scene, DocumentBuilder::trackable(fixture.document.get(), trackable));
        // The traced marker's look is drawn first, so a look that ignored the dot would reuse it.
        paintItem(inScene, false, false);
        marker = loose.get();
    }

    marker->setRadiusType(before.highlighted ? GraphicsNodeBaseItem::RadiusHighlight : GraphicsNodeBaseItem::RadiusNormal);
    paintItem(marker, before.selected, false);
    marker->setRadiusType(state.highlighted ? GraphicsNodeBaseItem::RadiusHighlight : GraphicsNodeBaseItem::RadiusNormal);

    QPoint first;
    const int differences = visibleDifferences(paintItem(marker, state.selected, false),
                                               paintItem(marker, state.selected, true), &first);
    QVERIFY2(differences == 0, qPrintable(QStringLiteral("%1 pixels differ, first at (%2, %3)")
                                              .arg(differences).arg(first.x()).arg(first.y())));
}

void TestGraphicsPlanPaint::anchorDiscFollowsItsState_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("highlighted");

    QTest::newRow("anchor") << "ANCHOR" << 0 << false << false;
    QTest::newRow("anchor selected") << "ANCHOR" << 0 << true << true;
    QTest::newRow("anchor hovered") << "ANCHOR" << 0 << false << true;
    QTest::newRow("distributor") << "ANCHOR" << 1 << false << false;
    QTest::newRow("bridge") << "BRIDGE" << 0 << false << false;
    QTest::newRow("bridge selected") << "BRIDGE" << 0 << true << true;
}

void TestGraphicsPlanPaint::anchorDiscFollowsItsState()
{
    QFETCH(QString, type);
    QFETCH(int, role);
    QFETCH(bool, selected);
    QFETCH(bool, highlighted);

    AnchorMarker marker(true, type);
    if (role != 0)
        marker.setRole(role, 5);
    GraphicsAnchorItem *item = marker.item.get();
    // First painted in the opposite state, so the disc's image must change with it.
    item->setRadiusType(highlighted ? GraphicsNodeBaseItem::RadiusNormal : GraphicsNodeBaseItem::RadiusHighlight);
    paintItem(item, !selected, false);
    item->setRadiusType(highlighted ? GraphicsNodeBaseItem::RadiusHighlight : GraphicsNodeBaseItem::RadiusNormal);

    QPoint first;
    const int differences
        = visibleDifferences(paintItem(item, selected, false), paintItem(item, selected, true), &first);
    QVERIFY2(differences == 0, qPrintable(QStringLiteral("%1 pixels differ, first at (%2, %3)")
                                              .arg(differences).arg(first.x()).arg(first.y())));
}

void TestGraphicsPlanPaint::longTraceBandHasNoSeams_data()
{
    QTest::addColumn<QPointF>("oldest");
    QTest::addColumn<double>("viewScale");

    QTest::newRow("across the plan") << QPointF(520, 12) << 1.0;
    QTest::newRow("backwards, steep") << QPointF(-50, 60) << 1.0;
    QTest::newRow("zoomed out") << QPointF(1000, -40) << 2.0;
}

void TestGraphicsPlanPaint::longTraceBandHasNoSeams()
{
    QFETCH(QPointF, oldest);
    QFETCH(double, viewScale);

    GraphicsScene scene;
    scene.setScale(viewScale);
    auto *trace = new GraphicsTraceItem;
    scene.addItem(trace);
    trace->addPos(oldest);
    trace->addPos(QPointF(oldest.x() / 2, 3.5));
    trace->addPos(QPointF(0, 0));

    QPoint first;
    const int differences
        = visibleDifferences(paintItem(trace, false, false), paintItem(trace, false, true), &first);
    QVERIFY2(differences == 0, qPrintable(QStringLiteral("%1 pixels differ, first at (%2, %3)")
                                              .arg(differences).arg(first.x()).arg(first.y())));
}

MORVANDE_TEST_MAIN(TestGraphicsPlanPaint)
#include "tst_graphicsplanpaint.moc"
