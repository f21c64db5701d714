// The loaders of the DATA files: packed images into surfaces, the packed invitation text, the maker's captions and
// credits. A failure comes back as the kit's line ("Could not open file.", "Could not alloc memory." or "Could not
// unpack file.") for the caller to report; standard error has said which file and why. No loader buffer outlives
// the call but what it hands back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/console.h"
#include "formats/captions.h"
#include "resources/datapath.h"
#include "formats/invite_text.h"

// Fills a surface that the caller created in ARGB1555 with the picture in fileName (a DOS path below the data
// root, "DATA\\GFX\\LTN.PAK"), byteCount = width * height * 2, then converts it to RGB565. A stream shorter
// than byteCount leaves the rest black; a malformed one, or one longer than byteCount, is refused and the
// surface stays as it was. When the surface cannot be locked nothing is copied, but it is still converted, so
// it ends up black RGB565 like a picture of zeros.
Failure loadPackedImage(const DataFolder& data, Surface& surface, const char* fileName, std::size_t byteCount);

// The picture in fileName unpacked as loadPackedImage takes it, byteCount bytes of ARGB1555, for a picture shown
// before the console opens. Null when it cannot be had: the reason is on standard error and the kit's line in
// failure.
std::unique_ptr<std::uint8_t[]> unpackPicture(const DataFolder& data, const char* fileName, std::size_t byteCount,
                                              Failure& failure);

// Reads "DATA\\INVITE.PAK" into text, which it allocates zero-filled before decoding (InviteTextSize bytes).
// After a failed decode it stays allocated and all zero.
Failure loadInviteText(const DataFolder& data, std::unique_ptr<std::uint8_t[]>& text);

// The credit lines of "DATA\\CREDITS.TXT", checked as the maker's tool checks them, each with its line feed;
// the given lines when DATA has no such file (older DATA folders) or it fails: a file that cannot be read
// ("Could not open file.") or that the check refuses ("Could not unpack file."), with the file and its first
// error on standard error.
Failure loadCredits(const DataFolder& data, const char* const fallback[3], std::vector<std::string>& lines);

// The captions the photo tour shows: DATA's own, or the built-in table.
struct PhotoCaptions {
    const Caption* table = nullptr;
    std::array<std::string, captions::Count> bytes;  // the Mazovia bytes the loaded table points into
    std::array<Caption, captions::Count> loaded;
};

// The captions of "DATA\\CAPTIONS.TXT", checked as the maker's tool checks them, or builtIn when DATA has no
// such file (older DATA folders). A file that cannot be read, or that the check refuses, is never shown: it fails
// ("Could not open file.", "Could not unpack file.", the file and its first error on standard error) and builtIn
// is taken.
Failure loadCaptions(const DataFolder& data, const Caption* builtIn, PhotoCaptions& captions);

// Fault injection for tests: the nth buffer allocation of the loaders from now on fails (0: none fails).
void failLoaderAllocation(int nth);
