#include "resources/datapath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <string_view>

namespace {

std::string root = ".";

// The entry of folder whose name equals part ignoring case; an exact match wins.
std::string findEntry(const std::string& folder, const std::string& part) {
    struct stat st;
    std::string exact = folder + "/" + part;
    if (stat(exact.c_str(), &st) == 0) return part;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

void setDataRoot(const std::string& newRoot) { root = newRoot.empty() ? "." : newRoot; }

const std::string& dataRoot() { return root; }

std::string resolveDataPath(const char* dosPath) {
    std::string path = root;
    std::string_view rest(dosPath);
    while (!rest.empty()) {
        size_t cut = rest.find_first_of("\\/");
        std::string part(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};  // names stay below the data root
        std::string entry = findEntry(path, part);
        if (entry.empty()) return {};
        path += "/" + entry;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return path;
}
