/*
 * Maps DOS-style data names onto the real file system and picks the root folder they are read
 * from. chooseDataFolder settles the root; resolve and describeMissing then walk a name part by
 * part, because a part's real spelling must be known before the next can be looked up below it.
 * Both stop at the first part without a match. No lookup is cached, so each call asks the disk
 * again.
 */
#include "resources/datapath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The entry of folder whose name equals part ignoring case; an exact match wins.
std::string findEntry(const std::string& folder, const std::string& part) {
    struct stat st;
    std::string exact = folder + "/" + part;
    // This also spares the directory scan when the case already matches. Otherwise the first match
    // in readdir order wins, which is no fixed order for names differing only in case.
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

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls visit(folder, part) for each part of a DOS path, stopping where it returns false.
template <typename Visit>
void walkParts(const char* dosPath, Visit visit) {
    std::string_view rest(dosPath);
    while (!rest.empty()) {
        size_t cut = rest.find_first_of("\\/");
        std::string part(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        // Leading and doubled separators give empty parts, so "\DATA\\GFX" walks DATA, then GFX.
        if (part.empty() || part == ".") continue;
        if (!visit(part)) return;
    }
}

}  // namespace

bool hasDataFolder(const std::string& folder) {
    std::string entry = findEntry(folder, "DATA");
    return !entry.empty() && isFolder(folder + "/" + entry);
}

std::string DataFolder::resolve(const char* dosPath) const {
    std::string path = root_;
    bool found = true;
    walkParts(dosPath, [&](const std::string& part) {
        std::string entry = part == ".." ? std::string() : findEntry(path, part);  // names stay below the root
        found = !entry.empty();
        if (found) path += "/" + entry;
        return found;
    });
    struct stat st;
    // A name that ends at a folder also gives the empty string.
    if (!found || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return path;
}

std::string DataFolder::describeMissing(const char* dosPath) const {
    std::string path = root_, missing;
    walkParts(dosPath, [&](const std::string& part) {
        std::string entry = part == ".." ? std::string() : findEntry(path, part);
        if (entry.empty()) {
            missing = part;
            return false;
        }
        path += "/" + entry;
        return true;
    });
    if (missing.empty()) return absolutePath(path) + " is not a readable file";
    std::string message = missing + " not found in " + absolutePath(path);
    // The path still equals the root only when the first part failed. With two places tried, i = 0
    // adds ", " and i = 1 adds " or ".
    if (path == root_)
        for (std::size_t i = 0; i < alsoTried_.size(); ++i)
            message += (i + 1 < alsoTried_.size() ? ", " : " or ") + alsoTried_[i];
    return message;
}

std::string absolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

DataFolder chooseDataFolder(const std::string& currentFolder, const std::string& programPath) {
    if (hasDataFolder(currentFolder)) return DataFolder(currentFolder);
    // PREFIX/bin/lantern and PREFIX/lib/lantern/lantern-show read PREFIX/share/lantern/DATA.
    std::string folder = programPath.substr(0, programPath.rfind('/'));
    std::vector<std::string> tried;
    // For /usr/lib/lantern/lantern-show, folder starts as /usr/lib/lantern and the rounds cut it
    // to /usr/lib, then /usr, trying share/lantern below each. From /usr/bin the first round
    // already reaches /usr.
    for (int up = 0; up < 2; ++up) {
        size_t slash = folder.rfind('/');
        if (slash == std::string::npos) break;
        folder.resize(slash);
        if (hasDataFolder(folder + "/share/lantern")) return DataFolder(folder + "/share/lantern");
        tried.push_back(folder + "/share/lantern");
    }
    DataFolder fallback(currentFolder);
    fallback.alsoTried_ = std::move(tried);
    return fallback;
}

std::string runningProgram() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length; failure
    // gives -1.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}
