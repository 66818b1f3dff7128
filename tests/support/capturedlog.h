#pragma once

#include "common/ilog.h"

#include <QStringList>

// A log sink that keeps the warnings and errors written while it is alive, so a test can
// check what was reported.
class CapturedLog : public ILog
{
public:
    CapturedLog();
    ~CapturedLog() override;

    void error(const QString &text) override { errors.append(text); }
    void warning(const QString &text) override { warnings.append(text); }
    void message(const QString &) override {}
    void debug(const QString &) override {}

    QStringList errors;
    QStringList warnings;
};
