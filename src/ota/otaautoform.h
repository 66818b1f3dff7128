#pragma once

#include "common/runningjobs.h"
#include "ota/otaautotypes.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class DataNode;
class OTAAutoProcess;

namespace Ui {
class OTAAutoForm;
}

// The small always-on-top window that runs and watches one automatic firmware update: it
// owns the update process (a worker thread), shows its current step, a progress bar and the
// node counters, lets the user stop the run (then continue watching or abort it), and when
// the run ends opens the run report, whose Retry runs the same process again. It builds the
// run record the report shows: the firmware file record plus "start", "finish", "sites" and
// "user", and "stopped" (why, when the server stopped the run) and "unfinished" (the nodes a
// stopped run left without a verdict, as IProperties::toVariant gives them). It is destroyed
// when it closes; destroying it while the process runs aborts the process and waits for it.
// The process is a running job (RunningJobs): the program told to end aborts it the same way,
// and no report follows.
class OTAAutoForm : public QDialog
{
    Q_OBJECT
public:
    // The layout of the three buttons.
    // Canceling: the user aborted; nothing is left to press until the run ends.
    enum eButtonState { Ready = 0, Running = 1, Asking = 2, Finished = 3, Canceling = 4 };

    // Shows the report of a run and returns the user's command (OTAAutoResultForm::eCommand).
    // The application runs the report modally; tests read it and press Retry or Close.
    using ReportRunner = std::function<int(QWidget *parent, OTA::eAction action, const QList<DataNode *> &nodes,
                                           const QVariantMap &record)>;
    // An empty function restores the real, modal report.
    static void setReportRunner(const ReportRunner &runner);
    // The waits of the processes of windows created later; tests shorten them.
    static void setProcessTiming(const OTA::AutoTiming &timing);

    OTAAutoForm(QWidget *parent, const QList<DataNode *> &nodes, const QMap<QString, QVariant> &file);
    ~OTAAutoForm() override;

    void start();
    void updateButtons(eButtonState state);
    // The names of the sites whose areas hold the anchors the nodes hang from.
    QStringList collectSites(const QList<DataNode *> &nodes) const;
    void updateStatistic();
    void updateStatistic(const OTA::Statistic &statistic);

    OTAAutoProcess *process() const { return m_process; }
    const QVariantMap &runRecord() const { return m_record; }

public slots:
    void reject() override;
    void onStarted();
    void onFinished();
    void onLabelStateChanged(QString text, double percent);

private slots:
    void on_button_stop_clicked();
    void on_button_continue_clicked();
    void on_button_cancel_clicked();

private:
    int runReport(OTA::eAction action);
    // The step or outcome shown above the progress bar, the window kept on its screen.
    void showAction(const QString &text);

    // Aborts the running process; what it still reports reaches the form no more.
    void abortProcess();

    Ui::OTAAutoForm *ui;
    OTAAutoProcess *m_process = nullptr;
    std::unique_ptr<RunningJobs::Registration> m_running;
    eButtonState m_buttonState = Ready;
    QVariantMap m_record;
};
