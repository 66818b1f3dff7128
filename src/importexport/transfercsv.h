#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWizard>

// The CSV column-assignment wizard: the user picks a CSV file and assigns its columns to
// the fields of an import; the caller then reads the chosen file and the rows. Each field
// is a hash with "name" (the key in the result rows), "display" (its title) and "required".
//
// Calling order: construct on the stack with the view as parent, exec, and when it returns
// non-zero read getPath and getRows.
//
// Not yet interactive: exec asks nothing and returns 0, so no import starts from it.
class TransferCSV : public QWizard
{
    Q_OBJECT
public:
    TransferCSV(QWidget *parent, const QList<QHash<QString, QVariant>> &fields, const QString &path);
    ~TransferCSV() override;

    int exec() override;
    // The chosen file.
    QString getPath() const;
    // One hash per imported row, from a field's "name" to the text of its cell; a field
    // without a column, or without a cell in that row, is absent.
    QList<QHash<QString, QVariant>> getRows() const;

private:
    QList<QHash<QString, QVariant>> m_fields;
    QString m_path;
    QList<QHash<QString, QVariant>> m_rows;
};
