// The loaders of the DATA files: packed images into surfaces, the packed invitation text into InviteText.
// A failure is reported through reportKitError ("Could not open file.", "Could not alloc memory." or
// "Could not unpack file.") and the loader returns normally; its caller notices the closed console.
// No loader buffer outlives the call except InviteText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/console.h"
#include "formats/captions.h"
#include "formats/invite_text.h"

// The decoded invitation text, zero after its end; null until loadInviteText allocated it. After a failed
// decode it stays allocated and all zero.
extern std::uint8_t* InviteText;

// Fills a surface that the caller created in ARGB1555 with the picture in fileName (a DOS path below the data
// root, "DATA\\GFX\\LTN.PAK"), byteCount = width * height * 2, then converts it to RGB565. A stream shorter
// than byteCount leaves the rest black; a malformed one, or one longer than byteCount, is refused and the
// surface stays as it was. When the surface cannot be locked nothing is copied, but it is still converted, so
// it ends up black RGB565 like a picture of zeros.
void loadPackedImage(Console& console, Surface& surface, const char* fileName, std::size_t byteCount);

// The picture in fileName unpacked as loadPackedImage takes it, byteCount bytes of ARGB1555, for a picture shown
// before the console opens. Null when it cannot be had: the reason is on standard error and the kit's line in
// failure.
std::unique_ptr<std::uint8_t[]> unpackPicture(const char* fileName, std::size_t byteCount, const char*& failure);

// Reads "DATA\\INVITE.PAK" into InviteText, which it allocates zero-filled before decoding.
void loadInviteText(Console& console);

// The credit lines of "DATA\\CREDITS.TXT", checked as the maker's tool checks them, each with its line feed;
// the given lines when DATA has no such file (older DATA folders). failure is null, or for a file that cannot be
// read or that the check refuses the kit's line ("Could not open file.", "Could not unpack file."), with the file
// and its first error on standard error; the given lines are returned then.
std::vector<std::string> loadCredits(const char* const fallback[3], const char*& failure);

// The captions of "DATA\\CAPTIONS.TXT", checked as the maker's tool checks them (their bytes held until the
// next call), or builtIn when DATA has no such file (older DATA folders). A file that cannot be read, or that
// the check refuses, is never shown: it is reported ("Could not open file.", "Could not unpack file.", the
// file and its first error on standard error) and builtIn is returned.
const Caption* loadCaptions(Console& console, const Caption* builtIn);

// Releases InviteText at exit.
void freeInviteText();

// Fault injection for tests: the nth buffer allocation of the loaders from now on fails (0: none fails).
void failLoaderAllocation(int nth);
