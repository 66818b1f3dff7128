#include "graphics/graphicsnodelabel.h"

#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/markerimage.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTransform>


QPen GraphicsNodeLabel::m_pen(QBrush(Qt::darkGray), 1.0, Qt::SolidLine);
QBrush GraphicsNodeLabel::m_brush(QColor(255, 255, 255, 200), Qt::SolidPattern);

namespace {

// The text laid out in the font as a text item's document lays it out, in one document kept
// for every label (a child of the application).
QTextDocument *laidOut(const QString &text, const QFont &font)
{
    static QPointer<QTextDocument> shared;
    if (!shared) {
        shared = new QTextDocument(QCoreApplication::instance());
        shared->setUndoRedoEnabled(false);
    }
    // A new font lays the text there out again: set only when it changes (bold labels are few).
    if (shared->defaultFont() != font)
        shared->setDefaultFont(font);
    shared->setPlainText(text);
    return shared;
}

// A text document's margin round its text.
constexpr qreal kDocumentMargin = 4;
// A line's width where nothing wraps.
constexpr qreal kUnbounded = 1e6;

// Whether a text document breaks the text into lines at its line feeds only: no carriage
// returns, paragraph or line separators or other control characters, which it lays out in
// ways of its own.
bool breaksOnlyAtLineFeeds(const QString &text)
{
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if ((code < 0x20 && code != '\n' && code != '\t') || code == QChar::ParagraphSeparator
            || code == QChar::LineSeparator || code == 0xfdd0 || code == 0xfdd1 || code == QChar::ObjectReplacementCharacter)
            return false;
    }
    return true;
}

// The count the labels' making and changes are ordered by.
quint64 nextChange()
{
    static quint64 count = 0;
    return ++count;
}

} // namespace

GraphicsNodeLabel::GraphicsNodeLabel(QGraphicsObject *parent)
    : QGraphicsTextItem(parent)
    , m_color(QPalette().color(QPalette::Text))
{
    const auto *track = dynamic_cast<const GraphicsTrackItem *>(parent);
    m_placedLow = !(track && track->isStationary());
    setAcceptHoverEvents(false);
    m_madeAt = nextChange();
    GraphicsScene::labelsChanged(this);
}

GraphicsNodeLabel::~GraphicsNodeLabel()
{
    GraphicsScene::labelsChanged(this);
}

void GraphicsNodeLabel::setThinned(bool thinned)
{
    if (thinned == m_thinned)
        return;
    m_thinned = thinned;
    setVisible(!thinned);
}

void GraphicsNodeLabel::markerMoved()
{
    m_changedAt = nextChange();
}

