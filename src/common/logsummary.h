#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// A warning that a job would write for each of many items (anchors not found, rows in error)
// summed into one log entry: how many items it concerns and the first few of them, so that a
// file of 200,000 wrong rows writes one line, not 200,000.
//
//     LogSummary missing;
//     for (...) missing.add([&] { return QStringLiteral("'%1'").arg(name); });
//     if (missing.count() > 1)
//         Log::error(tr("    >> %Ln anchors are not found (names: %1)", nullptr, missing.count())
//                            .arg(missing.listed()));
class LogSummary
{
    Q_DECLARE_TR_FUNCTIONS(LogSummary)
public:
    // Notes one more item; make() gives the text the entry names it by, and is asked only
    // for the first few: noting 400,000 items costs no 400,000 texts.
    template <class Make>
    void add(const Make &make)
    {
        if (m_first.size() < kListed)
            m_first.append(make());
        ++m_count;
    }
    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // The first kListed items, each cut at kItemChars characters, separated by commas, and
    // how many more there are: "'A', 'B', 'C', 'D', 'E' and 399,995 more".
    QString listed() const;

    static constexpr int kListed = 5;
    static constexpr int kItemChars = 80;

private:
    QStringList m_first;
    int m_count = 0;
};
