#pragma once

#include "importexport/objectimport.h"

// The anchor import job: rows of a CSV file applied to the anchors of one area. A row
// updates the anchor of the area (or without area) that it claims by its name (ObjectImport::
// Claims), else adds an anchor to the area; its MAC associates the anchor with a radio node
// ("WIN" when new). Its type is "ANCHOR" or "BRIDGE" in any case, or their codes 1 and 4.
class AnchorImport : public ObjectImport
{
    Q_OBJECT
public:
    AnchorImport(QObject *parent, const QString &areaUid, const QString &fileName,
                 QList<QHash<QString, QVariant>> rows);

    QString getTitle() const override;
    QString getLabel(bool plural) const override;
    QString countOf(int count) const override;

protected:
    QList<Error> checkFields(int line, Row &row) const override;
    QList<IProperties *> existingObjects() const override;
    // Those of the other areas: anchor names are unique in the whole project.
    QSet<QString> namesElsewhere() const override;
    IProperties *newObject(const QString &name) const override;
    bool applyFields(IProperties *object, const Row &row, QString *changes) const override;
    void insertObject(IProperties *object) override;
    void updateObject(IProperties *object) override;
    void makeNameUnique(IProperties *object) override;

private:
    QString m_sublocationUid;
    // The titles of the fields, translated once for all rows.
    QString m_typeText;
    QString m_xText;
    QString m_yText;
    QString m_zText;
};
