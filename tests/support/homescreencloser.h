#pragma once

#include <QTimer>

// Rejects every home screen that opens while it exists and counts them, so that a start
// of the main window never waits for a person.
class HomeScreenCloser
{
public:
    HomeScreenCloser();
    int shown() const { return m_shown; }

private:
    QTimer m_timer;
    int m_shown = 0;
};
