#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;

namespace Ui {
class SerialPortDialog;
}

// Chooses the sniffer's serial port (listed, or its path typed in), its line settings and the
// capture's log file. OK stores the port and the settings as the preference "serial_port";
// the log choice is read back by the caller. The sniffer filter probes each port with "stat"
// and keeps those whose answer holds "@dw".
class SerialPortDialog : public QDialog
{
    Q_OBJECT
public:
    static const char *const SettingKey;

    // One port as the system lists it.
    struct PortEntry
    {
        QString name;
        QString manufacturer;
    };
    using PortLister = std::function<QList<PortEntry>()>;
    // Replaces where ports are listed from (tests list pseudo-terminals, which the system
    // does not report); an empty function restores the system's list.
    static void setPortLister(const PortLister &lister);

    SerialPortDialog(QWidget *parent, bool logWanted, const QString &logFolder, const QString &logFilePath);
    ~SerialPortDialog() override;

    bool logFileChecked() const;
    QString logFilePath() const;
    // The port the field names: a listed port by its text or name, else the text typed in,
    // taken as the port's path (a pseudo-terminal is never listed). Empty when none.
    QString portName() const;

    // Lists the ports again and selects the named one (else the first).
    void refresh(const QString &name);
    // OK is enabled exactly while a port is selected or typed in.
    void refreshOk();
    // The path can only come from the chooser: the field is read-only, and both are usable
    // only while the log is wanted.
    void updateFile();

private slots:
    void on_groupBox_clicked(bool checked);
    void on_button_refresh_clicked();
    void on_button_filter_clicked();
    void on_checkbox_file_clicked();
    void on_button_file_clicked();
    void on_buttonBox_accepted();

private:
    static void selectValue(QComboBox *field, int value);
    void selectDefaults();
    bool answersLikeSniffer(const QString &portName) const;
    // The port typed in when it is none of the listed ones, else empty.
    QString typedPortName() const;
    // A new log file in the log folder, named by the date and time.
    QString proposedLogPath() const;
    void updateFilterIcon();

    Ui::SerialPortDialog *ui;
    QString m_logFolder;
};
