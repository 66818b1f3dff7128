#include "support/dialogdriver.h"

#include <QDialog>
#include <QtTest>

namespace {
constexpr int kStepTimeoutMs = 30000;
}

void whenShown(QWidget *window, std::function<void()> action)
{
    auto *timer = new QTimer(window);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, action] {
        // Until the window is active no widget of it has the keyboard focus a person's
        // typing would go to; on a busy machine activation lags behind showing.
        if (!window->isVisible() || !window->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

ModalWatch::ModalWatch()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m_opened.append(QLatin1String(modal->metaObject()->className()));
            modal->close();
        }
    });
    m_timer.start();
}

ModalScript::ModalScript()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
    m_waiting.start();
}

ModalScript::~ModalScript()
{
    m_timer.stop();
    if (m_steps.isEmpty())
        return;
    QStringList kinds;
    for (const Step &step : qAsConst(m_steps))
        kinds << step.kind;
    const QByteArray message = "modal windows never shown: " + kinds.join(QStringLiteral(", ")).toUtf8();
    QTest::qVerify(false, "pending() == 0", message.constData(), __FILE__, __LINE__);
}

void ModalScript::poll()
{
    if (m_steps.isEmpty())
        return;
    QWidget *window = QApplication::activeModalWidget();
    if (m_waiting.elapsed() > kStepTimeoutMs) {
        m_waiting.restart();
        const QByteArray message = "no " + m_steps.first().kind.toUtf8() + " came up; open: "
                                   + (window ? window->metaObject()->className() : "nothing");
        QTest::qVerify(false, "step ran", message.constData(), __FILE__, __LINE__);
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else if (window)
            window->close();
        return;
    }
    if (!window || !window->isVisible() || !m_steps.first().matches(window))
        return;
    // A dialog shown again by a second exec() keeps the platform's focus, so the platform
    // reports no activation and the widget stays inactive: a person would click into it.
    if (!window->isActiveWindow()) {
        if (QGuiApplication::focusWindow() == window->windowHandle())
            QApplication::setActiveWindow(window);
        return;
    }
    // Taken first: acting may open a modal window of its own, in which the next step runs.
    const Step step = m_steps.takeFirst();
    m_waiting.restart();
    step.act(window);
}
