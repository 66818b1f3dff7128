/*
 * Swaps the stderr file descriptor for that of a temporary file, so output that bypasses the C++
 * streams is caught too, and swaps it back once.
 */
#include "support/stderrcapture.h"

#include <cstdio>

#include <unistd.h>

StderrCapture::StderrCapture()
{
    std::fflush(stderr);
    if (!m_file.open())
        return;
    m_saved = dup(fileno(stderr));
    dup2(m_file.handle(), fileno(stderr));
}

StderrCapture::~StderrCapture()
{
    restore();
}

QString StderrCapture::text()
{
    restore();
    m_file.seek(0);
    return QString::fromLocal8Bit(m_file.readAll());
}

void StderrCapture::restore()
{
    if (m_saved < 0)
        return;
    // Pushes buffered text into the file before stderr points elsewhere again.
    std::fflush(stderr);
    dup2(m_saved, fileno(stderr));
    close(m_saved);
    m_saved = -1;
}