QString GraphicsNodeLabel::toPlainText() const
{
    // As a text document gives its text back: every paragraph or line break a line feed, a
    // non-breaking space a space.
    QString text = m_text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : text) {
        switch (c.unicode()) {
        case '\r':
        case 0xfdd0: // a frame's start in a text document
        case 0xfdd1: // and its end
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

void GraphicsNodeLabel::setText(const QString &text, bool bold)
{
    if (m_text == text && m_bold == bold)
        return;
    const bool textChanged = m_text != text;
    m_bold = bold;
    QFont labelFont;
    if (bold)
        labelFont.setWeight(QFont::Bold);
    // Bold only marks the marker's selection: the label's turn among crowded labels follows
    // the selection itself, not its having been made bold or plain again.
    const quint64 changedAt = m_changedAt;
    showText(text, labelFont);
    if (!textChanged)
        m_changedAt = changedAt;
    const double y = !m_placedLow ? 10.0 : (bold ? 22.0 : 20.0);
    setTransform(QTransform::fromTranslate(-0.5 * m_bounds.width(), y));
}

void GraphicsNodeLabel::setPlainText(const QString &text)
{
    showText(text, m_font);
}

void GraphicsNodeLabel::setFont(const QFont &font)
{
    showText(m_text, font);
}

void GraphicsNodeLabel::showText(const QString &text, const QFont &font)
{
    prepareGeometryChange();
    m_text = text;
    m_font = font;
    m_changedAt = nextChange();
    layOut();
    fillDocument();
    update();
    GraphicsScene::labelsChanged(this);
}

void GraphicsNodeLabel::setDefaultTextColor(const QColor &color)
{
    m_color = color;
    fillDocument();
    update();
}

QTextDocument *GraphicsNodeLabel::document() const
{
    QTextDocument *own = QGraphicsTextItem::document();
    if (m_documentFilled)
        return own;
    m_documentFilled = true;
    fillDocument();
    auto *self = const_cast<GraphicsNodeLabel *>(this);
    connect(own, &QTextDocument::contentsChanged, self, [self, own] {
        if (self->m_filling || own->toPlainText() == self->m_text)
            return;
        self->prepareGeometryChange();
        self->m_text = own->toPlainText();
        self->m_changedAt = nextChange();
        self->layOut();
        self->update();
        GraphicsScene::labelsChanged(self);
    });
    return own;
}

void GraphicsNodeLabel::setTextInteractionFlags(Qt::TextInteractionFlags flags)
{
    document();
    QGraphicsTextItem::setTextInteractionFlags(flags);
}

void GraphicsNodeLabel::setHtml(const QString &html)
{
    document();
    QGraphicsTextItem::setHtml(html);
}

QString GraphicsNodeLabel::toHtml() const
{
    document();
    return QGraphicsTextItem::toHtml();
}

QGraphicsItem *GraphicsNodeLabel::actedOn(QGraphicsItem *item)
{
    if (auto *label = dynamic_cast<GraphicsNodeLabel *>(item)) {
        if (QGraphicsItem *marker = label->standsFor())
            return marker;
    }
    return item;
}

QList<QGraphicsItem *> GraphicsNodeLabel::actedOn(const QList<QGraphicsItem *> &items)
{
    QList<QGraphicsItem *> acted;
    acted.reserve(items.size());
    for (QGraphicsItem *item : items) {
        QGraphicsItem *target = actedOn(item);
        if (!acted.contains(target))
            acted.append(target);
    }
    return acted;
}

QGraphicsItem *GraphicsNodeLabel::standsFor() const
{
    // A label made editable takes the mouse for its text.
    if (textInteractionFlags() != Qt::NoTextInteraction)
        return nullptr;
    return dynamic_cast<GraphicsNodeBaseItem *>(parentItem());
}

bool GraphicsNodeLabel::passToMarker(QGraphicsItem *marker, QGraphicsSceneMouseEvent *event)
{
    // The marker reads the points of the event in its own coordinates; the scene reads them in
    // the label's again once the event is back.
    constexpr Qt::MouseButton kButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    const QPointF pos = event->pos();
    const QPointF lastPos = event->lastPos();
    QPointF downPos[3];
    for (int i = 0; i < 3; ++i)
        downPos[i] = event->buttonDownPos(kButtons[i]);
    event->setPos(mapToItem(marker, pos));
    event->setLastPos(mapToItem(marker, lastPos));
    for (int i = 0; i < 3; ++i)
        event->setButtonDownPos(kButtons[i], mapToItem(marker, downPos[i]));
    scene()->sendEvent(marker, event);
    event->setPos(pos);
    event->setLastPos(lastPos);
    for (int i = 0; i < 3; ++i)
        event->setButtonDownPos(kButtons[i], downPos[i]);
    return true;
}

bool GraphicsNodeLabel::sceneEvent(QEvent *event)
{
    // The label acts as its marker under the hand: a click selects the marker, a drag moves it.
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseMove:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
        if (QGraphicsItem *marker = scene() ? standsFor() : nullptr)
            return passToMarker(marker, static_cast<QGraphicsSceneMouseEvent *>(event));
        break;
    default:
        break;
    }
    // The window's activation and deactivation reach every item of the plan, and the text
    // item's handling of them reads no control: a document made there for each label would
    // hold the window each time it is activated after a large import.
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
        document();
    return QGraphicsTextItem::sceneEvent(event);
}

QVariant GraphicsNodeLabel::inputMethodQuery(Qt::InputMethodQuery query) const
{
    document();
    return QGraphicsTextItem::inputMethodQuery(query);
}

void GraphicsNodeLabel::fillDocument() const
{
    if (!m_documentFilled)
        return;
    auto *self = const_cast<GraphicsNodeLabel *>(this);
    m_filling = true;
    self->QGraphicsTextItem::setFont(m_font);
    self->QGraphicsTextItem::setDefaultTextColor(m_color);
    if (QGraphicsTextItem::toPlainText() != m_text)
        self->QGraphicsTextItem::setPlainText(m_text);
    m_filling = false;
}

void GraphicsNodeLabel::layOut()
{
    m_lines.clear();
    if (!breaksOnlyAtLineFeeds(m_text)) {
        const QTextDocument *text = laidOut(m_text, m_font);
        QAbstractTextDocumentLayout *layout = text->documentLayout();
        m_bounds = QRectF(QPointF(), layout->documentSize());
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            const QPointF blockAt = layout->blockBoundingRect(block).topLeft();
            const QTextLayout *lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                m_lines.append({blockAt, line.naturalTextRect().translated(blockAt), line.glyphRuns()});
            }
        }
        return;
    }
    // A text document makes a block of each line, lays it out unwrapped and stacks the blocks
    // at their lines' heights inside its margin, a line's height counting the font's leading
    // (the document includes it; a bare layout would not); laid out so here, the text is
    // shaped once.
    qreal y = kDocumentMargin;
    qreal width = 0;
    for (const QStringRef &part : m_text.splitRef(QLatin1Char('\n'))) {
        QTextLayout layout(part.toString(), m_font);
        layout.setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        const QPointF at(kDocumentMargin, y);
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(kUnbounded);
            line.setPosition(QPointF(0, y - at.y()));
            y += line.height();
            width = qMax(width, line.naturalTextWidth());
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            m_lines.append({at, line.naturalTextRect().translated(at), line.glyphRuns()});
        }
    }
    m_bounds = QRectF(0, 0, width + 2 * kDocumentMargin, y + kDocumentMargin);
}

