#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include "ota/otaautotypes.h"

class DataNode;
class ModelReport;

namespace Ui {
class OTAAutoResultForm;
}

// The report at the end of an automatic firmware update: one row per node of the run with
// its result (Updated, Canceled, Failed) judged afresh from the node's current reports, or Not
// updated for a node that a stopped run did not finish (the record's "unfinished"), the
// counters, a closing message, a CSV export with the run's header lines, and the choice to
// retry the run or close. Escape and the title bar cannot close it: Retry or Close must.
class OTAAutoResultForm : public QDialog
{
    Q_OBJECT
public:
    enum eStatus { StatusUpdated = 0, StatusCanceled = 1, StatusFailed = 2, StatusNotUpdated = 3 };
    enum eCommand { CommandRetry = 0, CommandClose = 1 };
    enum eColumn { ColumnName = 0, ColumnType, ColumnMac, ColumnHw, ColumnBefore, ColumnAfter, ColumnStatus, ColumnCount };

    // file is the firmware file record with the run's keys "user", "start", "finish" and "sites",
    // and after a stopped run "stopped" and "unfinished" (OTAAutoForm).
    OTAAutoResultForm(QWidget *parent, OTA::eAction action, const QList<DataNode *> &nodes, const QVariantMap &file);
    ~OTAAutoResultForm() override;

    int getCommand() const { return m_command; }
    // The comment lines the export writes above the rows.
    QStringList headerLines() const;

    int calcStatus(DataNode *node) const;
    QString dataType(DataNode *node) const;
    QString dataVersionHW(DataNode *node) const;
    bool isNodeInOtaMode(DataNode *node) const;
    bool isNodeCompatible(DataNode *node) const;

public slots:
    void reject() override;
    void onRefresh();

private slots:
    void on_button_report_clicked();
    void on_button_repeat_clicked();
    void on_button_close_clicked();
    void on_table_customContextMenuRequested(const QPoint &pos);

private:
    void updateFirmware();
    void updateControls();
    void readSettings();
    void writeSettings();

    Ui::OTAAutoResultForm *ui;
    OTA::eAction m_action;
    int m_command = CommandClose;
    QList<DataNode *> m_nodes;
    QVariantMap m_file;
    // The nodes the stopped run did not finish.
    QSet<const DataNode *> m_unfinished;
    ModelReport *m_report = nullptr;
};
