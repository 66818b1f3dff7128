/*
 * Hands the parent to QObject, which then deletes the model with it.
 */
#include "document/imodel.h"

IModel::IModel(QObject *parent)
    : QObject(parent)
{
}

IModel::~IModel() = default;
