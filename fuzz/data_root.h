// The loader fuzzers' DATA folder: a fresh folder below /tmp, removed at exit, that each input is written into.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "resources/datapath.h"

inline std::string& fuzzRoot() {
    static std::string root;
    return root;
}

// Makes the folder with `below` inside it (the data root, fuzzData()), and silences the loaders' error lines.
inline void makeFuzzRoot(const char* name, const char* below) {
    std::string folder = std::string("/tmp/lantern-fuzz-") + name + "-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    fuzzRoot() = folder;
    std::filesystem::create_directories(folder + "/" + below);
    std::atexit([] { std::filesystem::remove_all(fuzzRoot()); });
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

inline DataFolder fuzzData() { return DataFolder(fuzzRoot()); }

inline void writeFuzzFile(const std::string& relative, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen((fuzzRoot() + "/" + relative).c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}
