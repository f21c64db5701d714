// The invitation text as the program holds it: InviteText's 25000 bytes, shown in twelve pages of 2000.
#pragma once

#include <cstddef>

constexpr std::size_t InviteTextSize = 25000;
constexpr std::size_t TextPageBytes = 2000;
constexpr std::size_t TextPageCount = 12;

// The text window copies whole pages out of InviteText.
static_assert(TextPageCount * TextPageBytes <= InviteTextSize);
