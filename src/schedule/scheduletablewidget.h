#pragma once

#include "document/enotify.h"

#include <QPointer>
#include <QTableWidget>

class AutoScheduleHandler;
class Document;
class TDOASchedule;

// The list of the project's TDOA schedules in the schedule dock: one row per schedule not
// flagged deleted, sorted by name, the default one in bold, followed by an empty row into
// which the user types the name of a new schedule. The current row follows the schedule
// selected in the TDOA model, and making a row current selects its schedule.
//
// Renaming is editing a row. Append, clone, delete and set-as-default are the registered
// application actions (connected from the first document on) and the context menu, which
// also starts merging, slot calculation and verification through the auto-schedule handler.
//
// Each cell keeps its schedule as a void* pointer under Qt::UserRole; the list never owns
// schedules.
class ScheduleTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit ScheduleTableWidget(QWidget *parent = nullptr);

    void setDocument(Document *document);
    void setScheduleEventConnected(bool connected);
    void setScheduleActionsConnected(bool connected);
    void setScheduleSignalConnected(bool connected);
    void setAutoScheduleHandler(AutoScheduleHandler *handler);

    // Rebuilds every row from the model.
    void refresh();
    // Appends a row for the schedule; null makes the new-schedule row.
    void insertRow(TDOASchedule *schedule);
    void updateRow(TDOASchedule *schedule, int row);
    // Refreshes the rows in place, or rebuilds them when their number no longer fits.
    void update();
    QTableWidgetItem *findItem(TDOASchedule *schedule) const;
    static TDOASchedule *getData(const QTableWidgetItem *item);
    static void setData(QTableWidgetItem *item, TDOASchedule *schedule);

public slots:
    void onNotifyEvent(eNotify code, TDOASchedule *schedule);
    void onDelete();
    void onDefault();
    void onClone();
    void onAppend();
    void onItemChanged(QTableWidgetItem *item);
    void onCurrentItem(QTableWidgetItem *current);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDOASchedule *currentSchedule() const;
    // Shows the dock holding the list and opens the list's pane of its splitter when the
    // pane is collapsed.
    void revealInDock();

    QPointer<Document> m_document;
    QPointer<AutoScheduleHandler> m_handler;
};
