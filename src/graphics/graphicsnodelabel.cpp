#include "graphics/graphicsnodelabel.h"

#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/markerimage.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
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

#include <cmath>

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

// The labels holding a picture, the most recently painted first, and the bytes they hold.
struct Pictures
{
    GraphicsNodeLabel *newest = nullptr;
    GraphicsNodeLabel *oldest = nullptr;
    qint64 bytes = 0;
    qint64 budget = GraphicsNodeLabel::kPicturesBudget;
    // Within a view's repaint: the pictures it may make still.
    bool repainting = false;
    int toMake = 0;
};

Pictures &pictures()
{
    static Pictures all;
    return all;
}

// Milliseconds of a clock that runs for the whole process.
qint64 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// Pictures looked at from the least recently painted one for room to give a new one.
constexpr int kEvictLookahead = 64;

} // namespace

GraphicsNodeLabel::GraphicsNodeLabel(QGraphicsObject *parent)
    : QGraphicsTextItem(parent)
    , m_color(QPalette().color(QPalette::Text))
{
    const auto *track = dynamic_cast<const GraphicsTrackItem *>(parent);
    m_placedLow = !(track && track->isStationary());
    setAcceptHoverEvents(false);
}

GraphicsNodeLabel::~GraphicsNodeLabel()
{
    dropPicture();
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
    m_bold = bold;
    QFont labelFont;
    if (bold)
        labelFont.setWeight(QFont::Bold);
    showText(text, labelFont);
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
    const bool moving = GraphicsScene::isMovingItem(this);
    if (moving)
        GraphicsScene::movingItemWillChange(this);
    else
        GraphicsScene::stillItemChanged(this);
    prepareGeometryChange();
    m_text = text;
    m_font = font;
    layOut();
    fillDocument();
    update();
    if (!moving)
        GraphicsScene::stillItemChanged(this);
}

void GraphicsNodeLabel::setDefaultTextColor(const QColor &color)
{
    m_color = color;
    dropPicture();
    m_drawnScale = 0;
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
        self->layOut();
        self->update();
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
    dropPicture();
    m_drawnScale = 0;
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
    if (!MarkerImage::isImageable(painter)) {
        paintLabel(painter, option);
        return;
    }
    if (!paintPicture(painter))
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

bool GraphicsNodeLabel::paintPicture(QPainter *painter)
{
    const QTransform device = painter->deviceTransform();
    const double scale = device.m11();
    const int hints = int(painter->renderHints());
    const QRectF bounds = boundingRect();
    const qint64 now = nowMs();
    m_hot = m_paintedMs >= 0 && now - m_paintedMs < kHotMs;
    m_paintedMs = now;
    Pictures &all = pictures();
    if (m_picture.isNull() || m_pictureScale != scale || m_pictureHints != hints || m_picturePen != m_pen
        || m_pictureBrush != m_brush) {
        dropPicture();
        // Drawn directly the first time at this scale, and while the repaint has made its
        // share of pictures.
        if (m_drawnScale != scale || m_drawnHints != hints || (all.repainting && all.toMake <= 0)) {
            m_drawnScale = scale;
            m_drawnHints = hints;
            return false;
        }
        // The box's size as drawBox rounds it, with its margin.
        const QSize size(int(std::round(bounds.width() * scale)) + 2 * MarkerImage::kBoxMargin,
                         int(std::round(bounds.height() * scale)) + 2 * MarkerImage::kBoxMargin);
        const qint64 bytes = qint64(size.width()) * size.height() * 4;
        if (size.isEmpty() || bytes > all.budget)
            return false;
        // Room is taken from pictures not painted for a while (off the screen), and, for a label
        // painted again and again, from those painted once in a while (by repaints of the whole
        // plan): never from the labels a repaint of the whole plan has just drawn for another of
        // them, which would make every picture anew at every such repaint.
        GraphicsNodeLabel *candidate = all.oldest;
        for (int looked = 0; candidate && all.bytes + bytes > all.budget && looked < kEvictLookahead; ++looked) {
            GraphicsNodeLabel *newer = candidate->m_newerPicture;
            if (now - candidate->m_paintedMs >= kKeepPictureMs || (m_hot && !candidate->m_hot))
                candidate->dropPicture();
            else if (!m_hot)
                break;
            candidate = newer;
        }
        if (all.bytes + bytes > all.budget)
            return false;
        --all.toMake;
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter onto(&picture);
        onto.setRenderHints(painter->renderHints());
        onto.translate(MarkerImage::kBoxMargin, MarkerImage::kBoxMargin);
        onto.scale(scale, scale);
        paintGlyphs(&onto);
        onto.end();
        m_picture = picture;
        m_pictureScale = scale;
        m_pictureHints = hints;
        m_picturePen = m_pen;
        m_pictureBrush = m_brush;
        all.bytes += m_picture.sizeInBytes();
    } else if (all.newest != this) {
        // Unlinked here, linked again as the newest below.
        m_newerPicture->m_olderPicture = m_olderPicture;
        (m_olderPicture ? m_olderPicture->m_newerPicture : all.oldest) = m_newerPicture;
    }
    if (all.newest != this) {
        m_olderPicture = all.newest;
        m_newerPicture = nullptr;
        (all.newest ? all.newest->m_newerPicture : all.oldest) = this;
        all.newest = this;
    }
    MarkerImage::blit(painter, m_picture,
                      device.map(bounds.topLeft()) - QPointF(MarkerImage::kBoxMargin, MarkerImage::kBoxMargin));
    return true;
}

void GraphicsNodeLabel::dropPicture()
{
    if (m_picture.isNull())
        return;
    Pictures &all = pictures();
    all.bytes -= m_picture.sizeInBytes();
    (m_newerPicture ? m_newerPicture->m_olderPicture : all.newest) = m_olderPicture;
    (m_olderPicture ? m_olderPicture->m_newerPicture : all.oldest) = m_newerPicture;
    m_newerPicture = nullptr;
    m_olderPicture = nullptr;
    m_picture = QImage();
}

qint64 GraphicsNodeLabel::picturesBytes()
{
    return pictures().bytes;
}

qint64 GraphicsNodeLabel::picturesBudget()
{
    return pictures().budget;
}

void GraphicsNodeLabel::setPicturesBudget(qint64 bytes)
{
    pictures().budget = qMax<qint64>(0, bytes);
}

void GraphicsNodeLabel::startRepaint(int toMake)
{
    pictures().repainting = true;
    pictures().toMake = toMake;
}

void GraphicsNodeLabel::finishRepaint()
{
    pictures().repainting = false;
}

int GraphicsNodeLabel::picturesLeftToMake()
{
    const Pictures &all = pictures();
    return all.repainting ? qMax(0, all.toMake) : -1;
}
