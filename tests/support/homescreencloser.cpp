/*
 * Polls the active modal widget every 10 ms, which goes on working inside a dialog's own nested
 * event loop.
 */
#include "support/homescreencloser.h"

#include "project/homedialog.h"

#include <QApplication>

HomeScreenCloser::HomeScreenCloser()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (auto *home = qobject_cast<HomeDialog *>(QApplication::activeModalWidget())) {
            ++m_shown;
            home->reject();
        }
    });
    m_timer.start(10);
}
