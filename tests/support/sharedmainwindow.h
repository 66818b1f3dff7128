#pragma once

#include <QString>

#include <memory>

class MainWindow;

// One main window for all rows of a data-driven test function that only reads the
// constructed window; the next test function gets a window of its own. Call
// dropIfStale() from init(), so that no window of an earlier function is still around
// (the action registry would find its commands first).
class SharedMainWindow
{
public:
    SharedMainWindow();
    ~SharedMainWindow();

    MainWindow &get();
    void dropIfStale();
    void reset();

private:
    std::unique_ptr<MainWindow> m_window;
    QString m_function;
};
