#include "record/film_encoders.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

constexpr std::int64_t AacBitRate = 128000, OpusBitRate = 128000;

// Chosen by measurement on the tour (see the README, "On film"): the smallest film whose every frame stays at
// 40 dB or more against the show's own. A constant quantiser suits a film that is keyframes and fades;
// the PSNR tune turns off the psychovisual tuning, which moves bits away from flat areas. The deblocking filter would
// soften the letters' one-pixel strokes. No B-frames and one reference frame let repeats be written as skips.
constexpr const char* H264Preset = "slow";
constexpr const char* H264Tune = "psnr";
constexpr int H264Quantiser = 16;
constexpr const char* H264Parameters = "no-deblock=1:ipratio=1.2:bframes=0:ref=1:weightp=0";
// AV1 through libaom, chosen by measurement (see the README): smaller than H.264 with a higher mean PSNR, where
// VP9 needed twice H.264's bytes for its worst frame. No look-ahead: every frame as it comes and none hidden, each
// kept in a slot, so repeats can show the frame before. Its frames do not depend on its thread count. The film
// asks for no keyframe: it starts the encoder anew, whose first frame is one.
constexpr int Av1Speed = 6, Av1Quality = 16, Av1Threads = 8;
constexpr const char* Av1Usage = "good";
constexpr const char* Av1Parameters = "tune-content=screen";

// The same film on any number of cores. x264's frames depend on its thread count (each thread's motion search
// reaches only as far as the frame before is done), so the count is fixed.
constexpr int X264Threads = 8;

// What an encoder says while it starts.
thread_local std::string* startLog = nullptr;

void collectLog(void*, int level, const char* format, va_list args) {
    if (startLog == nullptr || level > AV_LOG_WARNING || !startLog->empty()) return;
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    if (level <= AV_LOG_ERROR || std::strstr(line, "Error") != nullptr) *startLog = line;  // "Error parsing option"
}

std::string firstLine(std::string text) {
    text = text.substr(0, text.find('\n'));
    return text;
}

// One picture encoder's set-up; the first failure is its reason.
struct PictureSetup {
    AVCodecContext* video;
    const FilmSettings& settings;
    std::string& error;
    std::string x264Parameters;

    bool fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }
    bool check(int code, const char* what) { return code >= 0 || fail(avError(what, code)); }

    // An encoder's own option; a copy of the value is allocated, so even a known one can fail.
    bool setPrivate(const char* key, const char* value) {
        return check(av_opt_set(video->priv_data, key, value, 0), (std::string("encoder option ") + key).c_str());
    }
    bool setPrivate(const char* key, std::int64_t value) {
        return check(av_opt_set_int(video->priv_data, key, value, 0), (std::string("encoder option ") + key).c_str());
    }

    void tagColours() {
        video->color_range = AVCOL_RANGE_MPEG;
        video->colorspace = AVCOL_SPC_BT709;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
    }

    bool chosen() {
        const bool full = settings.fullChroma;
        switch (settings.format) {
        case FilmFormat::Mp4:
            video->pix_fmt = full ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
            x264Parameters = H264Parameters;
            video->thread_count = X264Threads;
            tagColours();
            return setPrivate("preset", H264Preset) && setPrivate("tune", H264Tune) &&
                   setPrivate("qp", H264Quantiser) && setPrivate("profile", full ? "high444" : "high") &&
                   setPrivate("x264-params", H264Parameters) && setPrivate("forced-idr", 1);
        case FilmFormat::WebM:
            video->pix_fmt = full ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
            video->gop_size = 1 << 24;  // keyframes only where the film starts the encoder
            tagColours();
            video->thread_count = Av1Threads;
            return setPrivate("usage", Av1Usage) && setPrivate("cpu-used", Av1Speed) && setPrivate("crf", Av1Quality) &&
                   setPrivate("lag-in-frames", "0") && setPrivate("aq-mode", "0") && setPrivate("row-mt", "1") &&
                   setPrivate("tile-columns", "2") && setPrivate("aom-params", Av1Parameters);
        case FilmFormat::AnimatedWebP:
            video->pix_fmt = AV_PIX_FMT_RGB32;
            // Exact, and on the tour smaller than the lossy default (0.47 MB against 0.54 MB at 32 dB): few
            // colours, and most of a frame as the one before.
            return setPrivate("lossless", 1);
        }
        return true;
    }

    bool own(const std::string& list) {
        for (std::size_t at = 0; at < list.size();) {
            std::size_t comma = std::min(list.find(',', at), list.size());
            std::string item = list.substr(at, comma - at);
            at = comma + 1;
            std::size_t equals = item.find('=');
            if (equals == std::string::npos || equals == 0) return fail("encoder option '" + item + "' is not key=value");
            std::string key = item.substr(0, equals), value = item.substr(equals + 1);
            int set = av_opt_set(video, key.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
            if (set == AVERROR_OPTION_NOT_FOUND && settings.format == FilmFormat::Mp4) {
                x264Parameters += ":" + item;  // one of x264's own, e.g. ipratio=1.2
                set = av_opt_set(video, "x264-params", x264Parameters.c_str(), AV_OPT_SEARCH_CHILDREN);
            }
            if (set < 0) return fail(avError(("encoder option " + key + "=" + value).c_str(), set));
        }
        return true;
    }
};

}  // namespace

