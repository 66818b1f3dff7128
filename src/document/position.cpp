/*
 * Copies a plain property hash as it is, without checking its keys.
 */
#include "document/position.h"

Position::Position(const QHash<QString, QVariant> &values)
    : QHash<QString, QVariant>(values)
{
}
