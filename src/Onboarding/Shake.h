#pragma once

namespace quendle {

// The sideways shake of a rejected code: as `times` runs from n to n + 1 the content swings
// twice up to 6 points to either side and comes back to rest where it started.
class Shake {
public:
    explicit Shake(double times)
        : times(times)
    {
    }

    double times;
    // The horizontal offset in points; there is no vertical one.
    double offset() const;

    static constexpr int amplitude = 6;
    static constexpr int durationMs = 350;
};

} // namespace quendle
