#pragma once

#include "sniffer/serialportparser.h"

#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class DataNode;
class NodesModel;
class SerialPortHandler;

namespace Ui {
class SerialPortWidget;
}

// The sniffer console: captures a radio sniffer's traffic from a serial port, shows it as text,
// keeps it in a log file and sends the user's commands with a history. What the sniffer hears
// feeds the current project: each heard node's link quality lands on its anchor or trackable as
// "debug_info", and every TDOA exchange between two anchors goes to the live schedule view,
// which is in its sniffer mode while a capture runs.
class SerialPortWidget : public QWidget
{
    Q_OBJECT
public:
    // What the port settings dialog answered.
    struct PortChoice
    {
        bool accepted = false;
        bool logFileChecked = false;
        QString logFilePath;
    };
    // Runs the port settings dialog modally over parent with the log wanted, the log folder and
    // the log file path; tests install their own, an empty function restores the real dialog.
    using PortDialogRunner = std::function<PortChoice(QWidget *parent, bool logWanted, const QString &logFolder,
                                                      const QString &logFilePath)>;
    static void setPortDialogRunner(const PortDialogRunner &runner);

    static const char *const SettingsGroup;
    // The view keeps the newest lines only; the log file keeps everything.
    static constexpr int MaxViewLines = 100000;

    explicit SerialPortWidget(QWidget *parent = nullptr);
    ~SerialPortWidget() override;

    void loadSettings();
    void saveSettings();
    void sendCommand();
    void updateConnectionInfo();
    void closeLogFile();
    void writeLogFile(const QString &text);
    static QString getErrorString(int code);

    void setEnabledCommandBar(bool enabled);
    void setShowMode(bool show);
    bool getShowMode() const;
    bool openLogFile();
    void deleteHendler(bool closeLog);
    void writeLine(const QString &text, bool received, bool parsed);

    SerialPortHandler *handler() const { return m_handler; }
    SerialPortParser *parser() { return &m_parser; }
    QString logFolder() const { return m_logFolder; }

    // The node a sniffer names: by its whole MAC, else by a short form (four hex digits: the
    // short address; five: the end of the MAC), letter case ignored.
    static DataNode *findNode(const NodesModel *nodes, const QString &text);

public slots:
    void onPackRaw(const QString &text, bool received, bool parsed);
    void onPackLQI(const QMap<QString, QVariant> &record);
    void onPackTDOA(const QMap<QString, QVariant> &first, const QMap<QString, QVariant> &second);
    void onError(int code);
    void onReturnPressed();

private slots:
    void on_button_send_clicked();
    void on_button_start_clicked();
    void on_button_pause_clicked();
    void on_button_stop_clicked();
    void on_button_clear_clicked();
    void on_button_file_clicked();

private:
    void flushView();
    void setStoppedState();
    void updateFileIcon();

    Ui::SerialPortWidget *ui;
    SerialPortHandler *m_handler = nullptr;
    SerialPortParser m_parser;
    QFile m_logFile;
    QString m_logFolder;
    QString m_logFilePath;
    bool m_show = false;
    mutable QMutex m_showLock;
    // Lines taken for the view and not yet in it (flushView adds them in one edit).
    QStringList m_pendingLines;
    // No line in the view yet (its one empty block is no line).
    bool m_viewEmpty = true;
    // Port errors already in the application log during this capture.
    QSet<int> m_loggedErrors;
};
