/*
 * Checks how a Splitter marks a folded pane: it widens its handle and puts an arrow label on it,
 * and both go once the two panes are open. The sizes are set first and updateHandle is called
 * after them, because setSizes alone leaves the handle plain; during a mouse drag no such call is
 * needed. The arrow is judged from its drawn pixels, not from a property of the label. The default
 * sizes are checked apart from this, as a plain stored value.
 */
#include "support/testenvironment.h"
#include "views/splitter.h"

#include <QApplication>
#include <QLabel>
#include <QSplitterHandle>
#include <QtTest>

#include <memory>

namespace {
// Where the arrow points, read from its pixels: the bar stands on the far side of the
// triangle, so the edge band with the most opaque pixels is the arrow's direction.
QString arrowDirection(const QLabel *label)
{
    // ARGB32 gives every pixel an alpha value, which is the only channel the counting below looks
    // at.
    const QImage image = label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    auto opaqueIn = [&image](const QRect &band) {
        int count = 0;
        // QRect::bottom() and right() name the last row and column inside the rectangle, so the
        // loops need <= to cover the whole band.
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x)
                count += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        }
        return count;
    };
    // The width serves for both axes, so the pixmap has to be square. Each band is 5 pixels deep
    // and leaves the outermost 3 out: at a size of 28 the right band covers columns 20 to 24 and
    // the left one columns 3 to 7.
    const int size = image.width();
    const QList<QPair<QString, int>> bands{{"right", opaqueIn(QRect(size - 8, 0, 5, size))},
                                           {"left", opaqueIn(QRect(3, 0, 5, size))},
                                           {"down", opaqueIn(QRect(0, size - 8, size, 5))},
                                           {"up", opaqueIn(QRect(0, 3, size, 5))}};
    QPair<QString, int> best = bands.first();
    for (const auto &band : bands) {
        // Only a strictly higher count wins, so a tie keeps the earlier entry and an image without
        // opaque pixels reads as "right".
        if (band.second > best.second)
            best = band;
    }
    return best.first;
}

// The 6 pixels of a plain handle leave 500 by 300 of the 506 by 306 for the panes, which is what
// the sizes in the tests add up to. The splitter becomes the parent of the panes and deletes them.
std::unique_ptr<Splitter> makeSplitter(Qt::Orientation orientation, int panes)
{
    auto splitter = std::make_unique<Splitter>();
    splitter->setOrientation(orientation);
    for (int i = 0; i < panes; ++i)
        splitter->addWidget(new QWidget);
    splitter->resize(506, 306);
    return splitter;
}

// A move with the left button held, as a drag delivers it.
void dragTo(QWidget *widget, const QPoint &position)
{
    // A move event names no button of its own; QSplitterHandle looks at the set of held buttons
    // and ignores a move without the left one.
    QMouseEvent move(QEvent::MouseMove, position, widget->mapTo(widget->window(), position),
                     widget->mapToGlobal(position), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QList<QLabel *> arrows(const Splitter &splitter)
{
    // Handle 1 sits between the first two panes. With fewer than two panes QSplitter returns null
    // for it, which the "no panes" row relies on.
    QSplitterHandle *handle = splitter.handle(1);
    return handle ? handle->findChildren<QLabel *>() : QList<QLabel *>();
}
}

class TestSplitter : public QObject
{
    Q_OBJECT
private slots:
    void decoratesCollapsedPane_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<int>("panes");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("handleWidth");
        QTest::addColumn<QString>("direction");
        // The arrow points away from the folded pane, the way it would open: a folded first pane
        // lies at the left edge, so the arrow points right. An empty direction stands for no
        // arrow.
        QTest::newRow("horizontal, first folded") << Qt::Horizontal << 2 << QList<int>{0, 500} << 28 << "right";
        QTest::newRow("horizontal, second folded") << Qt::Horizontal << 2 << QList<int>{500, 0} << 28 << "left";
        QTest::newRow("vertical, first folded") << Qt::Vertical << 2 << QList<int>{0, 300} << 28 << "down";
        QTest::newRow("vertical, second folded") << Qt::Vertical << 2 << QList<int>{300, 0} << 28 << "up";
        QTest::newRow("both open") << Qt::Horizontal << 2 << QList<int>{200, 300} << 6 << QString();
        QTest::newRow("no panes") << Qt::Horizontal << 0 << QList<int>{} << 6 << QString();
    }

    void decoratesCollapsedPane()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(int, panes);
        QFETCH(QList<int>, sizes);
        QFETCH(int, handleWidth);
        QFETCH(QString, direction);
        auto splitter = makeSplitter(orientation, panes);
        splitter->setSizes(sizes);
        splitter->updateHandle();

        QCOMPARE(splitter->handleWidth(), handleWidth);
        const QList<QLabel *> labels = arrows(*splitter);
        QCOMPARE(labels.size(), direction.isEmpty() ? 0 : 1);
        if (!direction.isEmpty())
            QCOMPARE(arrowDirection(labels.first()), direction);

        // A second update while folded neither adds a label nor turns the arrow.
        splitter->updateHandle();
        QCOMPARE(arrows(*splitter).size(), labels.size());
        QCOMPARE(splitter->handleWidth(), handleWidth);
    }

    void setSizesAloneShowsNoArrow()
    {
        auto splitter = makeSplitter(Qt::Horizontal, 2);
        splitter->setSizes({0, 500});
        QVERIFY(arrows(*splitter).isEmpty());
        QVERIFY(splitter->handleWidth() != Splitter::CollapsedHandleWidth);
        splitter->updateHandle();
        QCOMPARE(arrows(*splitter).size(), 1);
    }

    void openingThePaneRemovesTheArrowAndFoldingTheOtherTurnsIt()
    {
        auto splitter = makeSplitter(Qt::Horizontal, 2);
        splitter->show();
        QVERIFY(QTest::qWaitForWindowExposed(splitter.get()));
        splitter->setSizes({0, 500});
        splitter->updateHandle();
        QCOMPARE(arrowDirection(arrows(*splitter).first()), QStringLiteral("right"));

        // The user drags the handle across without letting go.
        QSplitterHandle *handle = splitter->handle(1);
        // The grip is in the handle's own coordinates, and the handle moves along with the drag.
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        dragTo(handle, grip + QPoint(200, 0));
        QVERIFY(!splitter->sizes().contains(0));
        QVERIFY(arrows(*splitter).isEmpty());
        QCOMPARE(splitter->handleWidth(), 6);
        // The target is 50 pixels beyond the splitter's right edge. It is converted again here
        // because the handle has moved since the grip was taken.
        dragTo(handle, handle->mapFromGlobal(splitter->mapToGlobal(QPoint(splitter->width() + 50, 10))));
        QTest::mouseRelease(handle, Qt::LeftButton);
        QCOMPARE(splitter->sizes().value(1), 0);
        QCOMPARE(arrows(*splitter).size(), 1);
        QCOMPARE(arrowDirection(arrows(*splitter).first()), QStringLiteral("left"));
    }

    void keepsDefaultSizes()
    {
        Splitter splitter;
        QVERIFY(splitter.defaultSizes().isEmpty());
        splitter.setDefaultSizes({100, 600});
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(splitter.defaultSizes(), (QList<int>{100, 600}));
    }
};

MORVANDE_TEST_MAIN(TestSplitter)
#include "tst_splitter.moc"
