// Reading a module file whole, for the desktop mixer and for the browser's player alike.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Far above any module a group would ship; the reader and the maker's check refuse a larger file.
constexpr std::size_t LargestModuleFile = std::size_t(64) << 20;

struct MusicModule {
    std::vector<char> bytes;
};

// The module file at path; null for a missing, empty or unreadable file, or one too large to be a module.
// Nothing is reported.
std::unique_ptr<MusicModule> readModule(const std::string& path);
