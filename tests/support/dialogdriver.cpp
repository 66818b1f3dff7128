#include "support/dialogdriver.h"

#include <QTimer>
#include <QWidget>

void whenShown(QWidget *window, std::function<void()> action)
{
    auto *timer = new QTimer(window);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, action] {
        if (!window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}
