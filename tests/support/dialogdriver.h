#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs the action once the window is on screen and active, from inside its exec(), as a
// person at it would. The action must close the window (or leave it to a later action).
void whenShown(QWidget *window, std::function<void()> action);

// Closes every modal window that opens while it exists and records its class name: for
// commands that must open none, or answers that must come without a window.
class ModalWatch
{
public:
    ModalWatch();
    QStringList opened() const { return m_opened; }

private:
    QTimer m_timer;
    QStringList m_opened;
};

// What a person does at the modal windows that a command opens one after the other, in
// order: each step waits until the innermost modal window is of its kind, shown and active,
// and acts on it. Windows of other kinds (a progress window that closes by itself) are left
// alone meanwhile.
//
//     ModalScript script;
//     script.on<HomeDialog>([](HomeDialog *home) { home->reject(); });
//     window.start();
//     QCOMPARE(script.pending(), 0);
//
// The test fails when the script is destroyed with steps that never ran, and when a step has
// waited for its window for half a minute: the modal window then open is closed, so that the
// test ends instead of hanging.
class ModalScript
{
public:
    ModalScript();
    ~ModalScript();

    template <class T>
    void on(std::function<void(T *)> action)
    {
        m_steps.append({[](QWidget *window) { return qobject_cast<T *>(window) != nullptr; },
                        [action](QWidget *window) { action(qobject_cast<T *>(window)); },
                        QLatin1String(T::staticMetaObject.className())});
    }

    int pending() const { return m_steps.size(); }

private:
    struct Step
    {
        std::function<bool(QWidget *)> matches;
        std::function<void(QWidget *)> act;
        QString kind;
    };
    void poll();

    QTimer m_timer;
    QElapsedTimer m_waiting;
    QList<Step> m_steps;
};
