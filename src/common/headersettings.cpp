/*
 * Keeps a header's layout as two byte arrays under the caller's group, so a layout comes back only
 * when both calls name the same group.
 */
#include "common/headersettings.h"

#include <QHeaderView>
#include <QSettings>

namespace {
const QString kGeometry = QStringLiteral("header_geometry");
const QString kState = QStringLiteral("header_state");
}

bool HeaderSettings::restore(QHeaderView *header, const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    const QByteArray state = settings.value(kState).toByteArray();
    // A missing key reads as an empty array and is skipped, which leaves the header as it is.
    if (!geometry.isEmpty())
        header->restoreGeometry(geometry);
    if (!state.isEmpty())
        header->restoreState(state);
    return !geometry.isEmpty() || !state.isEmpty();
}

void HeaderSettings::save(const QHeaderView *header, const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(kGeometry, header->saveGeometry());
    settings.setValue(kState, header->saveState());
}
