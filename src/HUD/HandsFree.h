#pragma once

#include <QString>
#include <optional>

namespace quendle {

// The status of a running hands-free recording, rebuilt by the coordinator on every meter tick
// and shown by the overlay and the status menu.
struct HandsFree {
    struct MenuLine {
        QString text;
        bool warning = false;
        bool operator==(const MenuLine&) const = default;
    };

    // Key caps of the toggle hotkey joined together; none when the toggle action has no hotkey.
    std::optional<QString> stopKeys;
    double elapsed = 0;
    // Seconds left before the silence auto-stop; present once the silence lasted long enough.
    std::optional<double> stopsIn;
    bool lastMinute = false;
    bool showsHint = false;

    HandsFree() = default;
    // `silence` is the time since speech was last heard; the limits are in seconds. Times that
    // are not finite count as zero.
    HandsFree(std::optional<QString> stopKeys, double elapsed, double silence, double maxDuration,
        double silenceAutoStop);

    // Whole minutes, a colon and two-digit seconds, rounded down; never below 0:00.
    static QString clock(double seconds);
    MenuLine menuLine() const;

    bool operator==(const HandsFree&) const = default;
};

} // namespace quendle
