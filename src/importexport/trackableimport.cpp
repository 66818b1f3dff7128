#include "importexport/trackableimport.h"

#include "document/nodesmodel.h"
#include "document/trackableobject.h"

#include <QRegularExpression>

namespace {

const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kInterval = QStringLiteral("position_update_interval");
const QString kDefaultHeight = QStringLiteral("default_height");
const QString kMac = QStringLiteral("mac_address");

const QString kMobile = QStringLiteral("MOBILE");
const QString kNav = QStringLiteral("NAV");
const QString kAsset = QStringLiteral("ASSET");

// Every trackable of the model that is not flagged deleted, in the model's order.
QList<TrackableObject *> liveTrackables(const NodesModel *model)
{
    QList<TrackableObject *> trackables;
    if (!model)
        return trackables;
    for (TrackableObject *trackable : model->getAllTracks()) {
        if (!trackable->isDeleted())
            trackables.append(trackable);
    }
    return trackables;
}

} // namespace

TrackableImport::TrackableImport(QObject *parent, const QString &fileName,
                                 const QList<QHash<QString, QVariant>> &rows)
    : ObjectImport(parent, fileName, rows)
{
}

QString TrackableImport::getTitle() const
{
    return tr("Importing Trackables");
}

QString TrackableImport::getLabel(bool plural) const
{
    return plural ? tr("Trackables") : tr("Trackable");
}

void TrackableImport::run()
{
    runRows();
}

QList<ImportThread::Error> TrackableImport::checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const
{
    QList<Error> errors = checkNameValue(line, row, kName, tr("Name"), true);
    errors += reinitType(line, row, kType, tr("Type"));
    errors += reinitInterval(line, row, kInterval, tr("Interval"));
    errors += checkNumberValue(line, row, kDefaultHeight, tr("Def.Height"));
    errors += checkMacValue(line, row, kMac, tr("MAC"), macCounts, false);
    return errors;
}

QList<ImportThread::Error> TrackableImport::reinitType(int line, Row &row, const QString &key,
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
    for (const QString &type : {kMobile, kNav, kAsset}) {
        if (simple == type)
            return errors;
        if (simple.compare(type, Qt::CaseInsensitive) == 0) {
            row.insert(key, type);
            return errors;
        }
    }
    bool number = false;
    const int code = simple.toInt(&number, 10);
    if (!number)
        errors.append({line, column, simple, tr("Unknown type, allowed values are: MOBILE, NAV, ASSET")});
    else if (code == 2)
        row.insert(key, kMobile);
    else if (code == 5)
        row.insert(key, kNav);
    else
        errors.append({line, column, QString::number(code), tr("Unknown type, allowed values are: 2, 5")});
    return errors;
}

QList<ImportThread::Error> TrackableImport::reinitInterval(int line, Row &row, const QString &key,
                                                           const QString &column) const
{
    static const QRegularExpression format(
            QRegularExpression::anchoredPattern(QStringLiteral("([-+]?[0-9]*\\.?[0-9]+)\\s*([smhd]?)\\s*")),
            QRegularExpression::CaseInsensitiveOption);
    QList<Error> errors;
    if (!row.contains(key))
        return errors;
    const QString simple = row.value(key).toString().simplified();
    if (simple.isEmpty()) {
        row.remove(key);
        return errors;
    }
    const QRegularExpressionMatch match = format.match(simple);
    if (!match.hasMatch()) {
        errors.append({line, column, simple, tr("Invalid interval format")});
        return errors;
    }
    const QString unit = match.captured(2).toLower();
    double factor = 1.0;
    if (unit == QLatin1String("m"))
        factor = 60.0;
    else if (unit == QLatin1String("h"))
        factor = 3600.0;
    else if (unit == QLatin1String("d"))
        factor = 86400.0;
    row.insert(key, match.captured(1).toDouble() * factor);
    return errors;
}

QHash<QString, int> TrackableImport::getTargetCounter() const
{
    QHash<QString, int> counts;
    for (const TrackableObject *trackable : liveTrackables(m_model ? m_model : documentModel()))
        ++counts[trackable->getName()];
    return counts;
}

QString TrackableImport::getKeyName() const
{
    return kName;
}

QString TrackableImport::getKeyMac() const
{
    return kMac;
}

QList<IProperties *> TrackableImport::existingObjects() const
{
    QList<IProperties *> objects;
    for (TrackableObject *trackable : liveTrackables(m_model))
        objects.append(trackable);
    return objects;
}

IProperties *TrackableImport::newObject(const QString &name) const
{
    // The constructor's type, default height, interval and category are what a row is
    // compared with, and what a change text shows as the previous values.
    auto *trackable = new TrackableObject();
    trackable->insert(kName, name);
    return trackable;
}

bool TrackableImport::applyFields(IProperties *object, const Row &row, QString &changes) const
{
    bool changed = updateValue(object, row, kType, changes, tr("Type"), kNav);
    changed |= updateValue(object, row, kDefaultHeight, changes, tr("Def.Height"),
                           TrackableObject::DefaultDefaultHeight);
    // An asset reports no position of its own, so it has no update interval.
    if (object->value(kType).toString() != kAsset)
        changed |= updateValue(object, row, kInterval, changes, tr("Interval"), TrackableObject::DefaultUpdateInterval);
    else
        object->remove(kInterval);
    return changed;
}

void TrackableImport::insertObject(IProperties *object)
{
    m_model->insertTrack(static_cast<TrackableObject *>(object), true);
}

void TrackableImport::updateObject(IProperties *object)
{
    m_model->updateTrack(static_cast<TrackableObject *>(object), true);
}

void TrackableImport::makeNameUnique(IProperties *object)
{
    m_model->checkTrackableName(static_cast<TrackableObject *>(object));
}

QString TrackableImport::addedTag() const
{
    return tr("[trackable added]");
}

QString TrackableImport::updatedTag() const
{
    return tr("[trackable updated]");
}

QString TrackableImport::skippedTag() const
{
    return tr("[trackable skipped]");
}

QString TrackableImport::nameChangedText() const
{
    return tr("Trackable name changed from");
}
