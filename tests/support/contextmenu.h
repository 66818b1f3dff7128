#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

// One entry of a context menu as a person sees it; a separator reads "-".
struct MenuEntry
{
    QString text;
    bool enabled;
};

// Opens widget's context menu as a right click at pos would (send it to an item view's
// viewport), reads the menu's entries and clicks the one whose text is click, or closes the
// menu when none is. Returns once the menu has closed and the click has been handled; the
// list is empty when no menu opened.
QList<MenuEntry> runContextMenu(QWidget *widget, const QPoint &pos, const QString &click = QString());

// The texts of the enabled entries, separators left out.
QStringList enabledEntries(const QList<MenuEntry> &entries);
// The texts of the entries, separators left out.
QStringList entryTexts(const QList<MenuEntry> &entries);
