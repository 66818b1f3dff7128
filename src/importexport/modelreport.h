#pragma once

#include <QObject>
#include <QString>

// Export of table and tree views. The folder of the last export is shared by every view
// for the whole run.
class ModelReport : public QObject
{
    Q_OBJECT
public:
    static void SetDir(const QString &dir);
    static QString GetDir();

private:
    static QString m_dir;
};
