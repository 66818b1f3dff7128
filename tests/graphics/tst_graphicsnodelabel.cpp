// A plan label lays its text out itself rather than through a text document of its own. These
// tests hold its box and its lines to what a text item lays out for the same text and font,
// in fonts with and without leading (the space a font puts between lines beyond its ascent and
// descent), read as geometry, never as pixels.

#include "graphics/graphicsnodelabel.h"
#include "support/testenvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPicture>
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
void paintOnce(GraphicsNodeLabel *label, double pixelRatio = 1)
{
    QImage image(QSize(200, 80) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(10, 10);
    QStyleOptionGraphicsItem option;
    option.exposedRect = label->boundingRect();
    label->paint(&painter, &option, nullptr);
}

// A budget with room for the pictures of three labels of one size, and labels of that size,
// each painted once, and then, no longer soon after, again (when it makes its picture) until
// one finds no room for its picture. The budget is the default again afterwards.
struct FullBudget
{
    explicit FullBudget(QGraphicsObject *holder)
    {
        QList<GraphicsNodeLabel *> labels;
        for (int i = 0; i < 10; ++i) {
            labels.append(new GraphicsNodeLabel(holder));
            labels.last()->setText(QStringLiteral("A%1\n001122FFFE00000%1").arg(i), false);
            paintOnce(labels.last());
        }
        QTest::qWait(int(GraphicsNodeLabel::kHotMs) + 100);
        const qint64 before = GraphicsNodeLabel::picturesBytes();
        pictured.append(labels.first());
        paintOnce(pictured.first());
        const qint64 one = GraphicsNodeLabel::picturesBytes() - before;
        GraphicsNodeLabel::setPicturesBudget(before + 3 * one + one / 2);
        for (int i = 1; !without && i < labels.size(); ++i) {
            GraphicsNodeLabel *made = labels.at(i);
            paintOnce(made);
            if (made->hasPicture())
                pictured.append(made);
            else
                without = made;
        }
    }
    ~FullBudget() { GraphicsNodeLabel::setPicturesBudget(GraphicsNodeLabel::kPicturesBudget); }

    bool filled() const
    {
        return without && pictured.size() == 3 && GraphicsNodeLabel::picturesBytes() <= GraphicsNodeLabel::picturesBudget();
    }

    QList<GraphicsNodeLabel *> pictured;
    GraphicsNodeLabel *without = nullptr;
};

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

} // namespace

class TestGraphicsNodeLabel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void boxAndLinesAreATextItemsInEveryFont_data();
    void boxAndLinesAreATextItemsInEveryFont();

    void unchangedLabelIsBlittedFromItsPicture();
    void pictureFollowsTheDevicesPixelRatio();
    void aRepaintMakesFewPictures();
    void vectorDevicesTakeNoPicture();
    void picturesKeepWithinTheirBudget();
    void labelPaintedAgainAndAgainTakesTheRoom();
};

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

// A label is drawn directly the first time; painted again unchanged, it makes a picture, and
// blits it from then on. A change of text, font or colour gives the picture up (the next paint
// draws directly again), and so does the label's end.
void TestGraphicsNodeLabel::unchangedLabelIsBlittedFromItsPicture()
{
    const qint64 before = GraphicsNodeLabel::picturesBytes();
    Holder holder;
    auto *label = new GraphicsNodeLabel(&holder);
    label->setText(QStringLiteral("A1\n001122FFFE000001"), false);
    QVERIFY(!label->hasPicture());
    paintOnce(label);
    QVERIFY(!label->hasPicture());
    QCOMPARE(GraphicsNodeLabel::picturesBytes(), before);
    paintOnce(label);
    QVERIFY(label->hasPicture());
    const qint64 one = GraphicsNodeLabel::picturesBytes() - before;
    QVERIFY(one > 0);
    paintOnce(label);
    QCOMPARE(GraphicsNodeLabel::picturesBytes() - before, one);

    const std::function<void()> changes[] = {
        [label] { label->setText(QStringLiteral("A2\n001122FFFE000002"), false); },
        [label] { label->setText(QStringLiteral("A2\n001122FFFE000002"), true); },
        [label] { label->setDefaultTextColor(Qt::darkGray); },
        [label] { label->setPlainText(QStringLiteral("LQI: 90")); },
        [label] { label->document()->setPlainText(QStringLiteral("LQI: 80")); },
    };
    for (const auto &change : changes) {
        change();
        QVERIFY(!label->hasPicture());
        QCOMPARE(GraphicsNodeLabel::picturesBytes(), before);
        paintOnce(label);
        QVERIFY(!label->hasPicture());
        paintOnce(label);
        QVERIFY(label->hasPicture());
    }
    delete label;
    QCOMPARE(GraphicsNodeLabel::picturesBytes(), before);
}

