#pragma once

#include <QString>
#include <QTemporaryFile>

// Redirects the process's stderr into a temporary file while it lives; text() restores
// stderr and returns what was written meanwhile.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QString text();

private:
    void restore();

    QTemporaryFile m_file;
    int m_saved = -1;
};
