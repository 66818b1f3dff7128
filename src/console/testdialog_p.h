#pragma once

// Helpers shared by the test files of the testing dialog.

#include "network/apierror.h"
#include "network/apiproject.h"

#include <QHash>
#include <QList>
#include <QString>

namespace testdialog {

// A test that cannot run because an object of an earlier test is missing.
inline QList<ApiError> missingObject()
{
    return {ApiError()};
}

// Fails with the record when its level reaches the test's threshold.
inline QList<ApiError> failedAtLevel(const ApiError &error, ApiError::eLevel level)
{
    return error.getLevel() >= level ? QList<ApiError>{error} : QList<ApiError>{};
}

// The path an update of the item is sent to.
inline QString updatePath(const IProperties *item)
{
    return ApiProject::safeItemPath(item, item->getUpdatePath());
}

// The path a delete of the item is sent to.
inline QString deletePath(const IProperties *item)
{
    return ApiProject::safeItemPath(item, item->getDeletePath());
}

// The REST path of the item class's collection.
template <class T>
QString collectionPath()
{
    const T item;
    return item.getCollectionPath();
}

// Puts the new object into its slot, releasing what the slot held, and inserts it on the server.
// A failed insert destroys the object again and leaves the slot empty.
template <class T, class Insert>
QList<ApiError> insertKept(T *&slot, T *item, Insert insert)
{
    delete slot;
    slot = item;
    const ApiError error = insert(item);
    if (error.getLevel() < ApiError::Error)
        return {};
    delete slot;
    slot = nullptr;
    return {error};
}

// Puts a table read from the server into its slot, releasing what the slot held.
template <class T>
void replaceTable(QHash<QString, T *> &slot, const QHash<QString, T *> &table)
{
    qDeleteAll(slot);
    slot = table;
}

} // namespace testdialog
