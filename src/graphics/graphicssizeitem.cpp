/*
 * Lets the user measure and set a scale with a line between two draggable handles and an editable
 * length. The handles own the end positions: moving one calls adjust, which copies both into m_p1
 * and m_p2, refreshes the label and emits PositionChanged. Lengths flow outward from m_value
 * through adjustText into the label, and typed ones come back when the text loses focus, through
 * parseText and setTextValue, which emits ScaleValueChanged. Painting works out the size of a
 * screen pixel, on which handles, arrowheads and bounds depend.
 */
#include "graphics/graphicssizeitem.h"

#include "graphics/itemtype.h"

#include <QCursor>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTextCursor>

#include <cmath>

namespace {
constexpr double kMetresPerInch = 0.0254;
constexpr double kMetresPerFoot = 0.3048;
// Below this the text shows no length.
constexpr double kShortestShownLength = 0.0001;
// Arrowheads from this length on screen (pixels); shorter lines have none.
constexpr double kArrowLineLength = 30;
constexpr double kArrowLength = 10;
constexpr double kShapeWidth = 3;
// How far past the line's stroke the arrowheads reach, in screen pixels.
constexpr double kArrowReach = 6;

void setSmoothHints(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

// The line's angle as Qt gives it (degrees counter-clockwise, y pointing up on screen).
double lineAngle(const QPointF &first, const QPointF &second)
{
    return QLineF(first, second).angle();
}

// True for a line running leftwards, along which text would stand on its head; exactly vertical
// lines, at 90 and 270, give false.
bool pointsDownward(double angle)
{
    return angle > 90 && angle < 270;
}

bool inRunOfNumber(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',');
}

// A length in metres, or 0 when it is no length at all (not finite).
double finiteOrZero(double metres)
{
    return std::isfinite(metres) ? metres : 0;
}
} // namespace

// ---------------------------------------------------------------------------------------
// End handle

GraphicsSizeItem::SideItem::SideItem(GraphicsSizeItem *line)
    : QGraphicsItem(line)
    , m_line(line)
{
    // Without ItemSendsGeometryChanges Qt would not report moves to itemChange, and the line would
    // not follow its handles.
    setFlags(ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable | ItemIsSelectable);
    setCacheMode(NoCache);
    setCursor(Qt::CrossCursor);
}

QRectF GraphicsSizeItem::SideItem::boundingRect() const
{
    return QRectF(-40, -40, 80, 80);
}

QPainterPath GraphicsSizeItem::SideItem::shape() const
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), 5, 5);
    return path;
}

int GraphicsSizeItem::SideItem::type() const
{
    return SizeSideItemType;
}

QVariant GraphicsSizeItem::SideItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && m_line)
        m_line->adjust();
    return QGraphicsItem::itemChange(change, value);
}

void GraphicsSizeItem::SideItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setSmoothHints(painter);
    QPen pen(Qt::red, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRectF(-4, -4, 8, 8));

    // The long tick on the same side of the line whichever way the line runs.
    const QLineF ends = m_line->getPosition();
    const double angle = lineAngle(ends.p1(), ends.p2());
    // A line to the right (angle 0) gives a turn of -90 - 0 = -90, and the same line drawn
    // leftwards (180) gives 90 - 180 = -90, so the long tick points up both times.
    const double across = pointsDownward(angle) ? 90 : -90;
    painter->rotate(across - angle);
    painter->drawLine(QLineF(4, 0, 34, 0));
    painter->rotate(180);
    painter->drawLine(QLineF(4, 0, 14, 0));
}

// ---------------------------------------------------------------------------------------
// Length label and its text

GraphicsSizeItem::LengthItem::LengthItem(GraphicsSizeItem *line, ePlace place, eMeasure measure)
    : QGraphicsItem(line)
    , m_line(line)
    , m_text(nullptr)
    , m_place(place)
{
    // Lets setValue place the text in screen pixels at any zoom; the label's own rotation, set by
    // adjustText, still applies.
    setFlag(ItemIgnoresTransformations);
    m_text = new TextItem(this, measure);
}

QRectF GraphicsSizeItem::LengthItem::boundingRect() const
{
    return QRectF();
}

