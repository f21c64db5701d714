// What the encoder (pack.h) and the show's decoder of PackedStream both keep; the format is described in
// docs/pak-format.md.
#pragma once

#include <cstddef>

// What the gamma-coded length of a match with an explicit distance leaves out, by band: 2 below 128, 0 up to
// 1279, 1 up to 31999, 2 from 32000 on. Each band stores its lengths shorter by what it can never use.
constexpr std::size_t gammaLengthBonus(std::size_t distance) {
    return (distance >= 32000) + (distance >= 1280) + 2 * (distance < 128);
}
