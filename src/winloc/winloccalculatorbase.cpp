/*
 * Keeps the data of one localisation job and turns its error codes into text for the user. The
 * append methods fill the containers, initClusters and solve are the steps a subclass supplies,
 * and both report failure here. Errors gather in the order they are appended, and displayError
 * needs nothing but the Error itself, so it works without a calculator object.
 */
#include "winloc/winloccalculatorbase.h"

namespace {

// "\n%1\n\nSuggestions:" and one indented line per suggestion.
QString suggestions(const QStringList &lines)
{
    // The %1 stays in the text as a plain placeholder here; displayError puts the error's first
    // argument in its place.
    QString text = QStringLiteral("\n%1\n\n") + WinLocCalculatorBase::tr("Suggestions") + QLatin1Char(':');
    for (const QString &line : lines)
        text += QStringLiteral("\n    - ") + line;
    return text;
}

} // namespace

WinLocCalculatorBase::WinLocCalculatorBase(QObject *parent)
    : QObject(parent)
{
}

WinLocCalculatorBase::~WinLocCalculatorBase() = default;

bool WinLocCalculatorBase::initClusters()
{
    return false;
}

bool WinLocCalculatorBase::solve()
{
    return false;
}

void WinLocCalculatorBase::appendNeighbors(const QString &address, const QList<Neighbor> &list)
{
    // The test has to come before the insert below: afterwards the address would always be found
    // and never reach m_neighborOrder. A second list for an address therefore leaves the order
    // free of duplicates.
    if (!m_neighbors.contains(address))
        m_neighborOrder.append(address);
    m_neighbors.insert(address, list);
}

void WinLocCalculatorBase::appendError(int code, const QVariant &arg1, const QVariant &arg2)
{
    m_errors.append(Error{code, arg1, arg2});
}

QString WinLocCalculatorBase::displayError(const Error &error)
{
    // The code is filled in before any message is added, so arg() cannot take the %1 that
    // suggestions() brings along.
    QString text = tr("Error %1: ").arg(error.code);
    switch (error.code) {
    case Success:
        text += tr("Localization successful");
        break;
    case DeviceInfoMissing:
        text += tr("Device information missing");
        break;
    case NoRanges:
        text += tr("No ranges detected");
        break;
    case NoAnchorSelected:
        text += tr("No anchor selected");
        break;
    case NotEnoughRanges:
        text += tr("The following anchors did not return enough range measurements to position:")
                + suggestions({tr("Request range information for the anchor by right-clicking on the anchor and "
                                  "clicking 'Range reports'."),
                               tr("Check the anchor's connectivity."),
                               tr("Deselect the anchor and click 'Position' again to determine anchor positions "
                                  "without the anchor.")});
        break;
    case InsufficientRangeData:
        text += tr("Insufficient valid range data to calculate shape");
        break;
    case NotEnoughLockedRanges:
        text += tr("There are not enough range measurements between your locked and selected anchors to position "
                   "the anchors.")
                + suggestions({tr("Request range information for these anchors by right-clicking on the anchors "
                                  "and clicking 'Range reports'."),
                               tr("Lock more anchors before positioning this anchor.")});
        break;
    case ShapeFailed:
        text += tr("Unable to calculate shape");
        break;
    case PositionsFailed:
        text += tr("Unable to calculate positions");
        break;
    case LocalizationFailed:
        text += tr("WIN-localization Failed");
        break;
    // A code without a case gives just the prefix, for example "Error 42: ".
    default:
        break;
    }
    // With code 4 and arg1 "A1", the line after "to position:" becomes "A1". An unset argument
    // turns into an empty string, and texts without placeholders pass unchanged.
    text.replace(QLatin1String("%1"), error.arg1.toString());
    text.replace(QLatin1String("%2"), error.arg2.toString());
    return text;
}