QPainterPath GraphicsSizeItem::LengthItem::shape() const
{
    return QPainterPath();
}

void GraphicsSizeItem::LengthItem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}

void GraphicsSizeItem::LengthItem::setValue(double metres)
{
    m_text->setValue(metres);
    // Measured after the new text is in, since its width decides the offset that centres it on the
    // line's middle.
    const QRectF box = m_text->boundingRect();
    if (m_place == Below)
        m_text->setPos(-box.width() / 2, 5);
    else if (m_place == Above)
        m_text->setPos(-box.width() / 2, -5 - box.height());
}

double GraphicsSizeItem::LengthItem::getValue() const
{
    return m_text->getValue();
}

void GraphicsSizeItem::LengthItem::onValueChanged(double metres)
{
    m_line->setTextValue(metres);
}

GraphicsSizeItem::LengthItem::TextItem::TextItem(LengthItem *parent, eMeasure measure)
    : QGraphicsTextItem(parent)
    , m_measure(measure)
{
    setFlags(ItemIsFocusable | ItemIsSelectable | ItemIgnoresTransformations);
    setCacheMode(ItemCoordinateCache);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setTabChangesFocus(true);
    setDefaultTextColor(Qt::red);
    QFont bold = font();
    bold.setPointSize(14);
    bold.setWeight(QFont::Bold);
    setFont(bold);
    setCursor(Qt::IBeamCursor);
}

void GraphicsSizeItem::LengthItem::TextItem::setValue(double metres)
{
    m_value = metres;
    showText();
}

void GraphicsSizeItem::LengthItem::TextItem::showText()
{
    // Written as a negation so that a NaN also ends up as empty text.
    if (!(m_value >= kShortestShownLength)) {
        setPlainText(QString());
        return;
    }
    if (m_measure == Imperial) {
        // Rounds to tenths of an inch before splitting off the feet, so that the carry works:
        // 0.3045 m is 11.988 in, which becomes 120 tenths and shows as 1'-0" rather than 0'-12".
        const double tenthsOfInch = std::round(m_value / kMetresPerInch * 10);
        const double feet = std::floor(tenthsOfInch / 10 / 12);
        const double inches = tenthsOfInch / 10 - 12 * feet;
        setPlainText(QStringLiteral("%1'-%2\"").arg(QString::number(feet, 'f', 0), QString::number(inches, 'g', 3)));
        return;
    }
    setPlainText(QStringLiteral("%1 m").arg(QString::number(m_value, 'g', 3)));
}

double GraphicsSizeItem::LengthItem::TextItem::parseText() const
{
    const QString text = toPlainText().trimmed();
    if (text.isEmpty())
        return 0;
    switch (m_measure) {
    case Metric:
        return parseMetric(text);
    case Imperial:
        return parseImperial(text);
    }
    return 0;
}

double GraphicsSizeItem::LengthItem::TextItem::parseMetric(const QString &text)
{
    // The number ends at the first space or m, so "12.5", "12.5m" and "12.5 m" all give 12.5.
    int end = 0;
    while (end < text.size() && !text.at(end).isSpace() && text.at(end) != QLatin1Char('m')
           && text.at(end) != QLatin1Char('M'))
        ++end;
    bool ok = false;
    const double metres = text.left(end).toDouble(&ok);
    return ok ? finiteOrZero(metres) : 0;
}

double GraphicsSizeItem::LengthItem::TextItem::parseImperial(const QString &input)
{
    const QString text = input.trimmed();
    const int footMark = text.indexOf(QLatin1Char('\''));
    if (footMark >= 0) {
        // Two apostrophes stand for the inch mark.
        if (footMark + 1 < text.size() && text.at(footMark + 1) == QLatin1Char('\''))
            return text.left(footMark).toInt() * kMetresPerInch;
        bool ok = false;
        const int feet = text.left(footMark).toInt(&ok);
        if (!ok)
            return 0;
        // Skips whatever separates feet and inches, then takes the run of digits: 5'-3.5" gives 5
        // × 0.3048 + 3.5 × 0.0254 = 1.6129 m.
        int start = footMark + 1;
        while (start < text.size() && !inRunOfNumber(text.at(start)))
            ++start;
        int end = start;
        while (end < text.size() && inRunOfNumber(text.at(end)))
            ++end;
        if (start == end)
            return feet * kMetresPerFoot;
        const double inches = text.mid(start, end - start).toDouble(&ok);
        if (!ok)
            return 0;
        return finiteOrZero(feet * kMetresPerFoot + inches * kMetresPerInch);
    }
    const int inchMark = text.indexOf(QLatin1Char('"'));
    if (inchMark >= 0)
        return text.left(inchMark).toInt() * kMetresPerInch;
    // A bare number of feet.
    return text.toInt() * kMetresPerFoot;
}

