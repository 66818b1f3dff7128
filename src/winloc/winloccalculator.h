#pragma once

#include "winloc/winloccalculatorbase.h"

class IProperties;

// The self-localisation solver's job: grouping anchors into clusters over their neighbour
// lists when an area's tree is built, and solving a calculation run.
class WinLocCalculator : public WinLocCalculatorBase
{
    Q_OBJECT
public:
    explicit WinLocCalculator(QObject *parent = nullptr);

    // Groups the neighbour table into clusters: the connected components of the neighbour
    // relation, found in the order the addresses were entered; always true.
    bool initClusters() override;

    // Places the selected, unlocked devices from the locked ones and the ranges among them;
    // on failure leaves every device as it was and reports why.
    bool solve() override;

    // A range whose bias is more than a metre either way.
    static bool HasRangeError(const IProperties *range);
    static constexpr double kRangeErrorLimit = 1000.0;
};
