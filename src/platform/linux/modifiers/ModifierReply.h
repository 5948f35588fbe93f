#pragma once

#include <cstdint>

// What brisko-modifiers and its clients say to each other on its stream
// socket: a client writes one byte (any value) per question, and the service
// writes back one byte for each, the modifiers held on the keyboards of the
// asking user's seat as these bits. A peer the service will not answer finds
// its connection closed, and nothing else.
namespace ModifierReply {

inline constexpr std::uint8_t shift = 1U << 0;
inline constexpr std::uint8_t control = 1U << 1;
inline constexpr std::uint8_t alt = 1U << 2;
inline constexpr std::uint8_t super = 1U << 3;

inline constexpr std::uint8_t question = '?';

// Where the system's socket unit listens (packaging/brisko-modifiers.socket).
inline constexpr const char* socketPath = "/run/brisko-modifiers.socket";

} // namespace ModifierReply
