#include "app/startup.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "graphics/imagemanager.h"
#include "support/documentbuilder.h"
#include "support/imagechecks.h"
#include "support/movingplan.h"
#include "support/testenvironment.h"

#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

namespace {

// The labels of the plan's anchor markers, shown or left out.
struct Labels
{
    QList<GraphicsNodeLabel *> shown;
    QList<GraphicsNodeLabel *> thinned;
};

Labels anchorLabels(const GraphicsView &view)
{
    Labels labels;
    for (GraphicsAnchorItem *marker : view.getScene()->graphicsAnchorGetAll()) {
        GraphicsNodeLabel *label = marker->getLabel();
        if (!label)
            continue;
        (label->isThinned() ? labels.thinned : labels.shown).append(label);
    }
    return labels;
}

QRectF placeOf(const GraphicsNodeLabel *label)
{
    return label->sceneBoundingRect();
}

// What is wrong with the labels shown: two that cover each other, or one left out though it
// covers none of them; empty when nothing is.
QString thinningFault(const Labels &labels)
{
    for (int i = 0; i < labels.shown.size(); ++i) {
        for (int j = i + 1; j < labels.shown.size(); ++j) {
            if (placeOf(labels.shown.at(i)).intersects(placeOf(labels.shown.at(j))))
                return QStringLiteral("\"%1\" and \"%2\" cover each other")
                    .arg(labels.shown.at(i)->toPlainText(), labels.shown.at(j)->toPlainText());
        }
    }
    for (const GraphicsNodeLabel *left : labels.thinned) {
        const bool covers = std::any_of(labels.shown.cbegin(), labels.shown.cend(), [left](const GraphicsNodeLabel *shown) {
            return placeOf(shown).intersects(placeOf(left));
        });
        if (!covers)
            return QStringLiteral("\"%1\" is left out though it covers no label shown").arg(left->toPlainText());
    }
    return QString();
}

GraphicsAnchorItem *markerOf(const GraphicsNodeLabel *label)
{
    return dynamic_cast<GraphicsAnchorItem *>(label->parentItem());
}

// A wheel notch on the viewport at a point, in (delta > 0) or out.
void notch(MovingPlan &plan, const QPoint &at, int delta)
{
    QWheelEvent wheel(at, plan.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plan.view.viewport(), &wheel);
}

} // namespace

class TestGraphicsPlanLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { StartUp::registerMetaTypes(); }
    void cleanupTestCase() { ImageManager::destroy(); }
    void labelsAreThinnedAndShownAgainAsThePlanIsZoomed();
    void selectedHoveredAndChangedLabelsShowFirst_data();
    void selectedHoveredAndChangedLabelsShowFirst();
    void aLabelLeftOutIsNotUnderTheHand();
    void theToolTipStillListsTheMarkersThatOverlap();
};

// A plan of 400 labelled anchors fitted: their labels crowd, and only those that cover no other
// show, the screen showing what a whole repaint shows. Wheel notches in on the middle leave ever
// more room until every label of the view shows; notches out thin them again.
void TestGraphicsPlanLabels::labelsAreThinnedAndShownAgainAsThePlanIsZoomed()
{
    MovingPlan plan(400);
    QVERIFY(plan.show());
    QVERIFY(plan.settle());
    GraphicsView &view = plan.view;
    Labels labels = anchorLabels(view);
    QCOMPARE(labels.shown.size() + labels.thinned.size(), 400);
    QVERIFY2(!labels.thinned.isEmpty(), "no label is left out on a crowded plan");
    QVERIFY2(!labels.shown.isEmpty(), "no label shows");
    QString fault = thinningFault(labels);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    for (const GraphicsNodeLabel *label : qAsConst(labels.thinned))
        QVERIFY(!label->isVisible());

    const QPoint middle = view.viewport()->rect().center();
    int shownBefore = labels.shown.size();
    int notches = 0;
    for (; notches < 40 && !anchorLabels(view).thinned.isEmpty(); ++notches) {
        notch(plan, middle, 120);
        QVERIFY(plan.settle());
        labels = anchorLabels(view);
        fault = thinningFault(labels);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("notch %1 in: %2").arg(notches + 1).arg(fault)));
        const QImage shown = shownImage(view);
        view.viewport()->repaint();
        const QString differs = imageDifference(shown, shownImage(view), 1);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("notch %1 in: %2").arg(notches + 1).arg(differs)));
    }
    QVERIFY2(anchorLabels(view).thinned.isEmpty(), "some labels stay left out however far the plan is zoomed in");
    QVERIFY(anchorLabels(view).shown.size() > shownBefore);
    for (int back = 0; back < notches; ++back) {
        notch(plan, middle, -120);
        QVERIFY(plan.settle());
        fault = thinningFault(anchorLabels(view));
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("notch %1 out: %2").arg(back + 1).arg(fault)));
    }
    labels = anchorLabels(view);
    QVERIFY2(!labels.thinned.isEmpty(), "the labels are not thinned again at the fit");
    QCOMPARE(labels.shown.size(), shownBefore);
    const QImage shown = shownImage(view);
    view.viewport()->repaint();
    const QString differs = imageDifference(shown, shownImage(view), 1);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestGraphicsPlanLabels::selectedHoveredAndChangedLabelsShowFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("selected") << "selected";
    QTest::newRow("hovered") << "hovered";
    QTest::newRow("renamed by the stream") << "renamed";
    QTest::newRow("moved by the model") << "moved";
}

