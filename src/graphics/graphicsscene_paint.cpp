// The floor-plan scene's painting: the background and foreground, the plan picture and its
// frame, the grid table and its cell names, the metre grid, the axes and the border, the items'
// bounding rectangle and the rendering of the plan for export.

#include "graphics/graphicsscene.h"
#include "graphics/graphicsscene_p.h"

#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "coverage/coveragemanager.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicszoneitem.h"
#include "winloc/winlocmodule.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QVector>

#include <climits>
#include <cmath>

namespace {

// Qt reads eight digits as alpha, red, green, blue: blue at an alpha of 170 out of 255, so the
// plan shows through the discs and lines.
const QColor kDefaultGridColour(QStringLiteral("#AA0000FF"));

const QColor kAxisColour(116, 165, 204);

// A plan or preference number that NaN or infinity must not reach the painter as.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The edge of one grid-table cell in scene units for a step in metres; not finite or not
// greater than 0 when the step cannot give a table.
double tableCell(double stepMetres, double imageScale)
{
    // One scene unit stands for imageScale * 100 millimetres. A step of 1 m gives 10 units at an
    // imageScale of 1, and 100 units at 0.1. A zero imageScale gives infinity or NaN, which the
    // callers refuse.
    return stepMetres * 1000.0 / imageScale / 100.0;
}

QColor gridColour()
{
    // The default goes in with its alpha written out; the plain name() would drop it and turn the
    // default opaque.
    const QColor colour(VornSetting::getInstance()->getString(QStringLiteral("grid_line_color"),
                                                              kDefaultGridColour.name(QColor::HexArgb)));
    return colour.isValid() ? colour : kDefaultGridColour;
}

// The part of the painter's target that can show anything, in the painter's coordinates;
// null when it cannot be told.
QRectF paintedArea(const QPainter *painter)
{
    // The clip comes back in logical coordinates already, so it needs no mapping.
    if (painter->hasClipping())
        return painter->clipBoundingRect();
    const QPaintDevice *device = painter->device();
    bool invertible = false;
    const QTransform inverse = painter->combinedTransform().inverted(&invertible);
    if (!device || !invertible)
        return QRectF();
    // The mapping gives the bounding rectangle, so under a rotated painter the area can be larger
    // than what shows but not smaller. At worst some hidden lines are drawn.
    return inverse.mapRect(QRectF(0, 0, device->width(), device->height()));
}

// The indices i of [first, last] whose span from origin + i·cell + low to
// origin + i·cell + high meets [from, to]; the whole range when the area is unknown.
QPair<qint64, qint64> shownIndices(qint64 first, qint64 last, double origin, double cell, double low, double high,
                                   double from, double to)
{
    // The span of i reaches the area when origin + i * cell + high >= from and origin + i * cell +
    // low <= to; solved for i these give the two bounds. With origin 0, cell 10, a margin of 1
    // either way and an area from 25 to 52, they are ceil(2.4) = 3 and floor(5.3) = 5: the lines
    // at 30, 40 and 50.
    const double lowest = std::ceil((from - origin - high) / cell);
    const double highest = std::floor((to - origin - low) / cell);
    // Compared as doubles and converted only once known to lie within the range, as converting a
    // huge double to an integer is undefined. NaN fails the comparisons and leaves the range as it
    // was.
    if (lowest > double(first) && lowest <= double(last))
        first = qint64(lowest);
    else if (lowest > double(last))
        first = last + 1;
    if (highest < double(last) && highest >= double(first))
        last = qint64(highest);
    else if (highest < double(first))
        last = first - 1;
    // When nothing shows, first is greater than last, and the callers' loops do not run.
    return qMakePair(first, last);
}

// A count of whole cells that an int index can still name.
qint64 wholeCells(double length, double cell)
{
    const double count = std::floor(length / cell);
    // Written as a negated test so that NaN ends here as well. Elsewhere a length of 95 with cells
    // of 10 gives 9: the remainder does not count.
    if (!(count > 0))
        return 0;
    return count < double(INT_MAX) ? qint64(count) : qint64(INT_MAX);
}

// One round label of the grid table: a disc of the grid colour centred on centre, the text
// centred in box.
void drawTableLabel(QPainter *painter, const QString &text, const QRectF &box, const QPointF &centre,
                    double discWidth, double discHeight, const QPen &outline, const QPen &textPen)
{
    painter->setPen(outline);
    // Filled with the painter's current brush, which the caller sets once for all its labels.
    painter->drawEllipse(centre, discWidth / 2, discHeight / 2);
    painter->setPen(textPen);
    painter->drawText(box, Qt::AlignCenter, text);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Plan picture, grid table, axes and border

void GraphicsScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    // The canvas colour first, as the plain scene paints it; an exported plan keeps what
    // the plan does not cover transparent.
    if (!m_exporting)
        QGraphicsScene::drawBackground(painter, rect);
    // The order decides what covers what: the picture with its grid table lies lowest, the axes
    // come over it and the metre grid on top. The scene's items are painted later, over all three.
    drawImage(painter);
    drawAxes(painter);
    drawGrid(painter);
}

void GraphicsScene::drawForeground(QPainter *painter, const QRectF &)
{
    // The mask belongs to coverage mode 1. These conditions are repeated in drawsForeground(), and
    // the two must be changed together.
    if (!m_coverageManager || m_coverageManager->getMode() != 1)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (const QPixmap *mask = m_coverageManager->getPixmap())
        painter->drawPixmap(m_coverageManager->getPixmapPos(), *mask);
}

bool GraphicsScene::drawsForeground() const
{
    // Answers whether drawForeground() would paint anything, without painting.
    return m_coverageManager && m_coverageManager->getMode() == 1 && m_coverageManager->getPixmap();
}

void GraphicsScene::drawTopLevelItems(QPainter *painter, const QVector<QGraphicsItem *> &items, QWidget *viewport)
{
    if (items.isEmpty())
        return;
    // drawItems() wants a pointer to a modifiable array, so it gets a copy and the caller's list
    // stays as it is. The options are default ones, one for each item.
    QVector<QGraphicsItem *> drawn = items;
    QVector<QStyleOptionGraphicsItem> options(drawn.size());
    QGraphicsScene::drawItems(painter, drawn.size(), drawn.data(), options.constData(), viewport);
}

void GraphicsScene::drawImage(QPainter *painter)
{
    if (!m_floorPlan || !m_imageItem)
        return;
    const double w = m_imageItem->width();
    const double h = m_imageItem->height();
    // The setting counts hundredths: 50 gives 0.5. From 100 upward, the default of 128 included,
    // the picture is opaque, because QPainter limits the opacity to 1.
    const double opacity = VornSetting::getInstance()->getDouble(QStringLiteral("opacity_image"), 128) / 100.0;

    painter->save();
    painter->setOpacity(finiteOr(opacity, 1.0));
    // The plan's y offset points up and the scene's y down, hence the minus sign.
    painter->translate(finiteOr(m_floorPlan->getDouble(QStringLiteral("image_offset_x")), 0),
                       -finiteOr(m_floorPlan->getDouble(QStringLiteral("image_offset_y")), 0));
    // Translation before rotation, and a rectangle centred on zero below: the picture turns about
    // its own centre. In the other order the offset itself would be rotated.
    painter->rotate(finiteOr(m_floorPlan->getDouble(QStringLiteral("image_rotation")), 0));
    m_imageItem->paintPicture(painter, QRectF(-w / 2, -h / 2, w, h));
    painter->restore();

    // Drawn after restore(), so the table takes on neither the picture's opacity nor its rotation.
    // It stays upright over the rectangle that encloses the turned picture.
    if (m_gridTable)
        drawTable(painter);
}

QRectF GraphicsScene::getImageRect() const
{
    if (!m_floorPlan || !m_imageItem)
        return QRectF();
    // The picture itself, not the item's bounding rectangle: that one carries the frame's
    // margin, which depends on the zoom, and cell names must not.
    const double w = m_imageItem->width();
    const double h = m_imageItem->height();
    const double ox = finiteOr(m_floorPlan->getDouble(QStringLiteral("image_offset_x")), 0);
    const double oy = finiteOr(m_floorPlan->getDouble(QStringLiteral("image_offset_y")), 0);
    const double rotation = finiteOr(m_floorPlan->getDouble(QStringLiteral("image_rotation")), 0);
    // A picture of 200 by 100 with offset (10, 20) lies at (-90, -70). Turned by 90 degrees it
    // first becomes 100 by 200, and the table's columns and rows are counted over that enclosing
    // rectangle.
    QRectF rect(-w / 2, -h / 2, w, h);
    if (rotation != 0)
        rect = QTransform().rotate(rotation).mapRect(rect);
    return rect.translated(ox, -oy);
}

void GraphicsScene::drawTable(QPainter *painter)
{
    VornSetting *settings = VornSetting::getInstance();
    const double lineWidth = settings->getDouble(QStringLiteral("grid_line_width"), 1);
    const double cell = tableCell(settings->getDouble(QStringLiteral("grid_line_step"), 1), imageScale);
    // The negated tests also refuse NaN. A cell under one scene unit gives no table, which bounds
    // the number of lines by the picture's size.
    if (!(std::isfinite(lineWidth) && lineWidth > 0) || !(std::isfinite(cell) && cell >= 1))
        return;
    const QRectF image = getImageRect();
    if (image.isEmpty())
        return;
    const double x = image.x();
    const double y = image.y();
    const double w = image.width();
    const double h = image.height();
    const QColor colour = gridColour();

    // Only what can show is drawn: a large picture under a fine table has many lines.
    QRectF area = paintedArea(painter);
    // With no usable area the picture's rectangle, widened by its own size and a cell on each
    // side, takes its place, so that the tests below leave out none of the lines.
    if (area.isEmpty())
        area = image.adjusted(-w - cell, -h - cell, w + cell, h + cell);

    painter->save();
    QPen linePen(colour, lineWidth);
    linePen.setCosmetic(true);
    painter->setPen(linePen);
    const QTransform &matrix = painter->worldTransform();
    // The length of one scene unit along x once transformed, which stays right when the painter is
    // rotated, where m11 alone would not.
    const double pixelsPerUnit = std::hypot(matrix.m11(), matrix.m12());
    // The cosmetic pen's width is in pixels, the lines' positions in scene units: 2 pixels at 4
    // pixels per unit make a margin of 0.5. A line centred just outside the area is then still
    // drawn for the part that reaches in.
    const double lineMargin = pixelsPerUnit > 0 ? lineWidth / pixelsPerUnit : 0;

    QVector<QLineF> lines;
    const qint64 lastColumnLine = wholeCells(w, cell);
    const auto columnLines =
        shownIndices(1, lastColumnLine, x, cell, -lineMargin, lineMargin, area.left(), area.right());
    for (qint64 k = columnLines.first; k <= columnLines.second; ++k) {
        const double lineX = x + k * cell;
        // A width that is a whole number of cells puts the last line on the right edge, where it
        // is left out: 100 units in cells of 10 give the nine lines from 10 to 90.
        if (lineX >= x + w)
            break;
        lines.append(QLineF(lineX, y, lineX, y + h));
    }
    const qint64 lastRowLine = wholeCells(h, cell);
    const auto rowLines = shownIndices(1, lastRowLine, y, cell, -lineMargin, lineMargin, area.top(), area.bottom());
    for (qint64 k = rowLines.first; k <= rowLines.second; ++k) {
        const double lineY = y + k * cell;
        if (lineY >= y + h)
            break;
        lines.append(QLineF(x, lineY, x + w, lineY));
    }
    painter->drawLines(lines);

    // Labels keep their size on screen whatever the zoom.
    const double viewScale = std::isfinite(m_viewScale) && m_viewScale > 0 ? m_viewScale : 1.0;
    // The other label sizes are multiples of f, so they shrink with the font as the view zooms in:
    // at a zoom of 2, f is 5 and a disc 15 units high, still 30 pixels on the screen.
    const double f = 10.0 / viewScale;
    QFont font = painter->font();
    font.setPointSizeF(f);
    painter->setFont(font);
    QPen outline(Qt::black, 1);
    outline.setCosmetic(true);
    QPen textPen(Qt::white, 1);
    textPen.setCosmetic(true);
    painter->setBrush(QBrush(colour, Qt::SolidPattern));

    // Column letters above the picture, each centred on the line that closes its column.
    const qint64 columns = wholeCells(w, cell);
    // The letters lie in a band from 3.5 f to 0.5 f above the picture; when the band is out of
    // sight, the whole row is skipped.
    if (area.bottom() >= y - 3.5 * f && area.top() <= y - 0.5 * f) {
        // Half the width of a disc for eight letters. An int index gives at most seven letters in
        // a_z(), so no disc is wider than assumed here and none is dropped while part of it shows.
        const double widest = f * (0.5 * 8 + 2.5) / 2;
        // Label i sits on the line at (i + 1) * cell. Its span therefore starts half a disc before
        // that line and ends at the disc's right side or the text box's end, whichever is farther.
        const auto shown =
            shownIndices(0, columns - 1, x, cell, cell - widest, qMax(2 * cell, cell + widest), area.left(),
                         area.right());
        for (qint64 i = shown.first; i <= shown.second; ++i) {
            const QString text = a_z(int(i));
            // The text box runs from i * cell over two cells and is 3 f high, so this point is its
            // middle too, and the text falls into the centre of the disc.
            const QPointF centre(x + (i + 1) * cell, y - 2 * f);
            // One letter makes the disc 3 f wide, a circle; two letters make it 3.5 f, an ellipse
            // of the same height.
            drawTableLabel(painter, text, QRectF(x + i * cell, y - 3.5 * f, 2 * cell, 3 * f), centre,
                           f * (0.5 * text.size() + 2.5), 3 * f, outline, textPen);
        }
    }

    // Row numbers on its left, one disc width for all.
    const qint64 rows = wholeCells(h, cell);
    // Measured by the highest row number, which has the most digits: up to 9 rows give 3 f, 120
    // rows give 4 f. The discs then line up in one column.
    const double discWidth = f * (0.5 * QString::number(rows).size() + 2.5);
    if (area.right() >= x - discWidth - 0.5 * f && area.left() <= x - 0.5 * f) {
        const auto shown = shownIndices(0, rows - 1, y, cell, cell - 1.5 * f, qMax(2 * cell, cell + 1.5 * f),
                                        area.top(), area.bottom());
        for (qint64 r = shown.first; r <= shown.second; ++r) {
            const QPointF centre(x - discWidth / 2 - 0.5 * f, y + (r + 1) * cell);
            // Rows count from 1, as in getTableCellName(), while the index counts from 0.
            drawTableLabel(painter, QString::number(r + 1),
                           QRectF(x - discWidth - 0.5 * f, y + r * cell, discWidth, 2 * cell), centre, discWidth,
                           3 * f, outline, textPen);
        }
    }
    painter->restore();
}

QString GraphicsScene::a_z(int n) const
{
    if (n < 0)
        return QString();
    constexpr int letters = 25; // A … Y; names never hold Z
    constexpr int twoLetterEnd = letters + 24 * letters; // 625
    // Index 24 is "Y", 25 is "AA", 30 is "AF" and 624 is "XY". The first letter of two starts from
    // 64, one before 'A', because n / 25 is at least 1 here.
    if (n < twoLetterEnd) {
        QString name(QChar(char16_t(u'A' + n % letters)));
        if (n >= letters)
            name.prepend(QChar(char16_t(64 + (n / letters) % letters)));
        return name;
    }
    // Beyond, names of three letters and more in the same alphabet, counted in order, so
    // that no two columns share one and none looks like a shorter name.
    qint64 rest = qint64(n) - twoLetterEnd;
    int length = 3;
    qint64 ofLength = qint64(letters) * letters * letters;
    // Takes off the names of each length in turn until the rest falls within one: index 625 is
    // "AAA", and 16250, after the 15625 names of three letters, is "AAAA". The counts are 64-bit
    // because the power of 25 outgrows an int.
    while (rest >= ofLength) {
        rest -= ofLength;
        ++length;
        ofLength *= letters;
    }
    QString name(length, QLatin1Char('A'));
    // Filled from the last letter, the lowest digit, to the first. Index 650 leaves a rest of 25,
    // whose digits 0, 1, 0 give "ABA".
    for (int i = length - 1; i >= 0; --i) {
        name[i] = QChar(char16_t(u'A' + rest % letters));
        rest /= letters;
    }
    return name;
}

QString GraphicsScene::getTableCellName(const QPointF &point)
{
    const QRectF image = getImageRect();
    // QRectF counts its edges as inside, so a point exactly on the right or bottom edge still gets
    // a name, one cell past the last when the picture holds a whole number of cells.
    if (!image.contains(point))
        return QString();
    const double cell =
        tableCell(VornSetting::getInstance()->getDouble(QStringLiteral("grid_line_step"), 1), imageScale);
    if (!(std::isfinite(cell) && cell > 0))
        return QString();
    // With the picture at (-90, -70) and cells of 10, the point (-65, -48) lies 25 across and 22
    // down: column 2 and row 3, so "C3".
    const double column = std::floor((point.x() - image.x()) / cell);
    const double row = std::floor((point.y() - image.y()) / cell) + 1;
    // Checked before the conversions below, which are defined only for values the integer type can
    // hold.
    if (!(column >= 0 && column < double(INT_MAX) && row >= 1 && row < double(INT_MAX)))
        return QString();
    return QStringLiteral("%1%2").arg(a_z(int(column))).arg(qint64(row));
}

// Offers a new name for an anchor that was moved into another cell of the grid table. The question
// waits for the event loop, so a drag or a series of updates finishes first. The previous position
// is in model coordinates, like the anchor's own.
void GraphicsScene::updateGridCell(Anchor *anchor, QPointF previous)
{
    if (!m_gridTable || !anchor || !m_document)
        return;
    const QString uid = anchor->getUID();
    // A later move before the question is asked joins it; the old cell stays the first one.
    if (m_pendingGridCells.contains(uid))
        return;
    // The entry also marks that a call is queued for this uid, which is why it must be gone once
    // that call has run.
    m_pendingGridCells.insert(uid, previous);
    // Captured to be compared later, so that a plan closed or replaced before the call runs is
    // noticed.
    Document *document = m_document;
    QMetaObject::invokeMethod(
        this,
        [this, document, uid]() {
            // Taken out before any of the returns below. Left in, the entry would make the check
            // above swallow all later moves of this anchor; gone this early, a move made while the
            // question is open can queue its own.
            const QPointF before = m_pendingGridCells.take(uid);
            if (!m_gridTable || document != m_document)
                return;
            NodesModel *nodes = m_document->getNodesModel();
            // Looked up again by uid instead of holding a pointer across the wait, since the
            // anchor may have been removed in between.
            Anchor *moved = nodes->findAnchorByUID(uid);
            if (!moved || moved->isDeleted())
                return;
            const QString cell = getTableCellName(mapFromModel(moved->getPosition()));
            // An anchor moved off the picture has no cell, and one moved within its cell keeps its
            // name; neither is asked about.
            if (cell.isEmpty() || cell == getTableCellName(mapFromModel(before)))
                return;
            const QString code = moved->getGridCell();
            if (code == cell)
                return;
            const QString name = moved->getName();
            QString proposal = name;
            // Without an earlier code the cell is added at the end: "Hall" becomes "Hall C3". With
            // code B2, "Hall B2" becomes "Hall C3"; replace() changes all places where the code
            // occurs in the name.
            if (code.isEmpty())
                proposal = name + QLatin1Char(' ') + cell;
            else
                proposal.replace(code, cell, Qt::CaseSensitive);
            const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
                QMessageBox::Warning, qobject_cast<QWidget *>(parent()), tr("Anchor's position changed"),
                tr("Do you want to change name of anchor \n'%1' \nto \n'%2'?").arg(name, proposal),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            // The anchor may have gone while the question was open.
            if (answer != QMessageBox::Yes || document != m_document || nodes->findAnchorByUID(uid) != moved)
                return;
            // The check above compares the document first and only then asks nodes, so neither
            // pointer is used after the plan has changed.
            moved->setName(proposal);
            nodes->updateAnchor(moved, true);
        },
        Qt::QueuedConnection);
}

void GraphicsScene::drawGrid(QPainter *painter)
{
    const QRectF area = sceneRect();
    const double x = area.x();
    const double y = area.y();
    const double w = area.width();
    const double h = area.height();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return;

    // The major step o (millimetres) gives at most 15 divisions and at least 100 scene units;
    // a step search that cannot meet both draws nothing rather than too many lines.
    const double widthMm = imageScale * w * 100;
    const double heightMm = imageScale * h * 100;
    double o = 10;
    // An area of 1000 by 1000 units at an imageScale of 1 is 100000 mm wide: steps of 10, 100 and
    // 1000 mm give too many divisions, and 10000 mm gives 10. The limit of 400 rounds ends the
    // search for sizes no step can satisfy.
    for (int i = 0; i < 400 && (widthMm / o > 15 || heightMm / o > 15); ++i)
        o *= 10;
    double m = o / imageScale / 100;
    // Raising the step for the sake of the spacing only lowers the number of divisions, so the
    // first condition still holds afterwards.
    for (int i = 0; i < 400 && m < 100; ++i) {
        o *= 10;
        m = o / imageScale / 100;
    }
    if (!(widthMm / o <= 15 && heightMm / o <= 15) || !(m >= 100) || !std::isfinite(m))
        return;
    const double s = m / 10;

    painter->save();
    QFont font = painter->font();
    font.setPointSizeF(11);
    painter->setFont(font);
    QPen labelPen(QColor(100, 150, 190), 1);
    labelPen.setCosmetic(true);
    painter->setPen(labelPen);

    // Whole metres, never "-0".
    const auto metres = [o](double index) { return QString::number(std::trunc(o * index / 10000) + 0.0, 'f', 0); };
    QVector<QLineF> minor;
    QVector<QLineF> major;
    // The indices count from the scene's zero, not from the area's edge, so the lines do not shift
    // when the scene rectangle grows with the same step.
    for (qint64 i = qint64(std::floor(x / s)); i < qint64(std::floor((x + w) / s)); ++i) {
        const double lineX = s * i;
        const QLineF line(lineX, y + h, lineX, y);
        if (i % 10 != 0) {
            minor.append(line);
        } else if (i != 0) {
            major.append(line);
            painter->drawText(QPointF(std::trunc(lineX + 3), 20), metres(double(i)));
        }
    }
    for (qint64 j = qint64(std::floor(y / s)); j < qint64(std::floor((y + h) / s)); ++j) {
        const double lineY = s * j;
        const QLineF line(x, lineY, x + w, lineY);
        if (j % 10 != 0) {
            minor.append(line);
        } else if (j != 0) {
            major.append(line);
            // The scene's y points down while the labels count upward, so the index changes sign:
            // lines above zero show positive metres.
            painter->drawText(QPointF(3, std::trunc(lineY - 3)), metres(-double(j)));
        }
    }

    QPen minorPen(QColor(116, 165, 204, 64), 1);
    minorPen.setCosmetic(true);
    painter->setPen(minorPen);
    painter->drawLines(minor);
    // Drawn after the minor lines, twice as wide and twice as opaque, so the major lines stay
    // unbroken where the two cross.
    QPen majorPen(QColor(116, 165, 204, 128), 2);
    majorPen.setCosmetic(true);
    painter->setPen(majorPen);
    painter->drawLines(major);
    painter->restore();
}

void GraphicsScene::drawAxes(QPainter *painter)
{
    const QRectF area = sceneRect();
    // Whole scene units, as the axes always were; computed in doubles so that no offset can
    // overflow an int.
    const double x0 = std::trunc(-areaOffsetX / imageScale / 100);
    // The model's origin in scene units, by the same mapping as joinModel in calcItemsBoundRect():
    // y is turned over, so its offset enters with a plus sign and that of x with a minus. An
    // areaOffsetX of 5000 at an imageScale of 1 puts the vertical axis at -50.
    const double y0 = std::trunc(areaOffsetY / imageScale / 100);
    QPen pen(kAxisColour, 3, Qt::SolidLine);
    pen.setCosmetic(true);
    painter->save();
    painter->setPen(pen);
    painter->drawLine(QLineF(x0, std::trunc(area.top()), x0, std::trunc(area.top() + area.height())));
    painter->drawLine(QLineF(std::trunc(area.left()), y0, std::trunc(area.left() + area.width()), y0));
    painter->restore();
}

void GraphicsScene::drawBord(QPainter *painter)
{
    QPen pen(kAxisColour, 1, Qt::DashLine);
    pen.setCosmetic(true);
    painter->save();
    painter->setPen(pen);
    // The frame must stay hollow whatever brush the painter arrives with, or it would cover the
    // plan.
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(sceneRect());
    painter->restore();
}

QRectF GraphicsScene::calcItemsBoundRect() const
{
    // The rectangle for a plan with nothing to measure: 1000 units a side, centred on zero.
    const QRectF fallback(-500, -500, 1000, 1000);
    if (!m_floorPlan || areaUIDs.isEmpty())
        return fallback;

    // Millimetres from the area's offset point, y pointing down.
    bool extentSet = false;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    // Widens the extent by one point. The first point sets all four sides; starting from the zeros
    // instead would pull the origin into the extent of a plan that lies far from it. A point that
    // is not finite is dropped, as it would spoil the whole rectangle.
    const auto join = [&](double px, double py) {
        if (!std::isfinite(px) || !std::isfinite(py))
            return;
        if (!extentSet) {
            left = right = px;
            top = bottom = py;
            extentSet = true;
            return;
        }
        left = qMin(left, px);
        right = qMax(right, px);
        top = qMin(top, py);
        bottom = qMax(bottom, py);
    };
    const double mmPerUnit = imageScale * 100;

    if (m_imageItem) {
        double w = m_imageItem->width();
        double h = m_imageItem->height();
        const double rotation = finiteOr(m_floorPlan->getDouble(QStringLiteral("image_rotation")), 0);
        if (rotation != 0) {
            // Only the size is taken from the turned rectangle, since the picture turns about its
            // centre and the centre stays where it was.
            const QRectF turned = QTransform().rotate(rotation).mapRect(QRectF(-w / 2, -h / 2, w, h));
            w = turned.width();
            h = turned.height();
        }
        const double ox = finiteOr(m_floorPlan->getDouble(QStringLiteral("image_offset_x")), 0);
        const double oy = finiteOr(m_floorPlan->getDouble(QStringLiteral("image_offset_y")), 0);
        // The picture's offset is in scene units, so it is multiplied up to millimetres: 200 by
        // 100 at offset (10, 20) and an imageScale of 1 starts at (-9000, -7000), which divided by
        // 100 again is the corner getImageRect() gives.
        join((ox - w / 2) * mmPerUnit, (-oy - h / 2) * mmPerUnit);
        join((ox + w / 2) * mmPerUnit, (h / 2 - oy) * mmPerUnit);
    }

    // Model points are measured from the area's offset and turned over in y. Top and bottom of a
    // rectangle may change places by this; join sorts them out, so either corner can come first.
    const auto joinModel = [&](double mx, double my) { join(mx - areaOffsetX, -(my - areaOffsetY)); };
    if (m_mode == eWinlocMode) {
        if (WinLocModule *winloc = WinLocModule::GetInstance()) {
            const QRectF items = winloc->getItemsBoundRect();
            // A rectangle without any size means nothing to show and must not add its position;
            // one that is merely flat still counts.
            if (items.width() != 0 || items.height() != 0) {
                joinModel(items.left(), items.top());
                joinModel(items.right(), items.bottom());
            }
        }
    } else {
        // Coverage alone defines the extent when nothing else is shown.
        if (m_coverageManager && m_coverageManager->getMode() != 0) {
            const QRectF coverage(m_coverageManager->getBoundRect());
            if (!coverage.isNull()) {
                // The coverage rectangle's y points down already, so it is just shifted by the
                // offset and does not go through joinModel, which would turn it over.
                join(coverage.left() - areaOffsetX, coverage.top() + areaOffsetY);
                join(coverage.right() - areaOffsetX, coverage.bottom() + areaOffsetY);
            }
        }
        if (m_showZones && m_document) {
            for (const Zone *zone : m_document->getZoneModel()->getZones(areaUIDs)) {
                for (const QPointF &vertex : zone->getPoints())
                    joinModel(vertex.x(), vertex.y());
            }
        }
        if (m_document) {
            // Anchors count without regard to whether they are shown, unlike the zones above.
            for (const Anchor *anchor : m_document->getNodesModel()->getAnchors(areaUIDs)) {
                const QPointF position = anchor->getPosition();
                joinModel(position.x(), position.y());
            }
        }
    }

    if (!extentSet)
        return fallback;
    // Back from millimetres to scene units. A single anchor and nothing else gives a rectangle of
    // zero size, which callers have to allow for.
    return QRectF(left / mmPerUnit, top / mmPerUnit, (right - left) / mmPerUnit, (bottom - top) / mmPerUnit);
}

GraphicsRasterImageItem *GraphicsScene::initImageItem(bool fitSceneRect)
{
    // Calling it again is harmless: the existing item is returned and fitSceneRect is then
    // ignored. Without a plan the result is null.
    if (m_imageItem || !m_floorPlan)
        return m_imageItem;
    m_imageItem = new GraphicsRasterImageItem(m_floorPlan->getUID());
    m_imageItem->setWidth(m_floorPlan->getWidth());
    m_imageItem->setHeight(m_floorPlan->getHeight());
    connect(m_imageItem, &GraphicsImageItem::ItemPositionChanged, this, &GraphicsScene::onItemPositionChanged);
    // The scene owns the item from here on.
    addItem(m_imageItem);
    m_imageEditMode = false;
    // drawImage() paints the picture as part of the background, so the item stays hidden and
    // fixed; shown as well, the picture would be painted twice.
    m_imageItem->hide();
    m_imageItem->setFlag(QGraphicsItem::ItemIsMovable, false);
    update();
    if (fitSceneRect)
        setSceneRect(calcSceneRect());
    return m_imageItem;
}

void GraphicsScene::updateImageItem()
{
    if (!m_floorPlan)
        return;
    if (!m_imageItem) {
        initImageItem();
        return;
    }
    // The item gets its offset and rotation only once it has a picture. The background does not
    // depend on this, because drawImage() reads both from the plan itself.
    if (!m_imageItem->getImage().isNull()) {
        m_imageItem->setOffset(finiteOr(m_floorPlan->getDouble(QStringLiteral("image_offset_x")), 0),
                               -finiteOr(m_floorPlan->getDouble(QStringLiteral("image_offset_y")), 0));
        m_imageItem->setRotation(finiteOr(m_floorPlan->getDouble(QStringLiteral("image_rotation")), 0));
    }
    m_imageItem->updateImage();
}

void GraphicsScene::onItemPositionChanged(double x, double y)
{
    // Directly connected receivers have finished by the time the scene is refreshed.
    emit ImageOffsetChanged(x, y);
    refresh(false);
}

// ---------------------------------------------------------------------------------------
// Export

QImage GraphicsScene::renderExportImage()
{
    const double s = scale();
    const QRectF area = sceneRect();
    // Halves upward.
    const auto rounded = [](double value) { return std::floor(value + 0.5); };
    // The area is rounded first and the scaled size after it: 100.4 by 50.6 units at a scale of
    // 1.5 become 100 by 51 and then 150 by 77 pixels.
    const double width = rounded(s * rounded(area.width()));
    const double height = rounded(s * rounded(area.height()));
    // The sizes are checked as doubles, before the conversion to int. The null image returned here
    // is what onExport() reports as a failure.
    if (!std::isfinite(s) || s <= 0 || !(width >= 1) || !(height >= 1) || width > INT_MAX || height > INT_MAX)
        return QImage();
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    // A size that passes the checks can still be too large to allocate; the null image then goes
    // back to the caller.
    if (image.isNull())
        return image;
    // A new QImage holds undefined pixels, and drawBackground() leaves out the canvas colour
    // during an export, so without this the uncovered parts would show rubbish.
    image.fill(Qt::transparent);
    {
        // Puts the flag back at the end of the block, however it is left.
        const QScopedValueRollback<bool> exporting(m_exporting, true);
        // The markers keep their size on the screen at the scale the picture is drawn at,
        // which the rounding of its size moves a little off the view's zoom.
        scaleMarkers(markerScaleFor(qMin(width / area.width(), height / area.height())));
        QPainter painter(&image);
        // With the aspect ratio kept, the smaller of the two ratios applies, the same one the
        // markers were just scaled for: 150 / 100.4 = 1.494 in the example above, not 77 / 50.6 =
        // 1.522.
        render(&painter, QRectF(), area, Qt::KeepAspectRatio);
        painter.end();
        // Nothing restores the marker size by itself, so the block must not be left between the
        // two calls, or the view would keep the export's size.
        scaleMarkers(markerScale());
    }
    // Set after painting, because a painter opened on an image with a pixel ratio scales its
    // coordinates by it, and the plan would be enlarged twice.
    image.setDevicePixelRatio(s);
    return image;
}

void GraphicsScene::onExport()
{
    VornSetting *setting = VornSetting::getInstance();
    QString start = setting->getString(QStringLiteral("documents_dir"), QString());
    // value(0) gives an empty string when the system names no documents folder; the dialog then
    // starts without a proposed path.
    if (start.isEmpty())
        start = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    const QString title = tr("Export Floor Plan");
    // Named for the plan shown.
    QString name = m_floorPlan ? PromptService::fileNameOf(m_floorPlan->getDisplayName()) : QString();
    if (name.isEmpty())
        name = tr("Floor plan");
    if (!start.isEmpty())
        start = QDir(start).filePath(name + QStringLiteral(".png"));
    const QString file = PromptService::getInstance()->saveFile(getView(), title, start, tr("PNG (*.png);;"));
    // An empty path means that the dialog was cancelled.
    if (file.isEmpty())
        return;
    const QString folder = QFileInfo(file).absolutePath();
    // Remembered as soon as the folder is chosen, so the next export starts there even if this one
    // fails.
    setting->insert(QStringLiteral("documents_dir"), folder);
    setting->notifyChanged(QStringLiteral("documents_dir"), folder);

    const QImage image = renderExportImage();
    // No format is given, so save() goes by the file's suffix; a name with a missing or unknown
    // suffix fails and ends in the message below.
    if (image.isNull() || !image.save(file)) {
        PromptService::getInstance()->message(QMessageBox::Warning, getView(), title,
                                              tr("Cannot save the floor plan to '%1'.").arg(file));
    }
}
