#pragma once

#include "Support/RawValue.h"

#include <QJsonObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <set>

namespace quendle {

// One modifier key of the keyboard: its kind and which of the two keys it is.
struct ModifierKey {
    class Kind {
    public:
        enum Value { control, option, shift, command, fn, capsLock };
        QUENDLE_RAW_VALUE_ENUM(Kind, { control, u"control" }, { option, u"option" },
            { shift, u"shift" }, { command, u"command" }, { fn, u"fn" }, { capsLock, u"capsLock" })
        QString symbol() const;
        // The order in which key caps show modifiers: capsLock first, command last.
        int displayRank() const;
    };

    class Side {
    public:
        enum Value { left, right, only };
        QUENDLE_RAW_VALUE_ENUM(Side, { left, u"left" }, { right, u"right" }, { only, u"only" })
    };

    Kind kind;
    Side side;

    QString symbol() const { return kind.symbol(); }

    bool operator==(const ModifierKey& other) const
    {
        return kind == other.kind && side == other.side;
    }

    QJsonObject toJson() const;
    // Both keys required, each one of the raw values.
    static std::optional<ModifierKey> fromJson(const QJsonObject& object);

    // The display order: by kind alone, so the two keys of one kind are neither smaller nor
    // greater than each other.
    static bool displaysBefore(const ModifierKey& a, const ModifierKey& b)
    {
        return a.kind.displayRank() < b.kind.displayRank();
    }
};

// Sets of modifiers need a strict total order over kind and side; it carries no meaning.
struct ModifierKeyStorageOrder {
    bool operator()(const ModifierKey& a, const ModifierKey& b) const
    {
        if (a.kind != b.kind)
            return int(a.kind) < int(b.kind);
        return int(a.side) < int(b.side);
    }
};

using ModifierSet = std::set<ModifierKey, ModifierKeyStorageOrder>;
using ModifierKindSet = std::set<ModifierKey::Kind::Value>;

ModifierKindSet kindsOf(const ModifierSet& modifiers);

} // namespace quendle

template <> struct std::hash<quendle::ModifierKey> {
    size_t operator()(const quendle::ModifierKey& key) const noexcept
    {
        return size_t(int(key.kind) * 3 + int(key.side));
    }
};
