/*
 * Applies imported rows to the anchors of one area by filling in steps of ObjectImport.
 * existingObjects and namesElsewhere split the model's undeleted anchors into those a row may
 * update and those whose names are in use in other areas. newObject builds an anchor, applyFields
 * writes a row's type and coordinates into it, and insertObject or updateObject hands it to the
 * model.
 */
#include "importexport/anchorimport.h"

#include "document/anchor.h"
#include "document/nodesmodel.h"

namespace {

const QString kType = QStringLiteral("type");
const QString kX = QStringLiteral("loc_x");
const QString kY = QStringLiteral("loc_y");
const QString kZ = QStringLiteral("loc_z");
const QString kAnchor = QStringLiteral("ANCHOR");
const QString kBridge = QStringLiteral("BRIDGE");

} // namespace

AnchorImport::AnchorImport(QObject *parent, const QString &areaUid, const QString &fileName,
                           QList<QHash<QString, QVariant>> rows)
    : ObjectImport(parent, fileName, std::move(rows))
    , m_sublocationUid(areaUid)
    , m_typeText(tr("Type"))
    , m_xText(tr("X"))
    , m_yText(tr("Y"))
    , m_zText(tr("Z"))
{
    m_types = {{kAnchor, kBridge},
               {{1, kAnchor}, {4, kBridge}},
               tr("Unknown type, allowed values are: ANCHOR, BRIDGE"),
               tr("Unknown type, allowed values are: 1, 4")};
    m_texts = {tr("[anchor added]"), tr("[anchor updated]"), tr("[anchor skipped]"), tr("Anchor name changed from")};
}

QString AnchorImport::getTitle() const
{
    return tr("Importing Anchors");
}

QString AnchorImport::getLabel(bool plural) const
{
    return plural ? tr("Anchors") : tr("Anchor");
}

QString AnchorImport::countOf(int count) const
{
    return tr("%Ln anchors", nullptr, count);
}

QList<ImportThread::Error> AnchorImport::checkFields(int line, Row &row) const
{
    // Collects the errors of all three coordinates instead of stopping at the first, so a bad X
    // does not hide a bad Z.
    QList<Error> errors = checkNumberValue(line, row, kX, m_xText);
    errors += checkNumberValue(line, row, kY, m_yText);
    errors += checkNumberValue(line, row, kZ, m_zText);
    return errors;
}

QList<IProperties *> AnchorImport::existingObjects() const
{
    // The anchors getAnchors gives for the area (those of no area too), read in one pass.
    QList<IProperties *> live;
    NodesModel *model = importModel();
    if (!model)
        return live;
    const QList<Anchor *> anchors = model->getAnchors();
    live.reserve(anchors.size());
    for (Anchor *anchor : anchors) {
        if (anchor->isDeleted())
            continue;
        const QString area = anchor->getSubLocationUID();
        // An import into area "A" takes the anchors of "A" and those with an empty area uid; an
        // anchor of "B" is left to namesElsewhere.
        if (area.isEmpty() || area == m_sublocationUid)
            live.append(anchor);
    }
    return live;
}

QSet<QString> AnchorImport::namesElsewhere() const
{
    QSet<QString> names;
    NodesModel *model = importModel();
    if (!model)
        return names;
    for (Anchor *anchor : model->getAnchors()) {
        if (anchor->isDeleted())
            continue;
        const QString area = anchor->getSubLocationUID();
        // The opposite of the test in existingObjects, so an undeleted anchor counts for one of
        // the two and never both; change them together.
        if (!area.isEmpty() && area != m_sublocationUid)
            names.insert(anchor->getName());
    }
    return names;
}

IProperties *AnchorImport::newObject(const QString &name) const
{
    // Has no parent and is not yet in the model; type and coordinates are left to applyFields.
    auto *anchor = new Anchor();
    anchor->insert(QStringLiteral("name"), name);
    anchor->insert(QStringLiteral("sublocation_uid"), m_sublocationUid);
    return anchor;
}

bool AnchorImport::applyFields(IProperties *object, const Row &row, QString *changes) const
{
    bool changed = updateValue(object, row, kType, changes, m_typeText, kAnchor);
    // The |= evaluates its right side even when changed is already true; a short-circuiting ||
    // would skip the remaining fields after the first change.
    changed |= updateValue(object, row, kX, changes, m_xText, 0);
    changed |= updateValue(object, row, kY, changes, m_yText, 0);
    changed |= updateValue(object, row, kZ, changes, m_zText, 0);
    return changed;
}

void AnchorImport::insertObject(IProperties *object)
{
    // The cast holds because existingObjects and newObject give out only Anchor objects.
    m_model->insertAnchor(static_cast<Anchor *>(object), true);
}

void AnchorImport::updateObject(IProperties *object)
{
    m_model->updateAnchor(static_cast<Anchor *>(object), true);
}

void AnchorImport::makeNameUnique(IProperties *object)
{
    m_model->checkAnchorNameUniqueness(static_cast<Anchor *>(object));
}
