#pragma once

#include "common/boundedtextfeed.h"
#include "common/sharedrecord.h"
#include "common/sharedsetting.h"
#include "sniffer/serialportparser.h"

#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class DataNode;
class NodesModel;
class QTimer;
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
    // The view keeps the newest lines only (the user sets how many, in thousands, from 1 to
    // 99 thousand); the log file keeps everything.
    static constexpr int DefaultViewLimit = 10000;
    // A longer line is shown cut, with the number of characters left out; the log keeps it whole.
    static constexpr int MaxViewLineChars = BoundedTextFeed::MaximumLineChars;
    // The view keeps at most this many characters too, as the log dock does: about 30,000
    // lines of a busy radio network (up to 99,000 of 20 characters or fewer), 500 of the
    // longest; when it is full, it goes on from its newer half (a second document that took
    // those lines), so that no edit copies the whole view's text. A larger view would cost
    // memory, and the search's highlighting of it time.
    static constexpr int MaxViewChars = BoundedTextFeed::DefaultMaximumChars;
    // The longest the parser takes the GUI thread for at a time while it catches up with a
    // burst: half a frame, so input and painting get their turn between batches.
    static constexpr int ParseBatchMs = 8;
    // The command history kept from one run to the next: the most recent commands, each as
    // the view shows it, its secrets masked.
    static constexpr int StoredCommands = 100;

    explicit SerialPortWidget(QWidget *parent = nullptr);
    ~SerialPortWidget() override;

    void loadSettings();
    void saveSettings();
    void sendCommand();
    void updateConnectionInfo();
    void closeLogFile();
    void writeLogFile(const QString &text);
    static QString getErrorString(int code);
    // What the view says when the port did not open: the port, why in plain words, and the
    // system's own text in brackets.
    static QString getOpenErrorString(const QString &port, int code, const QString &detail);
    // What the view says when the device went away during a capture.
    static QString getLostPortString(const QString &port);

    void setEnabledCommandBar(bool enabled);
    void setShowMode(bool show);
    bool getShowMode() const;
    bool openLogFile();
    void deleteHendler(bool closeLog);
    void writeLine(const QString &text, bool received, bool parsed);

    // Lines the view keeps; once full it drops its oldest quarter. Surplus lines go at once.
    void setViewLimit(int lines);
    int viewLimit() const { return m_viewLimit; }
    // Lines taken for the view and not yet in it.
    int pendingViewLines() const;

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
    void on_limit_spinbox_valueChanged(int thousands);
    // What the port read or wrote waits here for the parser, which takes it a batch's time at
    // a time: a burst on the port never holds the GUI thread for long.
    void onDataIn(const QString &text);
    void onDataOut(const QString &text);

private:
    struct Traffic {
        QString text;
        bool incoming = true;
    };
    // Hands the waiting traffic to the parser, in order, for a batch's time.
    void parseTraffic();
    // What the disk does with the capture log, said in the view and the application log.
    void sayAboutLog(const QString &text);
    // Says in the view why the port did not open.
    void showPortFailure();
    // An empty line, the text and an empty line, in the view (at once) and the log, whether
    // or not the console shows lines just now.
    void writeNote(const QString &text);
    // Ends the capture, if any, and returns the console to its stopped state; the log file
    // chosen stays.
    void stopCapture();
    void setStoppedState();
    void updateFileIcon();

    Ui::SerialPortWidget *ui;
    SerialPortHandler *m_handler = nullptr;
    SerialPortParser m_parser;
    // Writes the capture log on a thread of its own: a slow or full disk never holds the
    // window. Null while no log file is open.
    class LogWriter;
    std::shared_ptr<LogWriter> m_logWriter;
    QString m_logOpenError;
    QString m_logFolder;
    // The commands sent, shared by every running copy of the program: each adds its own.
    SharedRecord m_storedCommands;
    // Written only when this copy changed them.
    SharedSetting m_storedLogFolder{QStringLiteral("LogDir")};
    SharedSetting m_storedLimit{QStringLiteral("Limit")};
    QString m_logFilePath;
    bool m_show = false;
    mutable QMutex m_showLock;
    // Puts the lines into the view in slices and keeps it bounded.
    BoundedTextFeed *m_viewFeed = nullptr;
    int m_viewLimit = DefaultViewLimit;
    std::deque<Traffic> m_traffic;
    QTimer *m_parseTimer = nullptr;
    // Port errors already in the application log during this capture.
    QSet<int> m_loggedErrors;
};
