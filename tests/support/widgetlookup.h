#pragma once

#include <QObject>
#include <QString>


// The descendant of parent with that object name and type; the test stops at once when there
// is none, since every later line would only repeat the failure.
template <class T>
T *child(const QObject *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}
