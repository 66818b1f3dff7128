#pragma once

#include <QObject>
#include <QString>

class QAbstractItemView;
class QAction;
class QMenu;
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
