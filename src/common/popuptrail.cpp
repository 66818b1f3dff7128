#include "common/popuptrail.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <private/qwidget_p.h>

void PopupTrail::repaintUnderClosedPopups()
{
    QCoreApplication *application = QCoreApplication::instance();
    static QPointer<PopupTrail> trail;
    if (!application || trail)
        return;
    trail = new PopupTrail(application);
    application->installEventFilter(trail);
}

void PopupTrail::repaintUnder(const QWidget *popup)
{
    if (!popup)
        return;
    const QRect covered = popup->frameGeometry();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window == popup || !window->isVisible() || window->windowType() == Qt::Popup
            || window->windowType() == Qt::ToolTip)
            continue;
        const QRect part = QRect(window->mapFromGlobal(covered.topLeft()), covered.size()).intersected(window->rect());
        // As the window's exposure would be answered: what the window holds painted is shown
        // there again, and only what changed meanwhile is painted first.
        if (!part.isEmpty())
            QWidgetPrivate::get(window)->syncBackingStore(part);
    }
}

bool PopupTrail::eventFilter(QObject *watched, QEvent *event)
{
    // The popup is off the screen by its hide event: what it covered shows again.
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        const auto *widget = static_cast<const QWidget *>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Popup)
            repaintUnder(widget);
    }
    return QObject::eventFilter(watched, event);
}
