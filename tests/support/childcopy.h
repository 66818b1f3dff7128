#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A copy of the application in a process of its own: this test program run again as its
// own child (MORVANDE_TEST_MAIN_WITH_CHILD) with one check of a QtTest object and its
// arguments (runScreenChecks), sharing this program's data folder, so that the copies meet
// in one auto-save folder as copies on one desk do; with shareSettings, its settings too (a
// window layout one copy leaves for the next). The child's main calls useParentFolders()
// first; its check tells the parent how it goes with reportToParent().
class ChildCopy
{
public:
    explicit ChildCopy(const QString &check, bool shareSettings = false);
    ~ChildCopy();

    qint64 pid() const { return m_process.processId(); }
    void signal(int number) const;

    // The text after "@<word> " of the first report line of that word, waiting for it; a
    // null text when it did not come.
    QString waitForReport(const QString &word, int timeoutMs = 120000);
    QString reported(const QString &word) const;
    // Waits until the child has reported the whole line ("@" and the line).
    bool waitForLine(const QString &line, int timeoutMs = 120000);

    // Whether the child ended within the time, with exit code 0 and its check passed.
    bool endsWithin(int timeoutMs);
    // Whether the child ended within the time by its own exit, whatever its code.
    bool exitsWithin(int timeoutMs);
    int exitCode() const { return m_process.exitCode(); }
    void kill();
    QString output() const { return QString::fromUtf8(m_output); }

    // The data folder the copies share (the parent's), and their settings folder when they
    // share it.
    static QString sharedDataFolder();
    static QString sharedSettingsFolder();

private:
    QProcess m_process;
    QByteArray m_output;
};

// In a child: the data folder becomes the parent's, and the settings folder when shared.
void useParentFolders();
// A line of a child's report, "@<line>", straight to the descriptor so that the parent sees
// it at once.
void reportToParent(const QString &line);
