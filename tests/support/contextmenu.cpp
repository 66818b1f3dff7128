/*
 * Sends a widget a synthetic context menu event, lists the entries of the popup that opens, and
 * clicks one or closes the menu, all within one call. The two filters reduce such a list to plain
 * texts for comparison.
 */
#include "support/contextmenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

const QString kSeparator = QStringLiteral("-");

} // namespace

QList<MenuEntry> runContextMenu(QWidget *widget, const QPoint &pos, const QString &click)
{
    QList<MenuEntry> entries;
    // Fires inside the menu's own event loop. A widget that opens no menu (a disabled one)
    // returns at once: the reader then goes with this function, unfired, and the list stays
    // empty.
    QTimer reader;
    reader.setSingleShot(true);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            qWarning("no context menu open");
            return;
        }
        QAction *chosen = nullptr;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            entries.append({action->isSeparator() ? kSeparator : action->text(), action->isEnabled()});
            // The text is compared as the action holds it, including any "&" that marks a
            // mnemonic. If several entries share the text, the last one is clicked.
            if (!action->isSeparator() && action->text() == click)
                chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    // Has to come before sendEvent: a menu run modally keeps that call from returning until it
    // closes, so a timer started afterwards would never get to read or close it. The references
    // the reader captures stay valid because this function is still on the stack.
    reader.start(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    return entries;
}

QStringList enabledEntries(const QList<MenuEntry> &entries)
{
    QStringList enabled;
    for (const MenuEntry &entry : entries) {
        if (entry.enabled && entry.text != kSeparator)
            enabled.append(entry.text);
    }
    return enabled;
}

QStringList entryTexts(const QList<MenuEntry> &entries)
{
    QStringList texts;
    for (const MenuEntry &entry : entries) {
        if (entry.text != kSeparator)
            texts.append(entry.text);
    }
    return texts;
}
