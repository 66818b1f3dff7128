#include "graphics/graphicsgridsidebar.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

namespace {

using Labels = QVector<QVector<QPair<QString, QPointF>>>;

Labels labels(const QString &ordinary, const QPointF &at, const QString &emphasised = QString(),
              const QPointF &emphasisedAt = QPointF())
{
    Labels lists(2);
    lists[0].append(qMakePair(ordinary, at));
    if (!emphasised.isEmpty())
        lists[1].append(qMakePair(emphasised, emphasisedAt));
    return lists;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The darkest grey of the strip's pixels within rect, 255 for none drawn.
int darkestIn(const QImage &image, const QRect &rect)
{
    int darkest = 255;
    for (int y = qMax(0, rect.top()); y <= qMin(image.height() - 1, rect.bottom()); ++y) {
        for (int x = qMax(0, rect.left()); x <= qMin(image.width() - 1, rect.right()); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

} // namespace

class TestGraphicsGridSideBar : public QObject
{
    Q_OBJECT

private slots:
    void startsVerticalAndBlank();
    void sameLabelsAndTransformRepaintOnce();
    void labelsOfTheOtherOrientationAreIgnored();
    void followsTheViewsVisibility();
    void labelsStandWhereTheGridPutsThem_data();
    void labelsStandWhereTheGridPutsThem();
};

void TestGraphicsGridSideBar::startsVerticalAndBlank()
{
    GraphicsGridSideBar strip;
    QCOMPARE(strip.orientation(), GraphicsGridSideBar::Vertical);
    strip.setOrientation(GraphicsGridSideBar::Horizontal);
    QCOMPARE(strip.orientation(), GraphicsGridSideBar::Horizontal);
    // Nothing to print yet: the strip stays blank.
    strip.resize(200, 26);
    const QImage shot = strip.grab().toImage();
    QCOMPARE(darkestIn(shot, shot.rect()), qGray(strip.palette().color(QPalette::Window).rgb()));
}

void TestGraphicsGridSideBar::sameLabelsAndTransformRepaintOnce()
{
    GraphicsGridSideBar strip;
    strip.setOrientation(GraphicsGridSideBar::Horizontal);
    strip.resize(300, 26);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    PaintCounter paints;
    strip.installEventFilter(&paints);

    const QTransform transform = QTransform::fromTranslate(5, 0);
    strip.onPaintGrid(labels("10", QPointF(100, 0)), transform, 1);
    QTRY_COMPARE(paints.count, 1);
    strip.onPaintGrid(labels("10", QPointF(100, 0)), transform, 1);
    QTest::qWait(50);
    QCOMPARE(paints.count, 1);

    // Either a new transform or new labels repaint.
    strip.onPaintGrid(labels("10", QPointF(100, 0)), QTransform::fromTranslate(6, 0), 1);
    QTRY_COMPARE(paints.count, 2);
    strip.onPaintGrid(labels("10", QPointF(100, 0), "20", QPointF(200, 0)), QTransform::fromTranslate(6, 0), 1);
    QTRY_COMPARE(paints.count, 3);
}

void TestGraphicsGridSideBar::labelsOfTheOtherOrientationAreIgnored()
{
    GraphicsGridSideBar strip;
    strip.setOrientation(GraphicsGridSideBar::Vertical);
    strip.resize(19, 300);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    PaintCounter paints;
    strip.installEventFilter(&paints);

    strip.onPaintGrid(labels("10", QPointF(0, 100)), QTransform(), 1);
    QTest::qWait(50);
    QCOMPARE(paints.count, 0);
    const QImage shot = strip.grab().toImage();
    QCOMPARE(darkestIn(shot, shot.rect()), qGray(strip.palette().color(QPalette::Window).rgb()));
}

void TestGraphicsGridSideBar::followsTheViewsVisibility()
{
    QWidget host;
    auto *strip = new GraphicsGridSideBar(&host);
    host.show();
    strip->onViewVisible(false);
    QVERIFY(!strip->isVisible());
    strip->onViewVisible(true);
    QVERIFY(strip->isVisible());
}

void TestGraphicsGridSideBar::labelsStandWhereTheGridPutsThem_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("at");    // the label's point before the transform
    QTest::addColumn<QRect>("inked");   // where its text shows, after the transform
    QTest::addColumn<QRect>("blank");   // where nothing shows

    // The top strip prints a label centred on its x, in its upper 20 pixels; the transform
    // shifts it by 40.
    QTest::newRow("top strip") << 1 << QSize(400, 26) << QPointF(100, 0) << QRect(128, 2, 24, 16)
                               << QRect(0, 0, 100, 26);
    // The left strip turns its text to read upwards, centred on the label's y.
    QTest::newRow("left strip") << 0 << QSize(19, 400) << QPointF(0, 100) << QRect(2, 128, 16, 24)
                                << QRect(0, 0, 19, 100);
}

void TestGraphicsGridSideBar::labelsStandWhereTheGridPutsThem()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(QPointF, at);
    QFETCH(QRect, inked);
    QFETCH(QRect, blank);

    GraphicsGridSideBar strip;
    strip.setOrientation(GraphicsGridSideBar::Orientation(orientation));
    strip.resize(size);
    const QTransform shift = orientation == 1 ? QTransform::fromTranslate(40, 0) : QTransform::fromTranslate(0, 40);
    strip.onPaintGrid(labels("88", at), shift, orientation);
    const QImage shot = strip.grab().toImage();
    QVERIFY2(darkestIn(shot, inked) < 140, qPrintable(QString::number(darkestIn(shot, inked))));
    QCOMPARE(darkestIn(shot, blank), qGray(strip.palette().color(QPalette::Window).rgb()));

    // Emphasised labels are darker than the ordinary ones.
    strip.onPaintGrid(labels("11", QPointF(-500, -500), "88", at), shift, orientation);
    const QImage bold = strip.grab().toImage();
    QVERIFY(darkestIn(bold, inked) < darkestIn(shot, inked));
}

MORVANDE_TEST_MAIN(TestGraphicsGridSideBar)
#include "tst_graphicsgridsidebar.moc"
