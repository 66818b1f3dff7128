#include "document/uniquename.h"

QString findFreeName(const QSet<QString> &taken, const QString &wanted)
{
    // The counter always starts again from the wanted text, so "W (2)" that is taken
    // becomes "W (2) (2)". Counters stop at 1998; after that the wanted text comes back.
    const int lastCounter = 1998;
    if (!taken.contains(wanted))
        return wanted;
    for (int counter = 2; counter <= lastCounter; ++counter) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(wanted).arg(counter);
        if (!taken.contains(candidate))
            return candidate;
    }
    return wanted;
}
