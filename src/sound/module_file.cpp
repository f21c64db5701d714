#include "sound/module_file.h"

#include <cstdio>

namespace {

constexpr long MaxModuleBytes = 64L << 20;

}  // namespace

bool readModuleFile(const std::string& path, std::vector<char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    bool ok = size > 0 && size <= MaxModuleBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}