void GraphicsSizeItem::LengthItem::TextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                                   QWidget *widget)
{
    setSmoothHints(painter);
    QGraphicsTextItem::paint(painter, option, widget);
}

void GraphicsSizeItem::LengthItem::TextItem::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Leaving the text commits it.
        clearFocus();
        return;
    case Qt::Key_Escape:
        // Must be set before clearFocus, which runs focusOutEvent, where the flag is read.
        m_cancel = true;
        clearFocus();
        return;
    default:
        QGraphicsTextItem::keyPressEvent(event);
    }
}

void GraphicsSizeItem::LengthItem::TextItem::focusOutEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusOutEvent(event);
    if (!m_cancel) {
        const double typed = parseText();
        if (typed > 0 && typed != m_value) {
            // Stored before the line hears of it: when setTextValue refuses the length, adjustText
            // writes the old one back here, and a later store would undo that.
            m_value = typed;
            if (auto *label = static_cast<LengthItem *>(parentItem()))
                label->onValueChanged(typed);
        }
    }
    // Cleared on each exit, or one Escape would block later entries too.
    m_cancel = false;
    // A cancelled or unreadable entry shows the previous length again.
    showText();
    update();
}

// ---------------------------------------------------------------------------------------
// The line

GraphicsSizeItem::GraphicsSizeItem(double value)
    : m_value(value)
{
    m_first = new SideItem(this);
    m_second = new SideItem(this);
    m_length = new LengthItem(this, Below, Metric);
    setZValue(61);
    setFlags(ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable | ItemIsSelectable);
    m_pen = QPen(Qt::red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    m_pen.setCosmetic(true);
    m_brush = QBrush(Qt::red, Qt::SolidPattern);
    setCursor(Qt::SizeAllCursor);
}

int GraphicsSizeItem::type() const
{
    return SizeItemType;
}

void GraphicsSizeItem::setValue(double value)
{
    // Emits nothing, so a scale set from outside is not echoed as if the user had typed it.
    m_value = value;
    adjustText();
}

void GraphicsSizeItem::adjustText()
{
    const double angle = lineAngle(m_p1, m_p2);
    // Qt's line angle runs counter-clockwise but setRotation clockwise, hence the minus. A line at
    // 150 gets -180 - 150 = -330, the same as 30, so the text lies along it without standing on
    // its head.
    m_length->setRotation(pointsDownward(angle) ? -180 - angle : -angle);
    // 200 units at a scale of 0.5 give 200 / 10 × 0.5 = 10 m; a scale of zero or less shows no
    // length.
    const double metres = m_value > 0 ? QLineF(m_p1, m_p2).length() / 10 * m_value : 0;
    m_length->setValue(metres);
    m_length->setPos((m_p1 + m_p2) / 2);
}

void GraphicsSizeItem::setTextValue(double metres)
{
    const double length = QLineF(m_p1, m_p2).length();
    // The inverse of adjustText: 12 m typed on a line of 200 units gives 12 × 10 / 200 = 0.6.
    const double value = metres * 10 / length;
    // Ends on one point measure nothing; a scale that is no number would become the plan's.
    if (m_p1 == m_p2 || !(std::isfinite(value) && value > 0)) {
        adjustText();
        return;
    }
    m_value = value;
    emit ScaleValueChanged(value);
}

QLineF GraphicsSizeItem::getPosition() const
{
    return QLineF(mapToScene(m_p1), mapToScene(m_p2));
}

void GraphicsSizeItem::setPosition(const QLineF &line)
{
    setPosition(line.p1(), line.p2());
    setTransformOriginPoint(line.p1());
}

void GraphicsSizeItem::setPosition(const QPointF &first, const QPointF &second)
{
    // The points are in the item's own coordinates. Each setPos that moves a handle already runs
    // adjust through itemChange, so PositionChanged can be emitted up to three times, at first
    // with the second end still at its old place.
    m_first->setPos(first);
    m_second->setPos(second);
    adjust();
}

void GraphicsSizeItem::setPosition(double x1, double y1, double x2, double y2)
{
    setPosition(QPointF(x1, y1), QPointF(x2, y2));
}

void GraphicsSizeItem::readEnds()
{
    if (m_first)
        m_p1 = mapFromItem(m_first, QPointF(0, 0));
    if (m_second)
        m_p2 = mapFromItem(m_second, QPointF(0, 0));
}

void GraphicsSizeItem::adjust()
{
    // Handles move while the line is still being built.
    if (!m_first || !m_second || !m_length)
        return;
    // Has to come before readEnds, as boundingRect is computed from the ends that it changes.
    prepareGeometryChange();
    readEnds();
    adjustText();
    emit PositionChanged();
}

QPainterPath GraphicsSizeItem::shape() const
{
    QPainterPath path(m_p1);
    path.lineTo(m_p2);
    QPainterPathStroker stroker;
    stroker.setWidth(kShapeWidth);
    return stroker.createStroke(path);
}

QRectF GraphicsSizeItem::boundingRect() const
{
    // The arrowheads are sized in screen pixels and reach past the stroke of the shape.
    const double reach = kArrowReach * m_pixel;
    return shape().boundingRect().normalized().adjusted(-reach, -reach, reach, reach);
}

QVariant GraphicsSizeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Moving the whole line leaves m_p1 and m_p2 as they are; only getPosition, which maps them to
    // the scene, gives new values.
    if (change == ItemPositionHasChanged)
        emit PositionChanged();
    return QGraphicsObject::itemChange(change, value);
}

void GraphicsSizeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QTransform &device = painter->worldTransform();
    // The length of the transformed x unit vector, which is the zoom even when the view or the
    // line is rotated.
    const double zoom = std::hypot(device.m11(), device.m12());
    if (!(zoom > 0) || !std::isfinite(zoom))
        return;
    // Turns screen pixels into item units: for an unscaled item at zoom 4, k is 0.25, so 8 * k is
    // 2 units, or 8 pixels.
    const double k = scale() / zoom;
    if (k != m_pixel) {
        // boundingRect uses m_pixel, so the scene has to be told before it changes.
        prepareGeometryChange();
        m_pixel = k;
    }
    // The handles keep their size on screen. Set only when it changes: setScale announces a
    // change of geometry even to the same scale, and a repaint would follow every repaint.
    for (SideItem *handle : {m_first, m_second}) {
        if (handle->scale() != k)
            handle->setScale(k);
    }

    setSmoothHints(painter);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);

    const double length = QLineF(m_p1, m_p2).length();
    painter->translate(m_p1);
    painter->rotate(-lineAngle(m_p1, m_p2));
    const bool arrows = length > kArrowLineLength * k;
    if (arrows)
        painter->drawLine(QLineF(5 * k, 0, length - 8 * k, 0));
    else
        painter->drawLine(QLineF(4 * k, 0, length - 4 * k, 0));
    if (!arrows)
        return;

    QPen thin = m_pen;
    thin.setWidth(1);
    painter->setPen(thin);
    // A filled head with its tip at x, pointing along -direction.
    const double e = kArrowLength * k;
    // For k = 1 the first head has its tip at 4, corners at (14, ±5) and a notch at 12.
    const auto head = [e](double x, double direction) {
        QPainterPath path;
        path.moveTo(x, 0);
        path.lineTo(x + direction * e, -e / 2);
        path.lineTo(x + direction * 0.8 * e, 0);
        path.lineTo(x + direction * e, e / 2);
        path.closeSubpath();
        return path;
    };
    painter->drawPath(head(4 * k, 1));
    painter->drawPath(head(length - 4 * k, -1));
}