QList<QRectF> GraphicsNodeLabel::lineRects() const
{
    QList<QRectF> rects;
    for (const Line &line : m_lines)
        rects.append(line.rect);
    return rects;
}

QRectF GraphicsNodeLabel::boundingRect() const
{
    return m_bounds;
}

QPainterPath GraphicsNodeLabel::shape() const
{
    QPainterPath path;
    path.addRoundedRect(boundingRect(), 3, 3);
    return path;
}

void GraphicsNodeLabel::paintLabel(QPainter *painter, const QStyleOptionGraphicsItem *option)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawRoundedRect(boundingRect(), 3, 3);
    painter->translate(1, 0);
    // What the text item paints: its document in its text colour, within the exposed part.
    QTextDocument *text = laidOut(m_text, m_font);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_color);
    painter->save();
    const QRectF exposed = option ? option->exposedRect : QRectF();
    if (exposed.isValid()) {
        painter->setClipRect(exposed, Qt::IntersectClip);
        context.clip = exposed;
    }
    text->documentLayout()->draw(painter, context);
    painter->restore();
}

void GraphicsNodeLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Vector devices (printing, export) and rotated or sheared painters get the shapes themselves.
    if (!MarkerImage::isImageable(painter))
        paintLabel(painter, option);
    else
        paintGlyphs(painter);
}

bool GraphicsNodeLabel::paintGlyphs(QPainter *painter)
{
    const QRectF bounds = boundingRect();
    if (!MarkerImage::drawBox(painter, bounds, 3, m_pen, m_brush))
        return false;
    // Only what the text changes is put back: a full save of the painter's state costs more
    // than the text on a plan of thousands of labels.
    const QTransform world = painter->worldTransform();
    const QPen previousPen = painter->pen();
    painter->setWorldTransform(MarkerImage::snappedTransform(painter, bounds.topLeft()));
    painter->translate(1, 0);
    painter->setPen(m_color);
    for (const Line &line : qAsConst(m_lines)) {
        for (const QGlyphRun &run : line.runs)
            painter->drawGlyphRun(line.at, run);
    }
    painter->setPen(previousPen);
    painter->setWorldTransform(world);
    return true;
}
