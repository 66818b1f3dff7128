#include "support/dialogdriver.h"

#include <QTimer>
#include <QWidget>

void whenShown(QWidget *window, std::function<void()> action)
{
    auto *timer = new QTimer(window);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, action] {
        // Until the window is active no widget of it has the keyboard focus a person's
        // typing would go to; on a busy machine activation lags behind showing.
        if (!window->isVisible() || !window->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}
