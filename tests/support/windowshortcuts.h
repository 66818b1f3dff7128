#pragma once

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

// Window-wide shortcuts for keys, held by a small child of window as another dock's
// would be; shows the window and makes it active, so that shortcuts are live.
class WindowShortcuts
{
public:
    WindowShortcuts(QWidget *window, const QList<QKeySequence> &keys)
        : m_holder(new QWidget(window))
    {
        for (const QKeySequence &key : keys) {
            auto *action = new QAction(m_holder);
            action->setShortcut(key);
            m_holder->addAction(action);
            m_spies.append(std::make_shared<QSignalSpy>(action, &QAction::triggered));
        }
        window->show();
        QApplication::setActiveWindow(window);
        m_active = QTest::qWaitForWindowActive(window);
    }

    bool isActive() const { return m_active; }
    // How often any of the shortcuts fired.
    int fired() const
    {
        int count = 0;
        for (const auto &spy : m_spies)
            count += spy->count();
        return count;
    }

private:
    QWidget *m_holder;
    QList<std::shared_ptr<QSignalSpy>> m_spies;
    bool m_active = false;
};
