/*
 * Keeps one lazily built main window per test function: get() reuses it while QTest reports the
 * same function name and replaces it otherwise.
 */
#include "support/sharedmainwindow.h"

#include "app/mainwindow.h"

#include <QTest>

SharedMainWindow::SharedMainWindow() = default;

// Defined here, where MainWindow is a complete type, as unique_ptr needs for deletion.
SharedMainWindow::~SharedMainWindow() = default;

MainWindow &SharedMainWindow::get()
{
    dropIfStale();
    m_function = QLatin1String(QTest::currentTestFunction());
    if (!m_window)
        m_window = std::make_unique<MainWindow>();
    return *m_window;
}

void SharedMainWindow::dropIfStale()
{
    if (m_function != QLatin1String(QTest::currentTestFunction()))
        reset();
}

void SharedMainWindow::reset()
{
    m_window.reset();
    m_function.clear();
}
