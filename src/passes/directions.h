#pragma once
// The eight Anti Line directions, named after the buttons: the arrow shows where the colour moves,
// so a line pixel takes the colour of its neighbour at (x+dx, y+dy), the pixel the arrow comes from.

#include <array>
#include <cstddef>
#include <string_view>

namespace orbasel {

enum class AntiLineDirection { DownRight, Down, DownLeft, Right, Left, UpRight, Up, UpLeft };

struct AntiLineDirectionInfo {
    AntiLineDirection direction;
    std::string_view name;   // the batch tool's name
    std::string_view arrow;  // UTF-8
    int dx, dy;
};

// In the order of the buttons, row by row.
inline constexpr std::array<AntiLineDirectionInfo, 8> kAntiLineDirections{{
    {AntiLineDirection::DownRight, "down-right", "\u2198", -1, -1},
    {AntiLineDirection::Down, "down", "\u2193", 0, -1},
    {AntiLineDirection::DownLeft, "down-left", "\u2199", +1, -1},
    {AntiLineDirection::Right, "right", "\u2192", -1, 0},
    {AntiLineDirection::Left, "left", "\u2190", +1, 0},
    {AntiLineDirection::UpRight, "up-right", "\u2197", -1, +1},
    {AntiLineDirection::Up, "up", "\u2191", 0, +1},
    {AntiLineDirection::UpLeft, "up-left", "\u2196", +1, +1},
}};

// The enum's values are the table's indexes; the buttons and DirectionInfo rely on it.
constexpr bool DirectionsInTableOrder() noexcept {
    for (std::size_t i = 0; i < kAntiLineDirections.size(); ++i)
        if (static_cast<std::size_t>(kAntiLineDirections[i].direction) != i) return false;
    return true;
}
static_assert(DirectionsInTableOrder());

constexpr const AntiLineDirectionInfo& DirectionInfo(AntiLineDirection d) noexcept {
    return kAntiLineDirections[static_cast<std::size_t>(d)];
}

// nullptr for a name that is not in the table.
constexpr const AntiLineDirectionInfo* FindAntiLineDirection(std::string_view name) noexcept {
    for (const auto& info : kAntiLineDirections)
        if (info.name == name) return &info;
    return nullptr;
}

// The AUTO cycles: the passes of one cycle in their order, which their captions show.
inline constexpr std::array<AntiLineDirection, 4> kAutoCycleA{AntiLineDirection::Right, AntiLineDirection::Left,
                                                              AntiLineDirection::Down, AntiLineDirection::Up};
inline constexpr std::array<AntiLineDirection, 4> kAutoCycleB{AntiLineDirection::DownRight, AntiLineDirection::DownLeft,
                                                              AntiLineDirection::UpRight, AntiLineDirection::UpLeft};

}  // namespace orbasel
