#pragma once

#include <QObject>

// Closes the node picker it watches on Return or Enter (the table would otherwise take the
// key to move its current row).
class NodeEnumeratorEventHandler : public QObject
{
    Q_OBJECT
public:
    explicit NodeEnumeratorEventHandler(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
};
