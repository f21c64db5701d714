// A 16-bit stereo WAV file written as the sound comes; the sizes in its header are filled in at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int rate);
    bool add(const std::int16_t* frames, std::size_t count);  // interleaved stereo
    bool finish();
    const std::string& error() const { return error_; }

private:
    bool writeHeader(std::uint32_t dataBytes);
    bool fail(const std::string& message);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    int rate_ = 0;
    std::uint64_t dataBytes_ = 0;
};
