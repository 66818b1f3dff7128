#pragma once

#include "importexport/objectimport.h"

class Anchor;

// The anchor import job: rows of a CSV file applied to the anchors of one area. A row
// updates the first anchor of the area (or without area) that bears its name, else adds an
// anchor to the area; its MAC associates the anchor with a radio node ("WIN" when new).
class AnchorImport : public ObjectImport
{
    Q_OBJECT
public:
    AnchorImport(QObject *parent, const QString &areaUid, const QString &fileName,
                 const QList<QHash<QString, QVariant>> &rows);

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

    // "ANCHOR" or "BRIDGE" in any case, or their codes 1 and 4.
    QList<Error> reinitType(int line, Row &row, const QString &key, const QString &column) const;

private:
    QList<Anchor *> areaAnchors() const;

    QString m_sublocationUid;
};
