#pragma once

#include <QGraphicsRectItem>
#include <QString>

// The prompt shown at the cursor while a cable is drawn: a text on a yellow box, of constant
// size on screen, standing up and to the right of its parent's origin.
class GraphicsITDiagramLabelItem : public QGraphicsRectItem
{
public:
    explicit GraphicsITDiagramLabelItem(QGraphicsItem *parent);

    QString text() const { return m_text; }
    // Stores the text and fits the box to it.
    void setText(const QString &text);
    void updateRect();

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_text;
};
