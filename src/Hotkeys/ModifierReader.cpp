#include "ModifierReader.h"

namespace quendle {

namespace {

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

constexpr std::uint64_t secondaryFunctionBit = 0x800000;
constexpr std::uint64_t capsLockBit = 0x10000;

struct GenericMask {
    std::uint64_t mask;
    Kind kind;
};

constexpr std::array<GenericMask, 4> genericMasks { {
    { 0x40000, Kind::control },
    { 0x20000, Kind::shift },
    { 0x80000, Kind::option },
    { 0x100000, Kind::command },
} };

} // namespace

const std::array<ModifierReader::DeviceBit, 8>& ModifierReader::deviceBits()
{
    static const std::array<DeviceBit, 8> bits { {
        { 0x1, { Kind::control, Side::left } },
        { 0x2000, { Kind::control, Side::right } },
        { 0x2, { Kind::shift, Side::left } },
        { 0x4, { Kind::shift, Side::right } },
        { 0x20, { Kind::option, Side::left } },
        { 0x40, { Kind::option, Side::right } },
        { 0x8, { Kind::command, Side::left } },
        { 0x10, { Kind::command, Side::right } },
    } };
    return bits;
}

ModifierSet ModifierReader::modifiers(std::uint64_t flags)
{
    ModifierSet held;
    // A sided bit is enough by itself: flags of 0x4 give right shift even without the shift mask
    // 0x20000.
    for (const auto& [bit, key] : deviceBits()) {
        if (flags & bit)
            held.insert(key);
    }
    for (const GenericMask& generic : genericMasks) {
        if ((flags & generic.mask) != generic.mask)
            continue;
        const bool hasKind
            = held.count({ generic.kind, Side::left }) || held.count({ generic.kind, Side::right });
        // A kind without a side is taken as the left key. Flags of 0x20000 give left shift, while
        // 0x20004 already gave right shift above and gain no second key. This is why the sided
        // bits must be read first.
        if (!hasKind)
            held.insert({ generic.kind, Side::left });
    }
    if (flags & secondaryFunctionBit)
        held.insert({ Kind::fn, Side::only });
    if (flags & capsLockBit)
        held.insert({ Kind::capsLock, Side::only });
    return held;
}

std::uint64_t ModifierReader::genericFlags(const ModifierKindSet& kinds)
{
    std::uint64_t flags = 0;
    for (const GenericMask& generic : genericMasks) {
        if (kinds.count(generic.kind))
            flags |= generic.mask;
    }
    if (kinds.count(Kind::fn))
        flags |= secondaryFunctionBit;
    if (kinds.count(Kind::capsLock))
        flags |= capsLockBit;
    return flags;
}

} // namespace quendle
