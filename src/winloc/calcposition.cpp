/*
 * Computes a position from range measurements: it drops weak readings, converts the rest to the
 * solver's coarser units, runs trim_solver and scales the result back to millimetres. The output
 * position is written only on success.
 */
#include "winloc/calcposition.h"

#include "winloc/positionengine.h"

#include <QList>
#include <QPoint>

#include <algorithm>
#include <vector>

namespace {

constexpr int kMinQuality = 20;
// Millimetres beyond about 16 km are held at the limit: the engine's units stay in range.
constexpr int kMillimetreLimit = 1 << 24;

int clampMm(int v)
{
    return std::clamp(v, -kMillimetreLimit, kMillimetreLimit);
}

} // namespace

bool CalcPosition::Execute(const QList<Measurement> &measurements, int z, QPoint &position)
{
    std::vector<Measurement> kept;
    kept.reserve(size_t(measurements.size()));
    for (const Measurement &m : measurements) {
        if (m.quality >= kMinQuality)
            kept.push_back(m);
    }
    // With too many readings the best are kept; the stable sort lets earlier ones win among equal
    // quality.
    if (int(kept.size()) > kPeMaxRecords) {
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Measurement &a, const Measurement &b) { return a.quality > b.quality; });
        kept.resize(kPeMaxRecords);
    }
    // The solver receives the readings from weakest to strongest.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Measurement &a, const Measurement &b) { return a.quality < b.quality; });

    std::vector<PeRecord> records(kept.size(), PeRecord{});
    for (size_t i = 0; i < kept.size(); ++i) {
        const Measurement &m = kept[i];
        PeRecord &record = records[i];
        // Coordinates go in steps of 4 mm and ranges in steps of 2 mm: 1000 becomes 250 and 500.
        record.x1 = record.x2 = clampMm(m.x) >> 2;
        record.y1 = record.y2 = clampMm(m.y) >> 2;
        record.z1 = record.z2 = clampMm(m.z) >> 2;
        record.measured = clampMm(m.range) >> 1;
        record.quality = std::min(m.quality, 100);
        record.offset = 0;
        record.use = 1;
    }
    PeResult previous{};
    PeResult result{};
    // Height goes in steps of 16 mm, like the result: 63 comes back as 1008. With no readings left
    // the count is 0 and result.valid decides.
    trim_solver(2, 2, clampMm(z) >> 4, &previous, uint8_t(records.size()), records.data(), &result);
    if (!result.valid)
        return false;
    position = QPoint(result.x * 16, result.y * 16);
    return true;
}
