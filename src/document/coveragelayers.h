#pragma once

#include <QList>

class CoverageLayer;

// What the project file holds of the coverage model: the longest connector the automatic
// schedule may draw for 1D and 2D shapes (millimetres) and the layers, in file order.
struct CoverageLayers {
    static constexpr int DefaultMaxConnectorLength1DMm = 80000;
    static constexpr int DefaultMaxConnectorLength2DMm = 50000;

    int maxConnectorLength1DMm = DefaultMaxConnectorLength1DMm;
    int maxConnectorLength2DMm = DefaultMaxConnectorLength2DMm;
    QList<CoverageLayer *> layers;
};