// The picture is made in device pixels: on a screen of twice the pixels it has four times as
// many, so the label stays as crisp as drawn directly. A new scale draws directly once more.
void TestGraphicsNodeLabel::pictureFollowsTheDevicesPixelRatio()
{
    const qint64 before = GraphicsNodeLabel::picturesBytes();
    Holder holder;
    auto *label = new GraphicsNodeLabel(&holder);
    label->setText(QStringLiteral("A1\n001122FFFE000001"), false);
    paintOnce(label, 1);
    paintOnce(label, 1);
    const qint64 single = GraphicsNodeLabel::picturesBytes() - before;
    paintOnce(label, 2);
    QVERIFY(!label->hasPicture());
    paintOnce(label, 2);
    const qint64 doubled = GraphicsNodeLabel::picturesBytes() - before;
    const QSizeF box = label->boundingRect().size();
    const auto bytesAt = [box](double ratio) {
        return qint64(qRound(box.width() * ratio) + 2) * (qRound(box.height() * ratio) + 2) * 4;
    };
    QCOMPARE(single, bytesAt(1));
    QCOMPARE(doubled, bytesAt(2));
}

// A view's repaint makes a limited number of pictures, however many labels it paints the
// second time; the labels left without draw directly and make theirs in later repaints.
// Painted outside a view's repaint, labels are not held to that.
void TestGraphicsNodeLabel::aRepaintMakesFewPictures()
{
    Holder holder;
    QList<GraphicsNodeLabel *> labels;
    for (int i = 0; i < GraphicsNodeLabel::kPicturesPerRepaint + 10; ++i) {
        labels.append(new GraphicsNodeLabel(&holder));
        labels.last()->setText(QStringLiteral("A%1\n001122FFFE%2").arg(i).arg(i, 6, 10, QLatin1Char('0')), false);
    }
    const auto repaint = [&labels](bool inView) {
        if (inView)
            GraphicsNodeLabel::startRepaint();
        for (GraphicsNodeLabel *label : qAsConst(labels))
            paintOnce(label);
        if (inView)
            GraphicsNodeLabel::finishRepaint();
        return int(std::count_if(labels.cbegin(), labels.cend(), [](const GraphicsNodeLabel *l) { return l->hasPicture(); }));
    };
    QCOMPARE(repaint(true), 0);
    QCOMPARE(repaint(true), GraphicsNodeLabel::kPicturesPerRepaint);
    QCOMPARE(repaint(true), labels.size());

    for (GraphicsNodeLabel *label : qAsConst(labels))
        label->setDefaultTextColor(Qt::darkGray);
    QCOMPARE(repaint(false), 0);
    QCOMPARE(repaint(false), labels.size());
}

// Printing and exports draw the label as shapes: a picture would print as pixels.
void TestGraphicsNodeLabel::vectorDevicesTakeNoPicture()
{
    Holder holder;
    auto *label = new GraphicsNodeLabel(&holder);
    label->setText(QStringLiteral("A1\n001122FFFE000001"), false);
    QPicture recorded;
    QPainter painter(&recorded);
    QStyleOptionGraphicsItem option;
    label->paint(&painter, &option, nullptr);
    painter.end();
    QVERIFY(!label->hasPicture());
}

// Labels beyond the budget draw without a picture and leave the pictures painted lately alone;
// once those have not been painted for a while, the least recently painted one makes room.
void TestGraphicsNodeLabel::picturesKeepWithinTheirBudget()
{
    Holder holder;
    FullBudget full(&holder);
    QVERIFY(full.filled());
    for (const GraphicsNodeLabel *label : qAsConst(full.pictured))
        QVERIFY(label->hasPicture());

    QTest::qWait(int(GraphicsNodeLabel::kKeepPictureMs) + 100);
    for (int i = 1; i < full.pictured.size(); ++i)
        paintOnce(full.pictured.at(i));
    paintOnce(full.without);
    QVERIFY(full.without->hasPicture());
    QVERIFY(!full.pictured.first()->hasPicture());
    for (int i = 1; i < full.pictured.size(); ++i)
        QVERIFY(full.pictured.at(i)->hasPicture());
    QVERIFY(GraphicsNodeLabel::picturesBytes() <= GraphicsNodeLabel::picturesBudget());
}

// A label painted again and again (under a moving tag) takes the room of a picture painted once
// (by a repaint of the whole plan), however lately.
void TestGraphicsNodeLabel::labelPaintedAgainAndAgainTakesTheRoom()
{
    Holder holder;
    FullBudget full(&holder);
    QVERIFY(full.filled());
    paintOnce(full.without);
    QVERIFY(full.without->hasPicture());
    QVERIFY(!full.pictured.first()->hasPicture());
    for (int i = 1; i < full.pictured.size(); ++i)
        QVERIFY(full.pictured.at(i)->hasPicture());
    QVERIFY(GraphicsNodeLabel::picturesBytes() <= GraphicsNodeLabel::picturesBudget());
}

MORVANDE_TEST_MAIN(TestGraphicsNodeLabel)
#include "tst_graphicsnodelabel.moc"
