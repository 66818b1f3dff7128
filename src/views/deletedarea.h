#pragma once

#include <QCoreApplication>
#include <QString>

class IProperties;
class QWidget;

// Nothing new goes into a deleted area (or an area of a deleted site): at the next commit it
// leaves the server with all it holds. The commands that put anchors, zones, coverage shapes
// or diagram items into an area ask here first.
class DeletedArea
{
    Q_DECLARE_TR_FUNCTIONS(DeletedArea)
public:
    // True, after a warning under the command's title that says why, when the place is such
    // an area; false, silently, for any other place or none.
    static bool refuses(QWidget *parent, const QString &title, const IProperties *place);
};
