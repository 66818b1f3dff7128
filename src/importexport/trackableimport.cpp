#include "importexport/trackableimport.h"

#include "document/nodesmodel.h"
#include "document/trackableobject.h"

#include <QRegularExpression>

namespace {

const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kInterval = QStringLiteral("position_update_interval");
const QString kDefaultHeight = QStringLiteral("default_height");

const QString kMobile = QStringLiteral("MOBILE");
const QString kNav = QStringLiteral("NAV");
const QString kAsset = QStringLiteral("ASSET");

} // namespace

TrackableImport::TrackableImport(QObject *parent, const QString &fileName,
                                 const QList<QHash<QString, QVariant>> &rows)
    : ObjectImport(parent, fileName, rows)
    , m_typeText(tr("Type"))
    , m_intervalText(tr("Interval"))
    , m_heightText(tr("Def.Height"))
{
    m_types = {{kMobile, kNav, kAsset},
               {{2, kMobile}, {5, kNav}},
               tr("Unknown type, allowed values are: MOBILE, NAV, ASSET"),
               tr("Unknown type, allowed values are: 2, 5")};
    m_texts = {tr("[trackable added]"), tr("[trackable updated]"), tr("[trackable skipped]"),
               tr("Trackable name changed from")};
}

QString TrackableImport::getTitle() const
{
    return tr("Importing Trackables");
}

QString TrackableImport::getLabel(bool plural) const
{
    return plural ? tr("Trackables") : tr("Trackable");
}

QList<ImportThread::Error> TrackableImport::checkFields(int line, Row &row) const
{
    QList<Error> errors = reinitInterval(line, row, kInterval, m_intervalText);
    errors += checkNumberValue(line, row, kDefaultHeight, m_heightText);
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
    const QString simple = simplifiedText(row.value(key).toString());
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

QList<IProperties *> TrackableImport::existingObjects() const
{
    NodesModel *model = importModel();
    return model ? liveObjects(model->getAllTracks()) : QList<IProperties *>();
}

IProperties *TrackableImport::newObject(const QString &name) const
{
    // The constructor's type, default height, interval and category are what a row is
    // compared with, and what a change text shows as the previous values.
    auto *trackable = new TrackableObject();
    trackable->insert(kName, name);
    return trackable;
}

bool TrackableImport::applyFields(IProperties *object, const Row &row, QString *changes) const
{
    bool changed = updateValue(object, row, kType, changes, m_typeText, kNav);
    changed |= updateValue(object, row, kDefaultHeight, changes, m_heightText, TrackableObject::DefaultDefaultHeight);
    // An asset reports no position of its own, so it has no update interval.
    if (object->value(kType).toString() != kAsset)
        changed |= updateValue(object, row, kInterval, changes, m_intervalText, TrackableObject::DefaultUpdateInterval);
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
