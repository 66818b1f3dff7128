/*
 * Makes the types known to Qt by name, so queued connections can copy them as arguments.
 */
#include "document/metatypes.h"

#include "document/datanode.h"
#include "document/enotify.h"
#include "document/iproperties.h"

#include <QMetaType>

void registerDocumentMetaTypes()
{
    qRegisterMetaType<eNotify>("eNotify");
    qRegisterMetaType<IProperties>("IProperties");
    qRegisterMetaType<DataNode>("DataNode");
}
