#pragma once

#include <QModelIndex>
#include <QString>

class QAbstractItemModel;

// The cell of the properties tree's row reached by following first-column texts from the
// top ("Offset/X"): by default its value cell. Invalid when a text is not found.
QModelIndex propertyCell(const QAbstractItemModel &model, const QString &path, int column = 1);
