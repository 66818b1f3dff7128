#pragma once

#include "graphics/graphicsconnectoritem.h"

// One radio neighbour link between two anchor markers (kind CommunicateItemType): a line
// bowed 10 degrees off the straight way, coloured by the mean link quality (LQI) of the two
// directions and dashed while only one direction has reported. Not selectable; it rises while
// hovered. The neighbour-links handler creates it with the reporting anchor first, writes
// the first direction's report into lqi1/ts1 and the reverse one's into lqi2/ts2, and asks
// for a repaint.
class GraphicsCommunicateItem : public GraphicsConnectorItem
{
    Q_OBJECT
public:
    GraphicsCommunicateItem(GraphicsAnchorItem *node1, GraphicsAnchorItem *node2);

    enum { Type = CommunicateItemType };
    int type() const override { return Type; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Rows of MACs, LQIs, mean and age of both directions, "-" for what is missing.
    QString getToolTip() const override;

    // The curve from the first anchor's centre to the second's; empty while an end is missing.
    QPainterPath getPath() const;
    // Red below a mean LQI of 20, (255, 200, 15) below 80, dark green from 80 on.
    QColor getColor() const;
    // Solid once both directions have reported, dashed before.
    Qt::PenStyle getStyle() const;
    // The mean LQI as shown: the one reported direction, or the average of both; "-" for none.
    QString getMean() const;
    // "-" for 0, else the number.
    QString lqi2string(double value) const;
    // Age of a report time (seconds since the epoch, UTC) as "%1s", "%1m", "%1h" or "%1d";
    // "-" for 0, "0s" for a time ahead of the clock.
    QString ts2string(unsigned long long ts) const;
    QString tooltipRow(const QString &label, const QString &value) const;
    QString tooltipRow(const QString &label, const QString &first, const QString &second) const;

    // LQI of each direction; 0 while that direction has not reported.
    int lqi1 = 0;
    int lqi2 = 0;
    // Time of each direction's report in seconds since the epoch (UTC); 0 for none.
    unsigned long long ts1 = 0;
    unsigned long long ts2 = 0;
};
