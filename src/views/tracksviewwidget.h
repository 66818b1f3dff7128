#pragma once

#include <QWidget>

// The trackables dock: the table of the project's trackables.
class TracksViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TracksViewWidget(QWidget *parent = nullptr);

    // Binds the dock to the main window's "show trackables" command; called once the
    // window has registered its actions.
    void open();
};
