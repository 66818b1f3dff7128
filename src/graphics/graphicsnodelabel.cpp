#include "graphics/graphicsnodelabel.h"

#include "graphics/graphicstrackitem.h"
#include "graphics/markerimage.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTransform>

QPen GraphicsNodeLabel::m_pen(QBrush(Qt::darkGray), 1.0, Qt::SolidLine);
QBrush GraphicsNodeLabel::m_brush(QColor(255, 255, 255, 200), Qt::SolidPattern);

GraphicsNodeLabel::GraphicsNodeLabel(QGraphicsObject *parent)
    : QGraphicsTextItem(parent)
{
    const auto *track = dynamic_cast<const GraphicsTrackItem *>(parent);
    m_placedLow = !(track && track->isStationary());
    setAcceptHoverEvents(false);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_textChanged = true; });
}

void GraphicsNodeLabel::setText(const QString &text, bool bold)
{
    if (toPlainText() == text && m_bold == bold)
        return;
    m_bold = bold;
    QFont labelFont;
    if (bold)
        labelFont.setWeight(QFont::Bold);
    // The font before the text, and only when it changes: each lays the document out anew,
    // and a plan of thousands of markers makes thousands of labels at once.
    if (font() != labelFont)
        setFont(labelFont);
    setPlainText(text);
    const double y = !m_placedLow ? 10.0 : (bold ? 22.0 : 20.0);
    setTransform(QTransform::fromTranslate(-0.5 * boundingRect().width(), y));
    update();
}

QPainterPath GraphicsNodeLabel::shape() const
{
    QPainterPath path;
    path.addRoundedRect(boundingRect(), 3, 3);
    return path;
}

const QVector<GraphicsNodeLabel::Line> &GraphicsNodeLabel::lines()
{
    const QFont current = font();
    if (!m_textChanged && current == m_linesFont)
        return m_lines;
    m_lines.clear();
    QTextDocument *text = document();
    QAbstractTextDocumentLayout *layout = text->documentLayout();
    // Where the document's own layout puts every line, so that the glyphs land where the
    // document would draw them.
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const QPointF blockAt = layout->blockBoundingRect(block).topLeft();
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            QStaticText run(block.text().mid(line.textStart(), line.textLength()));
            run.setTextFormat(Qt::PlainText);
            run.prepare(QTransform(), current);
            m_lines.append({blockAt + line.position(), run});
        }
    }
    m_linesFont = current;
    m_textChanged = false;
    return m_lines;
}

void GraphicsNodeLabel::paintLabel(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawRoundedRect(boundingRect(), 3, 3);
    painter->translate(1, 0);
    QGraphicsTextItem::paint(painter, option, widget);
}

void GraphicsNodeLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = boundingRect();
    // Vector devices (printing, export) and rotated or sheared painters get the shapes themselves.
    if (!MarkerImage::drawBox(painter, bounds, 3, m_pen, m_brush)) {
        paintLabel(painter, option, widget);
        return;
    }
    // Only what the text changes is put back: a full save of the painter's state costs more
    // than the text on a plan of thousands of labels.
    const QTransform world = painter->worldTransform();
    const QFont previousFont = painter->font();
    const QPen previousPen = painter->pen();
    painter->setWorldTransform(MarkerImage::snappedTransform(painter, bounds.topLeft()));
    painter->translate(1, 0);
    painter->setFont(font());
    painter->setPen(defaultTextColor());
    for (const Line &line : lines())
        painter->drawStaticText(line.at, line.text);
    painter->setPen(previousPen);
    painter->setFont(previousFont);
    painter->setWorldTransform(world);
}
