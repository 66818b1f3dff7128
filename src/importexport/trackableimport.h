#pragma once

#include "importexport/objectimport.h"

// The trackable import job: rows of a CSV file applied to the project's trackables. A row
// updates the first trackable of the project (whatever its area) that bears its name, else
// adds a trackable; its MAC associates the trackable with a radio node ("TO" when new). Its
// type is "MOBILE", "NAV" or "ASSET" in any case, or the codes 2 (MOBILE) and 5 (NAV).
class TrackableImport : public ObjectImport
{
    Q_OBJECT
public:
    TrackableImport(QObject *parent, const QString &fileName, QList<QHash<QString, QVariant>> rows);

    QString getTitle() const override;
    QString getLabel(bool plural) const override;
    QString countOf(int count) const override;

protected:
    QList<Error> checkFields(int line, Row &row) const override;
    QList<IProperties *> existingObjects() const override;
    IProperties *newObject(const QString &name) const override;
    bool applyFields(IProperties *object, const Row &row, QString *changes) const override;
    void insertObject(IProperties *object) override;
    void updateObject(IProperties *object) override;
    void makeNameUnique(IProperties *object) override;

    // A number with an optional unit s, m, h or d; stored as seconds (a double).
    QList<Error> reinitInterval(int line, Row &row, const QString &key, const QString &column) const;

private:
    // The titles of the fields, translated once for all rows.
    QString m_typeText;
    QString m_intervalText;
    QString m_heightText;
};
