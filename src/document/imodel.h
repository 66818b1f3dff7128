#pragma once

#include "document/enotify.h"
#include "document/uniquename.h"

#include <QObject>
#include <QString>

// Base of the document's models. A model owns its items, announces every change on its
// notify signal(s) with an eNotify code, and for the edits Insert, Remove and Update also
// raises its file-changes flag and emits EntityChanged with the item's type name.
class IModel : public QObject
{
    Q_OBJECT
public:
    explicit IModel(QObject *parent = nullptr);
    ~IModel() override;

signals:
    void EntityChanged(QString typeName);
};
