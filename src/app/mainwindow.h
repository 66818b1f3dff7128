#pragma once

#include <QMainWindow>
#include <QPointer>

class Document;
class LogFileWidget;
class LogTextEditWidget;

namespace Ui {
class MainWindow;
}

// The application's working surface, embedded in MainFrame.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Called once by main after the frame is shown.
    void start();
    // "Morvande 2.8.6" without a document.
    void setTitle(Document *document);
    // Turns the hourly log files on or off, as the "Export log" command does.
    void setDebugFile(bool on);

    // True when the current project may be dropped.
    bool confirmCloseDocument();
    // Closes the current document before the application exits.
    void closeCurrentDocument();

private slots:
    void on_action_debug_file_toggled(bool on);
    void on_action_debug_log_toggled(bool on);

private:
    Ui::MainWindow *ui;
    // The log sinks are destroyed by the logger at shut-down (Log::clearLogWidgets),
    // possibly before this window: guarded so that the window never touches them twice.
    QPointer<LogFileWidget> m_logFile;
    QPointer<LogTextEditWidget> m_logView;
};
