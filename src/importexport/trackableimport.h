#pragma once

#include "importexport/objectimport.h"

// The trackable import job: rows of a CSV file applied to the project's trackables. A row
// updates the first trackable of the project (whatever its area) that bears its name, else
// adds a trackable; its MAC associates the trackable with a radio node ("TO" when new).
class TrackableImport : public ObjectImport
{
    Q_OBJECT
public:
    TrackableImport(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows);

    QString getTitle() const override;
    QString getLabel(bool plural) const override;

protected:
    void run() override;

    QList<Error> checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const override;
    QHash<QString, int> getTargetCounter() const override;
    QString getKeyName() const override;
    QString getKeyMac() const override;

    QList<IProperties *> existingObjects() const override;
    IProperties *newObject(const QString &name) const override;
    bool applyFields(IProperties *object, const Row &row, QString &changes) const override;
    void insertObject(IProperties *object) override;
    void updateObject(IProperties *object) override;
    void makeNameUnique(IProperties *object) override;
    QString addedTag() const override;
    QString updatedTag() const override;
    QString skippedTag() const override;
    QString nameChangedText() const override;

    // "MOBILE", "NAV" or "ASSET" in any case, or the codes 2 (MOBILE) and 5 (NAV).
    QList<Error> reinitType(int line, Row &row, const QString &key, const QString &column) const;
    // A number with an optional unit s, m, h or d; stored as seconds (a double).
    QList<Error> reinitInterval(int line, Row &row, const QString &key, const QString &column) const;
};
