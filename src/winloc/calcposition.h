#pragma once

#include <QtContainerFwd>

class QPoint;

// Where a point at a known height stands, from its distances to reference points.
class CalcPosition
{
public:
    // One measured distance; millimetres. std is carried but not used. quality is 0..100:
    // measurements below 20 are ignored, the others weigh by it.
    struct Measurement
    {
        int x = 0;
        int y = 0;
        int z = 0;
        int range = 0;
        int std = 0;
        int quality = 0;
    };

    // The position (mm, on a 16 mm grid) at height z (mm) that the measurements agree on,
    // dropping the worst ones while the fit is poor. False, and position untouched, with fewer
    // than three usable measurements or when the best fit still leaves a residual above 1.6 m.
    // Of more than 255 usable measurements, the 255 of highest quality are used (equal
    // qualities in the given order).
    static bool Execute(const QList<Measurement> &measurements, int z, QPoint &position);
};
