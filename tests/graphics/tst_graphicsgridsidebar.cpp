#include "graphics/graphicsgridsidebar.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QFontMetricsF>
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
    void labelsAtTheEndsShowWhole_data();
    void labelsAtTheEndsShowWhole();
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

void TestGraphicsGridSideBar::labelsAtTheEndsShowWhole_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("emphasised");
    QTest::newRow("left strip") << 0 << false;
    QTest::newRow("left strip, major lines") << 0 << true;
    QTest::newRow("top strip") << 1 << false;
    QTest::newRow("top strip, major lines") << 1 << true;
}

// Zoomed far out on a large plan the labels are long ("100000", "-100000") and a line near an
// end of the strip would have its label cut there: the label is moved in until its whole text
// shows, still over its line.
void TestGraphicsGridSideBar::labelsAtTheEndsShowWhole()
{
    QFETCH(int, orientation);
    QFETCH(bool, emphasised);
    const bool vertical = orientation == 0;
    const int length = 300;
    GraphicsGridSideBar strip;
    strip.setOrientation(GraphicsGridSideBar::Orientation(orientation));
    strip.resize(vertical ? QSize(19, length) : QSize(length, 26));
    const auto point = [vertical](double along) { return vertical ? QPointF(0, along) : QPointF(along, 0); };
    Labels lists(2);
    lists[emphasised ? 1 : 0] = {qMakePair(QStringLiteral("100000"), point(2)),
                                 qMakePair(QStringLiteral("-100000"), point(length - 3))};
    strip.onPaintGrid(lists, QTransform(), orientation);
    const QImage shot = strip.grab().toImage();

    // The inked stretch along the strip of each half.
    const auto inked = [&](int from, int to) {
        int first = -1;
        int last = -1;
        for (int along = from; along < to; ++along) {
            const QRect across = vertical ? QRect(0, along, 19, 1) : QRect(along, 0, 1, 26);
            if (darkestIn(shot, across) < 200) {
                if (first < 0)
                    first = along;
                last = along;
            }
        }
        return qMakePair(first, last);
    };
    QFont font = strip.font();
    font.setPointSize(11);
    font.setWeight(emphasised ? QFont::Bold : QFont::Normal);
    const QFontMetricsF metrics(font);
    const QPair<int, int> first = inked(0, length / 2);
    const QPair<int, int> last = inked(length / 2, length);
    // Nothing at the very ends (text cut there would reach them), each text about its length
    // long, and each over its line (but for the blank a glyph keeps at its sides).
    QVERIFY2(first.first > 0 && last.second < length - 1, qPrintable(QStringLiteral("%1..%2, %3..%4")
                                                                         .arg(first.first).arg(first.second)
                                                                         .arg(last.first).arg(last.second)));
    QVERIFY(first.second - first.first + 1 >= 0.8 * metrics.horizontalAdvance(QStringLiteral("100000")));
    QVERIFY(last.second - last.first + 1 >= 0.8 * metrics.horizontalAdvance(QStringLiteral("-100000")));
    constexpr int kBearing = 4;
    QVERIFY(first.first <= 2 + kBearing);
    QVERIFY(last.second >= length - 3 - kBearing);
}

MORVANDE_TEST_MAIN(TestGraphicsGridSideBar)
#include "tst_graphicsgridsidebar.moc"
