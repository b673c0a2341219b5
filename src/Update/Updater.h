#pragma once

#include "Update/UpdateFeed.h"

#include <optional>

namespace quendle {

// The self-updater. Its state is what the status menu shows.
class Updater {
public:
    class State {
    public:
        enum class Kind { available, idle, checking, installing };

        State() = default;
        static State available(UpdateFeed feed) { return State(Kind::available, std::move(feed)); }
        static State idle() { return State(Kind::idle); }
        static State checking() { return State(Kind::checking); }
        static State installing() { return State(Kind::installing); }

        Kind kind() const { return m_kind; }
        // The update that can be installed; present exactly when the kind is `available`.
        const std::optional<UpdateFeed>& feed() const { return m_feed; }

        bool operator==(const State&) const = default;

    private:
        explicit State(Kind kind, std::optional<UpdateFeed> feed = std::nullopt)
            : m_kind(kind)
            , m_feed(std::move(feed))
        {
        }
        Kind m_kind = Kind::idle;
        std::optional<UpdateFeed> m_feed;
    };
};

} // namespace quendle
