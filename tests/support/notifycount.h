#pragma once

#include "document/enotify.h"

#include <QSignalSpy>

// How many of the notifications a spy on a model's Notify...Event signal caught carry the
// code (the signal's first argument).
inline int countNotifications(const QSignalSpy &spy, eNotify code)
{
    int count = 0;
    for (const QList<QVariant> &arguments : spy) {
        if (arguments.at(0).value<eNotify>() == code)
            ++count;
    }
    return count;
}
