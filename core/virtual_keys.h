#pragma once
// The virtual-key codes that the programs poll, claim or take as defaults, one home for all.
//
// They live in core, the lowest layer, because every layer that names a key may include core:
// core itself reads keys by these codes through its key-state interface (core/host.h), the
// settings give their default keys in them and may not include the platform, and the forms and
// tools above poll them through the input port. The codes are fixed numbers of the system's key
// list, so no system header is needed to name them.
#include <cstdint>

namespace core {

inline constexpr int32_t kVkLeftButton = 1;   ///< the left mouse button
inline constexpr int32_t kVkRightButton = 2;  ///< the right mouse button
inline constexpr int32_t kVkTab = 9;
inline constexpr int32_t kVkEscape = 27;
inline constexpr int32_t kVkLeft = 37;   ///< arrow left
inline constexpr int32_t kVkUp = 38;     ///< arrow up
inline constexpr int32_t kVkRight = 39;  ///< arrow right
inline constexpr int32_t kVkDown = 40;   ///< arrow down
inline constexpr int32_t kVkA = 65;
inline constexpr int32_t kVkC = 67;
inline constexpr int32_t kVkD = 68;
inline constexpr int32_t kVkE = 69;
inline constexpr int32_t kVkQ = 81;
inline constexpr int32_t kVkS = 83;
inline constexpr int32_t kVkV = 86;
inline constexpr int32_t kVkW = 87;
inline constexpr int32_t kVkX = 88;
inline constexpr int32_t kVkZ = 90;
inline constexpr int32_t kVkF1 = 112;
inline constexpr int32_t kVkF2 = 113;
inline constexpr int32_t kVkF3 = 114;
inline constexpr int32_t kVkOem3 = 192;  ///< the key left of 1 on a US layout

}  // namespace core
