#include "resources/loaders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "formats/credit_lines.h"
#include "resources/datapath.h"
#include "resources/depack.h"
#include "files/file_io.h"

namespace {

int allocationsUntilFailure = 0;

using Buffer = std::unique_ptr<std::uint8_t[]>;

// A zero-filled buffer; throws std::bad_alloc when it cannot be had (or a test says so).
Buffer allocate(std::size_t size) {
    // Counts down only while armed: a count of 1 fails the next allocation and then rests at 0, so
    // later ones are not made to fail. With 2, unpackPicture gets its input buffer and fails on
    // the output.
    if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw std::bad_alloc();
    return std::make_unique<std::uint8_t[]>(size);
}

// Standard output keeps the system's own lines; standard error says which file and why.
bool openDataFile(const DataFolder& data, InputFile& file, const char* dosPath) {
    const std::string path = data.resolve(dosPath);
    std::string error;
    if (!path.empty() && file.open(path, LargestInputFile, error)) return true;
    std::fprintf(stderr, "lantern: %s\n", path.empty() ? data.describeMissing(dosPath).c_str() : error.c_str());
    return false;
}

// The count actually read is what goes on to the decoder: a read that fails midway leaves a short stream, which
// the decoder refuses.
std::size_t readInto(InputFile& file, std::uint8_t* into, std::size_t size) {
    std::size_t got = 0;
    std::string error;
    if (!file.read(into, size, got, error)) std::fprintf(stderr, "lantern: %s\n", error.c_str());
    file.close();
    return got;
}

void explainUnpackFailure(const DataFolder& data, const char* dosPath) {
    std::fprintf(stderr, "lantern: %s would not unpack (damaged, or not a packed file)\n",
                 absolutePath(data.resolve(dosPath)).c_str());
}

// A maker's UTF-8 file of DATA read and checked as the maker's tool checks it, so that what the tool refuses is
// never shown. False when DATA has no such file (failure stays empty) or it is refused: then failure is the kit's
// line and standard error names the file and its first error.
template <typename Checked>
bool readCheckedSource(const DataFolder& data, const char* dosPath, Checked (*check)(std::string_view),
                       Checked& checked, Failure& failure) {
    failure = {};
    const std::string path = data.resolve(dosPath);
    if (path.empty()) return false;
    std::string source, error;
    if (!readWholeFile(path, source, captions::LargestSource, error)) {
        std::fprintf(stderr, "lantern: %s\n", error.c_str());
        failure = {"Could not open file."};
        return false;
    }
    checked = check(source);
    if (checked.ok()) return true;
    const auto first = std::find_if(checked.problems.begin(), checked.problems.end(),
                                    [](const captions::Problem& p) { return p.severity == captions::Severity::Error; });
    std::fprintf(stderr, "lantern: %s\n", captions::describe(absolutePath(path), *first).c_str());
    failure = {"Could not unpack file."};
    return false;
}

}  // namespace

// Reading and checking a maker's file takes memory of its own: without it, the file is not taken.
Failure loadCredits(const DataFolder& data, const char* const fallback[3], std::vector<std::string>& lines) {
    try {
        lines.assign(fallback, fallback + 3);
        credit_lines::Checked checked;
        Failure failure;
        if (!readCheckedSource(data, "DATA\\CREDITS.TXT", credit_lines::check, checked, failure)) return failure;
        std::vector<std::string> taken;
        for (const std::string& line : checked.lines) taken.push_back(line + "\n");
        lines.swap(taken);
        return {};
    } catch (const std::bad_alloc&) {
        return {"Could not alloc memory."};
    }
}

Failure loadCaptions(const DataFolder& data, const Caption* builtIn, PhotoCaptions& captions) {
    captions.table = builtIn;
    try {
        captions::Checked checked;
        Failure failure;
        if (!readCheckedSource(data, "DATA\\CAPTIONS.TXT", captions::check, checked, failure)) return failure;
        for (std::size_t k = 0; k < captions::Count; ++k) {
            captions.bytes[k] = checked.bytes[k];
            captions.loaded[k] = {captions.bytes[k].c_str(), checked.list[k].x, checked.list[k].y};
        }
    } catch (const std::bad_alloc&) {
        return {"Could not alloc memory."};
    }
    captions.table = captions.loaded.data();
    return {};
}

void failLoaderAllocation(int nth) { allocationsUntilFailure = nth; }

std::unique_ptr<std::uint8_t[]> unpackPicture(const DataFolder& data, const char* fileName, std::size_t byteCount,
                                              Failure& failure) {
    InputFile file;
    if (!openDataFile(data, file, fileName)) {
        failure = {"Could not open file."};
        return nullptr;
    }
    const std::size_t length = file.size();
    Buffer input, output;
    try {
        input = allocate(length);
        output = allocate(byteCount);
    } catch (const std::bad_alloc&) {
        failure = {"Could not alloc memory."};
        return nullptr;
    }
    const std::size_t got = readInto(file, input.get(), length);

    if (!depack(input.get(), got, output.get(), byteCount).ok()) {
        explainUnpackFailure(data, fileName);
        failure = {"Could not unpack file."};
        return nullptr;
    }
    return output;
}

Failure loadPackedImage(const DataFolder& data, Surface& surface, const char* fileName, std::size_t byteCount) {
    Failure failure;
    Buffer picture = unpackPicture(data, fileName, byteCount, failure);
    if (!picture) return failure;
    if (void* pixels = surface.lock()) {
        // Rows follow each other without a gap, so the picture goes in as one block.
        const std::size_t room = static_cast<std::size_t>(surface.pitch()) * static_cast<std::size_t>(surface.height());
        std::memcpy(pixels, picture.get(), std::min(byteCount, room));
        surface.unlock();
    }
    surface.convertTo(PixelFormat::RGB565);
    return {};
}

Failure loadInviteText(const DataFolder& data, std::unique_ptr<std::uint8_t[]>& text) {
    InputFile file;
    if (!openDataFile(data, file, "DATA\\INVITE.PAK")) return {"Could not open file."};
    const std::size_t length = file.size();
    Buffer packed;
    try {
        text = allocate(InviteTextSize);
        packed = allocate(length);
    } catch (const std::bad_alloc&) {
        return {"Could not alloc memory."};
    }
    const std::size_t got = readInto(file, packed.get(), length);

    if (!depack(packed.get(), got, text.get(), InviteTextSize).ok()) {
        std::fill_n(text.get(), InviteTextSize, 0);  // no half text on the pages
        explainUnpackFailure(data, "DATA\\INVITE.PAK");
        return {"Could not unpack file."};
    }
    return {};
}
