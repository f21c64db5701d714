// Data file names are DOS paths ("DATA\GFX\LTN.PAK"): resolved below the data root with '\' as the
// separator, each part matched without regard to letter case, so a DATA folder from a DOS disk loads as it is.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Whether folder holds a DATA folder (any letter case).
bool hasDataFolder(const std::string& folder);

// The folder that holds DATA, and where else it was looked for.
class DataFolder {
public:
    explicit DataFolder(std::string root = ".") : root_(root.empty() ? "." : std::move(root)) {}

    const std::string& root() const { return root_; }

    // The real path of an existing file, or an empty string when no file matches.
    std::string resolve(const char* dosPath) const;

    // For a name that does not resolve: "PANEL.PAK not found in /abs/DATA/GFX", naming the first part missing and
    // the folder it was looked for in; a DATA missing from the folder chooseDataFolder fell back to is named
    // missing from the installed places it tried too ("DATA not found in /tmp, /usr/lib/share/lantern or
    // /usr/share/lantern").
    std::string describeMissing(const char* dosPath) const;

private:
    friend DataFolder chooseDataFolder(const std::string& currentFolder, const std::string& programPath);

    std::string root_;
    std::vector<std::string> alsoTried_;  // the installed places looked in vain, when root_ is the fallback
};

// The folder to read DATA from: the current folder when it has a DATA folder (any letter case), else the
// installed data (PREFIX/share/lantern for PREFIX/bin/lantern or PREFIX/lib/lantern/lantern-show), else the
// current folder.
DataFolder chooseDataFolder(const std::string& currentFolder, const std::string& programPath);

// The path of the running program (from /proc/self/exe), or an empty string.
std::string runningProgram();

// The path made absolute where it exists, for messages.
std::string absolutePath(const std::string& path);
