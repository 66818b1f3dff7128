#pragma once

#include "common/ilog.h"

#include <QColor>
#include <QMutex>
#include <QString>
#include <QTextEdit>

// The on-screen log: coloured, time-stamped lines, at most 10000 of them. Entries from
// any thread reach the widget through the GUI thread's event loop.
class LogTextEditWidget : public QTextEdit, public ILog
{
    Q_OBJECT
public:
    explicit LogTextEditWidget(QWidget *parent = nullptr);
    ~LogTextEditWidget() override;

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void message(const QString &text) override;
    void debug(const QString &text) override;

    // QDateTime format of the time shown before each line ("hh:mm:ss" by default).
    void setTimeTemplate(const QString &timeTemplate);

signals:
    void Output(QString msg, int weight, QColor text);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onOutput(QString msg, int weight, QColor text);

private:
    QColor m_errorColor;
    QString m_timeTemplate;
    QMutex m_mutex;
};
