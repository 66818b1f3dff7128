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

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// An interval cell in its plain form, as nearly every file writes it: a number of ASCII digits
// with an optional sign and point, then at most one space and one of the unit letters. The
// number's text and the unit (or a null character) come back; a cell of any other form is
// left to the full format. The text is simplified: no white space at either end, no run of it.
bool readPlainInterval(const QString &text, QStringRef &number, QChar &unit)
{
    const int size = text.size();
    int at = 0;
    if (at < size && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+')))
        ++at;
    int digits = 0;
    while (at < size && isDigit(text.at(at))) {
        ++at;
        ++digits;
    }
    if (at < size && text.at(at) == QLatin1Char('.')) {
        ++at;
        digits = 0;
        while (at < size && isDigit(text.at(at))) {
            ++at;
            ++digits;
        }
    }
    // The format wants a digit last in the number.
    if (digits == 0)
        return false;
    number = text.leftRef(at);
    unit = QChar();
    if (at < size && text.at(at) == QLatin1Char(' '))
        ++at;
    if (at < size && QStringLiteral("smhdSMHD").contains(text.at(at)))
        unit = text.at(at++).toLower();
    return at == size;
}

} // namespace

TrackableImport::TrackableImport(QObject *parent, const QString &fileName,
                                 QList<QHash<QString, QVariant>> rows)
    : ObjectImport(parent, fileName, std::move(rows))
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

QString TrackableImport::countOf(int count) const
{
    return tr("%Ln trackables", nullptr, count);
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
    QStringRef number;
    QChar unit;
    QString matchedNumber;
    if (!readPlainInterval(simple, number, unit)) {
        const QRegularExpressionMatch match = format.match(simple);
        if (!match.hasMatch()) {
            errors.append({line, column, simple, tr("Invalid interval format")});
            return errors;
        }
        matchedNumber = match.captured(1);
        number = QStringRef(&matchedNumber);
        const QString letter = match.captured(2).toLower();
        unit = letter.size() == 1 ? letter.at(0) : QChar();
    }
    double factor = 1.0;
    if (unit == QLatin1Char('m'))
        factor = 60.0;
    else if (unit == QLatin1Char('h'))
        factor = 3600.0;
    else if (unit == QLatin1Char('d'))
        factor = 86400.0;
    row.insert(key, number.toDouble() * factor);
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
