#pragma once

#include "winloc/winloccalculatorbase.h"

#include <QPointF>
#include <QVector>

// Generated anchor layouts for the self-localisation solver: a hall of anchors on a jittered
// grid, ranges measured between the pairs within reach (exact, noisy, or with outliers), and
// the least-squares optimum a Gauss-Newton reaches from the true positions (the floor no
// solver can beat on the same ranges).
struct WinLocHall
{
    struct Options
    {
        int anchors = 30;
        double spacingMm = 7000;
        double reachMm = 15000;
        int locked = 3;            // spread far apart
        double sigmaMm = 0;        // noise of the ranges
        double outlierShare = 0;   // share of ranges off by 1 to 3 m
        double hintOffsetMm = 500; // hints this far off the truth, in random directions
        quint32 seed = 1;
    };
    struct Measured
    {
        int a = 0;
        int b = 0;
        int range = 0;
        bool outlier = false;
    };

    QVector<QString> macs;
    QVector<QPointF> truth;
    QVector<QPointF> hints;
    QVector<int> z;
    QVector<bool> locked;
    QVector<Measured> ranges;
    int stdMm = 20;

    static WinLocHall generate(const Options &options);
    // Loads the hall into a calculator: every anchor a device, locked ones at their truth,
    // the others selected; the ranges (without the outliers when asked).
    void fill(WinLocCalculatorBase &calculator, bool withoutOutliers = false) const;
    // The weighted least-squares optimum from the truth, locked anchors held, on the ranges
    // (without the outliers when asked), in plan positions per anchor.
    QVector<QPointF> floorSolution(bool withoutOutliers = false) const;
    // One Gauss-Newton iteration's work on these devices and ranges (Jacobian, normal
    // equations, their solution) from the truth: the floor of the solver's benchmark.
    void oneGaussNewtonIteration() const;
};
