#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QTextEdit;

// Makes the application's read-only text views searchable.
class SearchManager : public QObject
{
    Q_OBJECT
public:
    static SearchManager *GetInstance();

    void appendEditor(QTextEdit *editor);

private:
    SearchManager() = default;

    QList<QPointer<QTextEdit>> m_editors;
};