std::string avError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

void collectEncoderLog() { av_log_set_callback(collectLog); }

const char* pictureEncoderName(FilmFormat format) {
    return format == FilmFormat::Mp4 ? "libx264" : format == FilmFormat::WebM ? "libaom-av1" : "libwebp_anim";
}

bool configurePictureEncoder(AVCodecContext* video, const FilmSettings& settings, std::string& error) {
    PictureSetup setup{video, settings, error, {}};
    return setup.chosen() && setup.own(settings.encoderOptions);
}

const AVCodec* findSoundEncoder(FilmFormat format, std::string& error) {
    const bool opus = format == FilmFormat::WebM;
    const AVCodec* codec = opus ? avcodec_find_encoder_by_name("libopus") : avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) error = opus ? "this FFmpeg has no Opus encoder (libopus)" : "this FFmpeg has no AAC encoder";
    return codec;
}

bool configureSoundEncoder(AVCodecContext* sound, FilmFormat format, std::string& error) {
    const bool opus = format == FilmFormat::WebM;
    sound->sample_rate = FilmWriter::SoundRate;
    sound->sample_fmt = sound->codec->sample_fmts != nullptr ? sound->codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&sound->ch_layout, 2);
    sound->bit_rate = opus ? OpusBitRate : AacBitRate;
    sound->time_base = AVRational{1, FilmWriter::SoundRate};
    // Opus's own variable rate took 161 kbit/s for the music; held near the rate asked, as the AAC is.
    const int set = opus ? av_opt_set(sound->priv_data, "vbr", "constrained", 0) : 0;
    if (set < 0) error = avError("sound encoder option vbr", set);
    return set >= 0;
}

bool startEncoder(AVCodecContext* codec, const AVCodec* kind, std::string& reason) {
    std::string logged;
    startLog = &logged;
    std::fflush(stderr);
    std::FILE* held = std::tmpfile();
    const int saved = held != nullptr ? dup(STDERR_FILENO) : -1;
    if (saved >= 0) dup2(fileno(held), STDERR_FILENO);
    const int opened = avcodec_open2(codec, kind, nullptr);
    std::string said;
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        std::rewind(held);
        char text[256] = {};
        if (std::fgets(text, sizeof text, held) != nullptr) said = text;
    }
    if (held != nullptr) std::fclose(held);
    startLog = nullptr;
    if (opened >= 0 && logged.empty()) return true;
    reason = firstLine(!logged.empty() ? logged : !said.empty() ? said : avError("", opened).substr(2));
    return false;
}
