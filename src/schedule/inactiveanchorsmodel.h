#pragma once

#include "document/anchortablemodel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class Anchor;
class Document;

// The anchors that have not reported the live TDOA schedule: every anchor of the document
// that is not flagged deleted, has an associated radio node and whose node holds no value
// of the schedule parameter ("tdoa_schd" in a version-1 project, "tdoa_schedule"
// otherwise). The parameter name is fixed by the document current when the model is made.
//
// Rows keep Anchor pointers that the nodes model owns; the owner relays the nodes model's
// anchor notifications (appendItem, updateItem, removeItem, refresh).
class InactiveAnchorsModel : public AnchorTableModel
{
    Q_OBJECT
public:
    enum Column {
        ColumnName = 0,
        ColumnMac,
        ColumnType,
        ColumnArea,
        ColumnRouter,
        ColumnLastHeard,
        ColumnStatus,
        ColumnCount
    };
    // A node unheard for longer than this is reported unresponsive.
    static constexpr unsigned InactivityTimeoutSec = 120;

    explicit InactiveAnchorsModel(QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Lists anew every anchor of the document that passes the test, in the nodes model's order.
    void refresh();
    void appendItem(Anchor *anchor);
    // Lists the anchor when it passes the test and is not listed yet; unlists it otherwise.
    void updateItem(Anchor *anchor);
    void removeItem(Anchor *anchor);
    QModelIndex findData(Anchor *anchor) const;
    bool isAnchorVisible(const Anchor *anchor) const;

    QString getScheduleParameterName() const { return m_parameterName; }
    Document *getDocument() const { return m_document; }

protected:
    QVariant ownHeader(int section) const override;
    Document *areaDocument() const override;

private:
    QVariant dataDisplayRole(int column, const Anchor *anchor) const;
    QVariant getDisplayLastHeard(const Anchor *anchor) const;
    QVariant getDisplayStatus(const Anchor *anchor) const;

    QList<Anchor *> m_anchors;
    QString m_parameterName;
    QPointer<Document> m_document;
};
