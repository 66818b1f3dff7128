#pragma once

#include "graphics/graphicsnodebaseitem.h"
#include "graphics/itemtype.h"

class IProperties;

// The marker of an anchor's estimated position in the WIN self-localisation view (kind
// PotentialNodeItemType), known by the uid of the anchor's tree item. Never selectable.
class GraphicsPotentialNode : public GraphicsNodeBaseItem
{
    Q_OBJECT
public:
    explicit GraphicsPotentialNode(IProperties *source);

    enum { Type = PotentialNodeItemType };
    int type() const override { return Type; }

    QString getUID() const override { return m_uid; }
    QString getName() const override { return m_name; }
    QString getMac() const override { return m_mac; }
    QList<double> getRealPos() const override { return {}; }

protected:
    void paintShape(QPainter *painter) override;

private:
    QString m_uid;
    QString m_name;
    QString m_mac;
};
