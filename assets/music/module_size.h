// How long a module file says it is: libopenmpt plays a file cut inside its samples without a word, the missing
// sound as silence, so the maker's check compares the file with what its own headers ask for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The bytes the headers of an XM, MOD, S3M or IT module ask for (at least: data a format may put after its
// samples is not counted); nothing for another format.
std::optional<std::uint64_t> moduleSize(const std::vector<std::uint8_t>& bytes);
