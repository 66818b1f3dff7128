#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class MainWindow;

// The controller of the WIN self-localisation mode, in which the anchors of one area are
// positioned from ranges measured between their radio nodes. One instance per process,
// owned by the main window that created it.
class WinLocModule : public QObject
{
    Q_OBJECT
public:
    // Creates the module for the window, replacing an earlier one.
    static void InitInstance(MainWindow *window);
    // Null until a main window has created the module, and again once that window is gone.
    static WinLocModule *GetInstance();

    ~WinLocModule() override;

    // Forgets everything of the mode: progress, loaders, open area, selection and errors.
    void clear();

public slots:
    void onVornSettingsChanged(QString key, QVariant value);

private:
    explicit WinLocModule(MainWindow *window);

    static WinLocModule *m_pInstance;
};
