#pragma once

#include "document/iproperties.h"

#include <QAbstractItemModel>
#include <QJsonDocument>
#include <QVariant>

class PropertyNode;

// The two-column tree ("Property", "Value") of one item's properties. The rows come from
// the item's property-editor document, the values from its property bag; an accepted edit
// is written straight into the bag and announced with DataChanged, for the panel to tell
// the document. A toggled check box stays in the bag and is not announced.
//
// Metres are shown for rows with the "MeterEditor" while the bag holds millimetres.
class PropertiesViewModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit PropertiesViewModel(QObject *parent = nullptr);
    ~PropertiesViewModel() override;

    // Shows the item (not owned; null for none). Showing the item again re-reads its values
    // in place, so that the rows, the current cell and an open editor stay valid: the panel
    // does so from inside DataChanged, while the view still holds the edited index.
    void setValue(IProperties *item);
    IProperties *getValue() const { return m_item; }
    // A copy of the row's descriptor; empty for an index without a row.
    IProperties getIndexProperties(const QModelIndex &index) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void DataChanged(QString name, QVariant oldValue, QVariant newValue);

private:
    PropertyNode *nodeOf(const QModelIndex &index) const;
    QVariant itemValue(const PropertyNode *node) const;
    void announceValues(const QModelIndex &parent);

    IProperties *m_item = nullptr;
    PropertyNode *m_root = nullptr;
    QJsonDocument m_document;
};
