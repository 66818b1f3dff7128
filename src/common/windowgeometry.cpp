#include "common/windowgeometry.h"

#include <QSettings>
#include <QWidget>

namespace {
const QString kGeometry = QStringLiteral("geometry");
}

void WindowGeometry::restore(QWidget *window)
{
    QSettings settings;
    settings.beginGroup(window->objectName());
    window->restoreGeometry(settings.value(kGeometry).toByteArray());
    settings.endGroup();
}

void WindowGeometry::save(const QWidget *window)
{
    QSettings settings;
    settings.beginGroup(window->objectName());
    settings.setValue(kGeometry, window->saveGeometry());
    settings.endGroup();
}
