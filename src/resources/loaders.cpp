#include "resources/loaders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "resources/datapath.h"
#include "resources/depack.h"

std::uint8_t* InviteText = nullptr;

namespace {

std::unique_ptr<std::uint8_t[]> inviteStorage;
int allocationsUntilFailure = 0;

using Buffer = std::unique_ptr<std::uint8_t[]>;

// A zero-filled buffer; throws std::bad_alloc when it cannot be had (or a test says so).
Buffer allocate(std::size_t size) {
    if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw std::bad_alloc();
    return std::make_unique<std::uint8_t[]>(size);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Standard output keeps the system's own lines; standard error says which file and where.
File openDataFile(const char* dosPath) {
    std::string path = resolveDataPath(dosPath);
    File file(path.empty() ? nullptr : std::fopen(path.c_str(), "rb"));
    if (!file) std::fprintf(stderr, "lantern: %s\n", describeMissing(dosPath).c_str());
    return file;
}

void explainUnpackFailure(const char* dosPath) {
    std::fprintf(stderr, "lantern: %s would not unpack (damaged, or not a packed file)\n",
                 absolutePath(resolveDataPath(dosPath)).c_str());
}

std::size_t fileLength(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    long length = std::ftell(f);
    std::rewind(f);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

}  // namespace

std::vector<std::string> loadCredits(const char* const fallback[3]) {
    std::vector<std::string> lines(fallback, fallback + 3);
    const std::string path = resolveDataPath("DATA\\CREDITS.TXT");
    File file(path.empty() ? nullptr : std::fopen(path.c_str(), "rb"));
    if (!file) return lines;
    char text[3 * (CreditLineLimit + 1)];
    const std::size_t length = std::fread(text, 1, sizeof text, file.get());
    if (std::ferror(file.get())) return lines;
    lines.clear();
    for (std::size_t at = 0; at < length && lines.size() < 3;) {
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
        const std::size_t stop = end ? static_cast<std::size_t>(end - text) : length;
        lines.emplace_back(text + at, std::min(stop - at, CreditLineLimit));
        lines.back() += '\n';
        at = stop + 1;
    }
    return lines;
}

void failLoaderAllocation(int nth) { allocationsUntilFailure = nth; }

void loadPackedImage(Console& console, Surface& surface, const char* fileName, std::size_t byteCount) {
    File file = openDataFile(fileName);
    if (!file) {
        reportKitError(console, "Could not open file.");
        return;
    }
    const std::size_t length = fileLength(file.get());
    Buffer input, output;
    try {
        input = allocate(length);
        output = allocate(byteCount);
    } catch (const std::bad_alloc&) {
        reportKitError(console, "Could not alloc memory.");
        return;
    }
    const std::size_t got = std::fread(input.get(), 1, length, file.get());
    file.reset();

    if (!depack(input.get(), got, output.get(), byteCount).ok()) {
        explainUnpackFailure(fileName);
        reportKitError(console, "Could not unpack file.");
        return;
    }
    if (void* pixels = surface.lock()) {
        // Rows follow each other without a gap, so the picture goes in as one block.
        const std::size_t room = static_cast<std::size_t>(surface.pitch()) * static_cast<std::size_t>(surface.height());
        std::memcpy(pixels, output.get(), std::min(byteCount, room));
        surface.unlock();
    }
    surface.convertTo(PixelFormat::RGB565);
}

void loadInviteText(Console& console) {
    File file = openDataFile("DATA\\INVITE.PAK");
    if (!file) {
        reportKitError(console, "Could not open file.");
        return;
    }
    const std::size_t length = fileLength(file.get());
    Buffer packed;
    try {
        inviteStorage = allocate(InviteTextSize);
        InviteText = inviteStorage.get();
        packed = allocate(length);
    } catch (const std::bad_alloc&) {
        reportKitError(console, "Could not alloc memory.");
        return;
    }
    const std::size_t got = std::fread(packed.get(), 1, length, file.get());
    file.reset();

    if (!depack(packed.get(), got, InviteText, InviteTextSize).ok()) {
        std::fill_n(InviteText, InviteTextSize, 0);  // no half text on the pages
        explainUnpackFailure("DATA\\INVITE.PAK");
        reportKitError(console, "Could not unpack file.");
    }
}

void freeInviteText() {
    inviteStorage.reset();
    InviteText = nullptr;
}
