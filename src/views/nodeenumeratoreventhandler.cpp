/*
 * Turns a Return or Enter press on a watched NodeEnumeratorTable into closing it and swallows that
 * key press; anything else goes to the base class filter, which lets it reach the watched object.
 */
#include "views/nodeenumeratoreventhandler.h"

#include "views/nodeenumeratortable.h"

#include <QKeyEvent>

NodeEnumeratorEventHandler::NodeEnumeratorEventHandler(QObject *parent)
    : QObject(parent)
{
}

bool NodeEnumeratorEventHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *table = qobject_cast<NodeEnumeratorTable *>(watched)) {
                table->close();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
