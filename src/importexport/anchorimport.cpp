#include "importexport/anchorimport.h"

#include "document/anchor.h"
#include "document/nodesmodel.h"

#include <QSet>

namespace {

const QString kAnchor = QStringLiteral("ANCHOR");
const QString kBridge = QStringLiteral("BRIDGE");

} // namespace

AnchorImport::AnchorImport(QObject *parent, const QString &areaUid, const QString &fileName,
                           const QList<QHash<QString, QVariant>> &rows)
    : ObjectImport(parent, fileName, rows)
    , m_sublocationUid(areaUid)
{
}

QString AnchorImport::getTitle() const
{
    return tr("Importing Anchors");
}

QString AnchorImport::getLabel(bool plural) const
{
    return plural ? tr("Anchors") : tr("Anchor");
}

void AnchorImport::run()
{
    runRows();
}

QList<ImportThread::Error> AnchorImport::checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const
{
    QList<Error> errors = checkNameValue(line, row, QStringLiteral("name"), tr("Name"), true);
    errors += reinitType(line, row, QStringLiteral("type"), tr("Type"));
    errors += checkNumberValue(line, row, QStringLiteral("loc_x"), tr("X"));
    errors += checkNumberValue(line, row, QStringLiteral("loc_y"), tr("Y"));
    errors += checkNumberValue(line, row, QStringLiteral("loc_z"), tr("Z"));
    errors += checkMacValue(line, row, QStringLiteral("mac_address"), tr("MAC"), macCounts, false);
    return errors;
}

QList<ImportThread::Error> AnchorImport::reinitType(int line, Row &row, const QString &key,
                                                    const QString &column) const
{
    QList<Error> errors;
    if (!row.contains(key))
        return errors;
    const QString text = row.value(key).toString();
    const QString simple = text.simplified();
    if (simple.isEmpty()) {
        row.remove(key);
        return errors;
    }
    if (simple != text)
        row.insert(key, simple);
    if (simple == kAnchor || simple == kBridge)
        return errors;
    if (simple.compare(kAnchor, Qt::CaseInsensitive) == 0) {
        row.insert(key, kAnchor);
        return errors;
    }
    if (simple.compare(kBridge, Qt::CaseInsensitive) == 0) {
        row.insert(key, kBridge);
        return errors;
    }
    bool number = false;
    const int code = simple.toInt(&number, 10);
    if (!number)
        errors.append({line, column, simple, tr("Unknown type, allowed values are: ANCHOR, BRIDGE")});
    else if (code == 1)
        row.insert(key, kAnchor);
    else if (code == 4)
        row.insert(key, kBridge);
    else
        errors.append({line, column, QString::number(code), tr("Unknown type, allowed values are: 1, 4")});
    return errors;
}

QList<Anchor *> AnchorImport::areaAnchors() const
{
    QList<Anchor *> anchors;
    if (NodesModel *model = m_model ? m_model : documentModel()) {
        for (Anchor *anchor : model->getAnchors(QSet<QString>{m_sublocationUid})) {
            if (!anchor->isDeleted())
                anchors.append(anchor);
        }
    }
    return anchors;
}

QHash<QString, int> AnchorImport::getTargetCounter() const
{
    QHash<QString, int> counts;
    for (const Anchor *anchor : areaAnchors())
        ++counts[anchor->getName()];
    return counts;
}

QString AnchorImport::getKeyName() const
{
    return QStringLiteral("name");
}

QString AnchorImport::getKeyMac() const
{
    return QStringLiteral("mac_address");
}

QList<IProperties *> AnchorImport::existingObjects() const
{
    QList<IProperties *> objects;
    for (Anchor *anchor : areaAnchors())
        objects.append(anchor);
    return objects;
}

IProperties *AnchorImport::newObject(const QString &name) const
{
    auto *anchor = new Anchor();
    anchor->insert(QStringLiteral("name"), name);
    anchor->insert(QStringLiteral("sublocation_uid"), m_sublocationUid);
    return anchor;
}

bool AnchorImport::applyFields(IProperties *object, const Row &row, QString &changes) const
{
    bool changed = updateValue(object, row, QStringLiteral("type"), changes, tr("Type"), kAnchor);
    changed |= updateValue(object, row, QStringLiteral("loc_x"), changes, tr("X"), 0);
    changed |= updateValue(object, row, QStringLiteral("loc_y"), changes, tr("Y"), 0);
    changed |= updateValue(object, row, QStringLiteral("loc_z"), changes, tr("Z"), 0);
    return changed;
}

void AnchorImport::insertObject(IProperties *object)
{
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

QString AnchorImport::addedTag() const
{
    return tr("[anchor added]");
}

QString AnchorImport::updatedTag() const
{
    return tr("[anchor updated]");
}

QString AnchorImport::skippedTag() const
{
    return tr("[anchor skipped]");
}

QString AnchorImport::nameChangedText() const
{
    return tr("Anchor name changed from");
}
