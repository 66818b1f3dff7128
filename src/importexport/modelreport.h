#pragma once

#include <QObject>
#include <QString>

class QAbstractItemView;
class QAction;
class QMenu;
class QStringList;
class QWidget;

// Export of table and tree views. Attached to a view, it gives the view the actions
// "action_copy_to_clipboard" (F4) and "action_export_into_csv" (F7), which the view's
// context menu offers through addActionInMenu. The folder of the last export is shared by
// every view for the whole run.
class ModelReport : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of the view; reportName is the file name the export proposes.
    ModelReport(QAbstractItemView *view, const QString &reportName);

    static void SetDir(const QString &dir);
    static QString GetDir();

    // Adds to menu the first action of widget with that object name and returns it; null,
    // and nothing added, when the widget has none.
    static QAction *addActionInMenu(QMenu *menu, QWidget *widget, const QString &objectName);

    // Writes ready-made lines to a CSV file the user chooses (proposedName is offered in the
    // remembered folder unless it names a folder of its own): UTF-8 with a byte-order mark,
    // lines separated by "\n" and no line break after the last. Remembers the file's folder.
    // False when no file was chosen or it could not be opened (the user is told).
    static bool exportIntoCSV(QWidget *parent, const QString &proposedName, const QStringList &lines);
    // A value as a CSV field: with a comma or a line feed it is enclosed in double quotes,
    // its own quotes doubled; with only double quotes they are doubled, nothing enclosed.
    static QString wrapValue(const QString &value);

public slots:
    void onCopy();
    void onExport();

private:
    void initActions(QAbstractItemView *view);

    static QString m_dir;
    QAction *m_exportAction = nullptr;
    QAction *m_copyAction = nullptr;
    QString m_reportName;
};
