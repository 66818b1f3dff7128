#pragma once

#include <QAbstractItemDelegate>

class QListWidget;

// Paints a row of the home screen's recent list as a card: server, file, company, customer,
// project and location of the history item under Qt::UserRole. File cards are near-white
// with blue text, server cards white with black text, the current row's card light grey.
class Delegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit Delegate(QListWidget *list);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static const QColor FileCardColor;
    static const QColor FileTextColor;

private:
    QListWidget *m_list = nullptr;
};
