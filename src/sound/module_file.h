// Reading a module file whole, for the desktop mixer and for the browser's player alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Far above any module a group would ship; the reader and the maker's check refuse a larger file.
constexpr std::size_t LargestModuleFile = std::size_t(64) << 20;

// False for a missing, empty or unreadable file, or one too large to be a module.
bool readModuleFile(const std::string& path, std::vector<char>& bytes);