// A label left out where labels crowd shows once its marker is selected, hovered or changed:
// what the user acts on, and what changed last, comes first. Selection and hover given up,
// the label goes back to its turn.
void TestGraphicsPlanLabels::selectedHoveredAndChangedLabelsShowFirst()
{
    QFETCH(QString, how);
    MovingPlan plan(400);
    QVERIFY(plan.show());
    QVERIFY(plan.settle());
    GraphicsView &view = plan.view;
    // A label left out near the middle of the view.
    const QPointF middle = view.viewport()->rect().center();
    QList<GraphicsNodeLabel *> thinned = anchorLabels(view).thinned;
    QVERIFY(!thinned.isEmpty());
    std::sort(thinned.begin(), thinned.end(), [&](const GraphicsNodeLabel *a, const GraphicsNodeLabel *b) {
        return QLineF(plan.placeOf(markerOf(a)), middle).length() < QLineF(plan.placeOf(markerOf(b)), middle).length();
    });
    GraphicsNodeLabel *label = thinned.first();
    GraphicsAnchorItem *marker = markerOf(label);
    QVERIFY(marker);
    Anchor *anchor = marker->getAnchorData();
    NodesModel *nodes = plan.document->getNodesModel();

    if (how == QLatin1String("selected")) {
        marker->setSelected(true);
    } else if (how == QLatin1String("hovered")) {
        plan.send(QEvent::MouseMove, plan.placeOf(marker), Qt::NoButton, Qt::NoButton);
    } else if (how == QLatin1String("renamed")) {
        anchor->insert(QStringLiteral("name"), anchor->getName() + QStringLiteral(" renamed"));
        nodes->notifyAnchorEvent(Update, anchor, false);
    } else if (how == QLatin1String("moved")) {
        anchor->insert(QStringLiteral("loc_x"), anchor->getDouble(QStringLiteral("loc_x"), 0) + 40);
        nodes->notifyAnchorEvent(Update, anchor, false);
    }
    QVERIFY(plan.settle());
    // The label may have been made anew by the change.
    label = marker->getLabel();
    QVERIFY(label);
    QVERIFY2(!label->isThinned(), qPrintable(label->toPlainText()));
    QString fault = thinningFault(anchorLabels(view));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QImage shown = shownImage(view);
    view.viewport()->repaint();
    QString differs = imageDifference(shown, shownImage(view), 1);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));

    if (how == QLatin1String("selected")) {
        marker->setSelected(false);
    } else if (how == QLatin1String("hovered")) {
        plan.send(QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
    } else {
        return;
    }
    QVERIFY(plan.settle());
    fault = thinningFault(anchorLabels(view));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(marker->getLabel()->isThinned());
    const QImage after = shownImage(view);
    view.viewport()->repaint();
    differs = imageDifference(after, shownImage(view), 1);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

// A click where only a label left out would lie selects nothing: the hand meets what it sees.
void TestGraphicsPlanLabels::aLabelLeftOutIsNotUnderTheHand()
{
    MovingPlan plan(400);
    QVERIFY(plan.show());
    QVERIFY(plan.settle());
    GraphicsView &view = plan.view;
    for (GraphicsNodeLabel *label : anchorLabels(view).thinned) {
        const QPoint at = view.mapFromScene(label->sceneBoundingRect().center());
        const QList<QGraphicsItem *> under = view.items(at);
        QVERIFY(!under.contains(label));
    }
    for (GraphicsNodeLabel *label : anchorLabels(view).shown) {
        const QPoint at = view.mapFromScene(label->sceneBoundingRect().center());
        if (!view.viewport()->rect().contains(at))
            continue;
        const QList<QGraphicsItem *> under = GraphicsNodeLabel::actedOn(view.items(at));
        QVERIFY(!under.isEmpty());
    }
}

// Where labels are left out the markers still overlap: a marker's tool tip lists them.
void TestGraphicsPlanLabels::theToolTipStillListsTheMarkersThatOverlap()
{
    MovingPlan plan(400);
    QVERIFY(plan.show());
    GraphicsView &view = plan.view;
    // Zoomed out until the markers touch.
    view.scaleView(0.3 * view.getScene()->scale());
    QVERIFY(plan.settle());
    QVERIFY(!anchorLabels(view).thinned.isEmpty());
    const QList<GraphicsAnchorItem *> markers = view.getScene()->graphicsAnchorGetAll();
    // The tip lists the overlapping markers by their kind, as the server reports it.
    for (GraphicsAnchorItem *marker : markers)
        marker->getAnchorData()->insert(QStringLiteral("type"), QStringLiteral("ANCHOR"));
    GraphicsAnchorItem *crowded = nullptr;
    for (GraphicsAnchorItem *marker : markers) {
        const bool overlapped = std::any_of(markers.cbegin(), markers.cend(), [&](const GraphicsAnchorItem *other) {
            return other != marker && view.nodesCollide(marker, other);
        });
        if (overlapped) {
            crowded = marker;
            break;
        }
    }
    QVERIFY2(crowded, "no two markers overlap on the plan");
    const QString tip = crowded->getToolTip();
    QVERIFY2(tip.contains(QStringLiteral("OVERLAPPED")), qPrintable(tip));
    for (const GraphicsAnchorItem *other : markers) {
        if (other != crowded && view.nodesCollide(crowded, other))
            QVERIFY2(tip.contains(other->getAnchorData()->getName().toHtmlEscaped()), qPrintable(tip));
    }
}

MORVANDE_TEST_MAIN(TestGraphicsPlanLabels)
#include "tst_graphicsplanlabels.moc"
