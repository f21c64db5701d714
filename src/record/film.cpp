#include "record/film.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <new>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "record/h264_repeat.h"
#include "record/av1_repeat.h"
#include "display/pixel_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr std::int64_t AacBitRate = 128000, OpusBitRate = 128000;
// A seek decodes every frame from the keyframe before it. A changed picture gets a keyframe once 2 s of changed
// pictures have come since the last one, or when the last is 10 s old. A keyframe costs as much as 2 s of the
// tour's changes (a dithered picture, 160-230 kB in H.264): one at every page turn and every 2 s of the photos'
// blinking arrows made it half the film. A repeat decodes as a copy, so a still stretch gets one only once a seek
// would spend about 1.2 s in Chromium on the repeats since the last: an H.264 repeat takes 0.6 ms there (every
// 30 s), an AV1 one 0.09 ms, showing a picture it has (every 3 minutes).
constexpr int KeyframeChangedSeconds = 2, KeyframeSeconds = 10, StillKeyframeSecondsH264 = 30,
              StillKeyframeSecondsAv1 = 180;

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
// kept in a slot, so repeats can show the frame before. Its frames do not depend on its thread count.
constexpr int Av1Speed = 6, Av1Quality = 14, Av1Threads = 8;
constexpr const char* Av1Usage = "good";
constexpr const char* Av1Parameters = "tune-content=screen";

// The same film on any number of cores. x264's frames depend on its thread count (each thread's motion search
// reaches only as far as the frame before is done), so the count is fixed.
constexpr int X264Threads = 8;

// RGB565 to 8-bit BT.709 studio-range Y, Cb and Cr, and to 32-bit RGB, for every pixel value, the channels
// widened as the PNGs of the capture tool show them.
struct PixelTables {
    std::array<std::uint8_t, 65536> y, cb, cr;
    std::array<std::uint32_t, 65536> rgb32;
    PixelTables() {
        for (unsigned p = 0; p < 65536; ++p) {
            std::uint8_t rgb[3];
            rgb565ToRgb8(static_cast<Rgb565>(p), rgb);
            double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
            double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            y[p] = static_cast<std::uint8_t>(std::lround(16 + 219 * luma));
            cb[p] = static_cast<std::uint8_t>(std::lround(128 + 224 * (b - luma) / 1.8556));
            cr[p] = static_cast<std::uint8_t>(std::lround(128 + 224 * (r - luma) / 1.5748));
            rgb32[p] = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        }
    }
};

const PixelTables& pixelTables() {
    static const PixelTables tables;
    return tables;
}

constexpr int PaddedWidth = FilmWriter::Width + 1;  // a black column and row past the picture

// For every row and column of the film frame, the picture's row or column it shows, or the black one.
struct FrameMap {
    std::vector<int> rows, columns;
    explicit FrameMap(const FilmFrame& f) {
        for (int y = 0; y < f.height; ++y) {
            int sy = y - f.top;
            rows.push_back(sy >= 0 && sy < FilmWriter::Height * f.scale ? sy / f.scale : FilmWriter::Height);
        }
        for (int x = 0; x < f.width; ++x) {
            int sx = x - f.left;
            columns.push_back(sx >= 0 && sx < FilmWriter::Width * f.scale ? sx / f.scale : FilmWriter::Width);
        }
    }
};

// The picture with a black row and column added, so every film pixel is one look-up.
void pad(const Rgb565* in, std::vector<Rgb565>& out) {
    out.assign(static_cast<std::size_t>(PaddedWidth) * (FilmWriter::Height + 1), 0);
    for (int y = 0; y < FilmWriter::Height; ++y)
        std::copy(in + y * FilmWriter::Width, in + (y + 1) * FilmWriter::Width, out.begin() + y * PaddedWidth);
}

// Fills one plane of the film frame, each pixel the table's value of the picture's pixel it shows; rows that
// show the same picture row are copied.
template <typename Out, typename Table>
void fillPlane(const FrameMap& map, const std::vector<Rgb565>& padded, const Table& table, Out* plane, int stride) {
    for (std::size_t y = 0; y < map.rows.size(); ++y) {
        Out* line = reinterpret_cast<Out*>(reinterpret_cast<std::uint8_t*>(plane) + y * stride);
        if (y > 0 && map.rows[y] == map.rows[y - 1]) {
            std::copy_n(reinterpret_cast<Out*>(reinterpret_cast<std::uint8_t*>(plane) + (y - 1) * stride),
                        map.columns.size(), line);
            continue;
        }
        const Rgb565* row = padded.data() + map.rows[y] * PaddedWidth;
        for (std::size_t x = 0; x < map.columns.size(); ++x) line[x] = table[row[map.columns[x]]];
    }
}

// Each chroma sample of 4:2:0 is the mean of the four pixels it covers (with an even scale and offset, four
// copies of one).
void fillHalfChroma(const FrameMap& map, const std::vector<Rgb565>& padded, const std::array<std::uint8_t, 65536>& t,
                    std::uint8_t* plane, int stride) {
    for (std::size_t cy = 0; cy < map.rows.size() / 2; ++cy) {
        const Rgb565* top = padded.data() + map.rows[2 * cy] * PaddedWidth;
        const Rgb565* bottom = padded.data() + map.rows[2 * cy + 1] * PaddedWidth;
        std::uint8_t* line = plane + cy * stride;
        for (std::size_t cx = 0; cx < map.columns.size() / 2; ++cx) {
            int a = map.columns[2 * cx], b = map.columns[2 * cx + 1];
            line[cx] = static_cast<std::uint8_t>((t[top[a]] + t[top[b]] + t[bottom[a]] + t[bottom[b]] + 2) / 4);
        }
    }
}

class PictureConverter {
public:
    PictureConverter(const FilmFrame& frame, AVPixelFormat format) : map_(frame), format_(format) {}

    void convert(const Rgb565* in, AVFrame* out) {
        const PixelTables& t = pixelTables();
        pad(in, padded_);
        if (format_ == AV_PIX_FMT_RGB32) {
            fillPlane(map_, padded_, t.rgb32, reinterpret_cast<std::uint32_t*>(out->data[0]), out->linesize[0]);
            return;
        }
        fillPlane(map_, padded_, t.y, out->data[0], out->linesize[0]);
        if (format_ == AV_PIX_FMT_YUV444P) {
            fillPlane(map_, padded_, t.cb, out->data[1], out->linesize[1]);
            fillPlane(map_, padded_, t.cr, out->data[2], out->linesize[2]);
        } else {
            fillHalfChroma(map_, padded_, t.cb, out->data[1], out->linesize[1]);
            fillHalfChroma(map_, padded_, t.cr, out->data[2], out->linesize[2]);
        }
    }

private:
    FrameMap map_;
    AVPixelFormat format_;
    std::vector<Rgb565> padded_;
};

std::string avError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// What an encoder says while it starts: x264 takes a faulty option with no more than a logged error, and writes
// some faults to standard error itself.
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

// Opens an encoder; false with the encoder's own reason.
bool openEncoder(AVCodecContext* codec, const AVCodec* kind, std::string& reason) {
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

}  // namespace

FilmFrame FilmFrame::scaled(int scale) {
    return FilmFrame{FilmWriter::Width * scale, FilmWriter::Height * scale, scale, 0, 0};
}

bool FilmFrame::fit(int width, int height, FilmFrame& out, std::string& error) {
    int scale = std::min(width / FilmWriter::Width, height / FilmWriter::Height);
    if (scale < 1) {
        error = "a film frame holds the whole 640x480 picture; " + std::to_string(width) + "x" +
                std::to_string(height) + " is too small";
        return false;
    }
    if (width % 2 != 0 || height % 2 != 0) {
        error = "a film frame's sides are even numbers, not " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    // Even offsets keep every 2x2 block of colour samples inside one picture pixel at even scales.
    out = FilmFrame{width, height, scale, (width - FilmWriter::Width * scale) / 2 & ~1,
                    (height - FilmWriter::Height * scale) / 2 & ~1};
    return true;
}

std::vector<std::uint8_t> composeRgb(const Rgb565* picture, const FilmFrame& frame) {
    std::vector<Rgb565> padded;
    pad(picture, padded);
    std::vector<std::array<std::uint8_t, 3>> rgb(65536);
    for (unsigned p = 0; p < 65536; ++p) rgb565ToRgb8(static_cast<Rgb565>(p), rgb[p].data());
    std::vector<std::array<std::uint8_t, 3>> out(static_cast<std::size_t>(frame.width) * frame.height);
    fillPlane(FrameMap(frame), padded, rgb, out.data(), frame.width * 3);
    return std::vector<std::uint8_t>(out.front().data(), out.front().data() + out.size() * 3);
}

struct FilmWriter::Parts {
    FilmSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    std::unique_ptr<PictureConverter> converter;
    SwrContext* resampler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<std::int16_t> pending;  // interleaved samples not yet a whole encoder frame
    std::int64_t frames = 0;
    std::int64_t lastKeyframe = 0;
    std::int64_t changedSinceKeyframe = 0;  // the frames a seek from the last keyframe decodes in full
    // Repeated frames are written without the encoder, each after the encoder's packet for the frame it
    // repeats: in H.264 as frames that skip every block, in AV1 as frames that show a kept one again.
    H264Repeats repeats;
    Av1Repeats av1Repeats;
    bool repeating = false;
    struct Sent {
        std::int64_t pts;
        int repeats;
    };
    std::deque<Sent> sent;
    std::string x264Parameters;
    std::int64_t samples = 0;
    bool fileOpen = false;
    bool headerWritten = false;
    std::string error;

    ~Parts() {
        if (fileOpen) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        swr_free(&resampler);
        av_frame_free(&picture);
        av_frame_free(&soundFrame);
        av_packet_free(&packet);
    }

    bool fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }
    bool check(int code, const char* what) { return code >= 0 || fail(avError(what, code)); }
    // Our own buffers run out as FFmpeg's do: one line, no exception out of the writer.
    template <typename Step>
    bool guarded(Step step) {
        try {
            return step();
        } catch (const std::bad_alloc&) {
            return fail("out of memory");
        }
    }

    // "key=value,..." set on the encoder; a key it does not know is an error.
    bool setOptions(AVCodecContext* codec, const std::string& list) {
        for (std::size_t at = 0; at < list.size();) {
            std::size_t comma = std::min(list.find(',', at), list.size());
            std::string item = list.substr(at, comma - at);
            at = comma + 1;
            std::size_t equals = item.find('=');
            if (equals == std::string::npos || equals == 0) return fail("encoder option '" + item + "' is not key=value");
            std::string key = item.substr(0, equals), value = item.substr(equals + 1);
            int set = av_opt_set(codec, key.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
            if (set == AVERROR_OPTION_NOT_FOUND && settings.format == FilmFormat::Mp4) {
                x264Parameters += ":" + item;  // one of x264's own, e.g. ipratio=1.2
                set = av_opt_set(codec, "x264-params", x264Parameters.c_str(), AV_OPT_SEARCH_CHILDREN);
            }
            if (set < 0) return fail(avError(("encoder option " + key + "=" + value).c_str(), set));
        }
        return true;
    }

    // An encoder's own option; a copy of the value is allocated, so even a known one can fail.
    bool setPrivate(const char* key, const char* value) {
        return check(av_opt_set(video->priv_data, key, value, 0), (std::string("encoder option ") + key).c_str());
    }
    bool setPrivate(const char* key, std::int64_t value) {
        return check(av_opt_set_int(video->priv_data, key, value, 0), (std::string("encoder option ") + key).c_str());
    }

    void tagColours(AVCodecContext* codec) {
        codec->color_range = AVCOL_RANGE_MPEG;
        codec->colorspace = AVCOL_SPC_BT709;
        codec->color_primaries = AVCOL_PRI_BT709;
        codec->color_trc = AVCOL_TRC_BT709;
    }

    bool configureVideo() {
        const bool full = settings.fullChroma;
        switch (settings.format) {
        case FilmFormat::Mp4:
            video->pix_fmt = full ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
            x264Parameters = H264Parameters;
            video->thread_count = X264Threads;
            tagColours(video);
            return setPrivate("preset", H264Preset) && setPrivate("tune", H264Tune) &&
                   setPrivate("qp", H264Quantiser) && setPrivate("profile", full ? "high444" : "high") &&
                   setPrivate("x264-params", H264Parameters) && setPrivate("forced-idr", 1);
        case FilmFormat::WebM:
            video->pix_fmt = full ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
            video->gop_size = 1 << 24;  // keyframes only where the film asks
            tagColours(video);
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

    bool openVideo() {
        const char* name = settings.format == FilmFormat::Mp4    ? "libx264"
                           : settings.format == FilmFormat::WebM ? "libaom-av1"
                                                                  : "libwebp_anim";
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (codec == nullptr) return fail(std::string("this FFmpeg has no ") + name + " encoder");
        video = avcodec_alloc_context3(codec);
        if (video == nullptr) return fail("out of memory");
        video->width = settings.frame.width;
        video->height = settings.frame.height;
        video->time_base = AVRational{1, FrameRate};
        video->framerate = AVRational{FrameRate, 1};
        video->gop_size = stillKeyframeFrames();
        // WebM's AV1 track starts with the sequence header, which the repeats are read by too.
        if (format->oformat->flags & AVFMT_GLOBALHEADER || settings.format == FilmFormat::WebM)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!configureVideo() || !setOptions(video, settings.encoderOptions)) return false;
        std::string reason;
        if (!openEncoder(video, codec, reason)) return fail("cannot start the picture encoder: " + reason);
        videoStream = avformat_new_stream(format, nullptr);
        if (videoStream == nullptr) return fail("out of memory");
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
        if (!check(avcodec_parameters_from_context(videoStream->codecpar, video), "picture parameters")) return false;
        if (settings.format == FilmFormat::Mp4 && !useRepeats()) return false;
        if (settings.format == FilmFormat::WebM && video->extradata != nullptr &&
            !av1Repeats.see(video->extradata, static_cast<std::size_t>(video->extradata_size)))
            return fail("cannot read the AV1 encoder's sequence header");
        repeating = repeating || settings.format == FilmFormat::WebM;

        picture = av_frame_alloc();
        if (picture == nullptr) return fail("out of memory");
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        if (!check(av_frame_get_buffer(picture, 0), "cannot allocate a picture")) return false;
        converter = std::make_unique<PictureConverter>(settings.frame, video->pix_fmt);
        return true;
    }

    bool useRepeats() {
        repeating = video->extradata != nullptr &&
                    repeats.start(video->extradata, static_cast<std::size_t>(video->extradata_size));
        if (!repeating) return true;
        NalBytes sets = repeats.parameterSets();
        AVCodecParameters* par = videoStream->codecpar;
        av_freep(&par->extradata);
        par->extradata = static_cast<std::uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (par->extradata == nullptr) return fail("out of memory");
        std::copy(sets.begin(), sets.end(), par->extradata);
        par->extradata_size = static_cast<int>(sets.size());
        return true;
    }

    bool writeVideo(const NalBytes& bytes, std::int64_t pts, bool key, const AVPacket* props = nullptr) {
        AVPacket* out = av_packet_alloc();
        if (out == nullptr || av_new_packet(out, static_cast<int>(bytes.size())) < 0) {
            av_packet_free(&out);
            return fail("out of memory");
        }
        std::copy(bytes.begin(), bytes.end(), out->data);
        if (props != nullptr && av_packet_copy_props(out, props) < 0) {
            av_packet_free(&out);
            return fail("out of memory");
        }
        out->pts = out->dts = pts;
        out->duration = 1;
        if (key) out->flags |= AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(out, video->time_base, videoStream->time_base);
        out->stream_index = videoStream->index;
        int written = av_interleaved_write_frame(format, out);
        av_packet_free(&out);
        return check(written, "cannot write the film");
    }

    // The encoder's packet (an H.264 one renumbered), then the repeats of its frame.
    bool writeWithRepeats(AVPacket* encoded) {
        NalBytes bytes(encoded->data, encoded->data + encoded->size);
        const bool h264 = settings.format == FilmFormat::Mp4;
        if (h264 ? !repeats.renumber(bytes) : !av1Repeats.see(bytes.data(), bytes.size()))
            return fail(h264 ? "cannot read the H.264 encoder's slices" : "cannot read the AV1 encoder's headers");
        if (!writeVideo(bytes, encoded->pts, encoded->flags & AV_PKT_FLAG_KEY, encoded)) return false;
        if (sent.empty() || sent.front().pts != encoded->pts) return fail("the picture encoder's frames came out of order");
        for (int i = 1; i <= sent.front().repeats; ++i)
            if (!writeRepeat(encoded->pts + i)) return false;
        sent.pop_front();
        return true;
    }

    bool writeRepeat(std::int64_t pts) {
        if (settings.format == FilmFormat::Mp4) return writeVideo(repeats.repeat(), pts, false);
        const NalBytes repeat = av1Repeats.repeat();
        return !repeat.empty() ? writeVideo(repeat, pts, false)
                               : fail("the AV1 encoder keeps no frame to repeat (its settings keep none)");
    }

    int stillKeyframeFrames() const {
        return (settings.format == FilmFormat::WebM ? StillKeyframeSecondsAv1 : StillKeyframeSecondsH264) * FrameRate;
    }

    // Whether the frame before can be repeated without the encoder. An AV1 key frame may not be shown twice, so
    // the frame after one is the encoder's; the AV1 encoder gives each frame's packet before it takes the next.
    bool canRepeat() const {
        return settings.format != FilmFormat::WebM || !sent.empty() || !av1Repeats.repeat().empty();
    }

    bool addRepeat() {
        if (!sent.empty()) {
            ++sent.back().repeats;
            return true;
        }
        return writeRepeat(frames);
    }

    bool openSound() {
        const bool opus = settings.format == FilmFormat::WebM;
        const AVCodec* codec = opus ? avcodec_find_encoder_by_name("libopus") : avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr) return fail(opus ? "this FFmpeg has no Opus encoder (libopus)" : "this FFmpeg has no AAC encoder");
        sound = avcodec_alloc_context3(codec);
        if (sound == nullptr) return fail("out of memory");
        sound->sample_rate = SoundRate;
        sound->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&sound->ch_layout, 2);
        sound->bit_rate = opus ? OpusBitRate : AacBitRate;
        // Opus's own variable rate took 161 kbit/s for the music; held near the rate asked, as the AAC is.
        if (opus && !check(av_opt_set(sound->priv_data, "vbr", "constrained", 0), "sound encoder option vbr"))
            return false;
        sound->time_base = AVRational{1, SoundRate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!check(avcodec_open2(sound, codec, nullptr), "cannot start the sound encoder")) return false;
        soundStream = avformat_new_stream(format, nullptr);
        if (soundStream == nullptr) return fail("out of memory");
        soundStream->time_base = sound->time_base;
        if (!check(avcodec_parameters_from_context(soundStream->codecpar, sound), "sound parameters")) return false;

        soundFrame = av_frame_alloc();
        if (soundFrame == nullptr) return fail("out of memory");
        soundFrame->format = sound->sample_fmt;
        soundFrame->nb_samples = sound->frame_size;
        soundFrame->sample_rate = SoundRate;
        if (!check(av_channel_layout_copy(&soundFrame->ch_layout, &sound->ch_layout), "sound layout") ||
            !check(av_frame_get_buffer(soundFrame, 0), "cannot allocate sound"))
            return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        return check(swr_alloc_set_opts2(&resampler, &sound->ch_layout, sound->sample_fmt, SoundRate, &stereo,
                                         AV_SAMPLE_FMT_S16, SoundRate, 0, nullptr),
                     "sound conversion") &&
               check(swr_init(resampler), "sound conversion");
    }

    bool addChapters() {
        const auto& list = settings.chapters;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            if (chapter == nullptr) return fail("out of memory");
            chapter->id = static_cast<std::int64_t>(i) + 1;
            chapter->time_base = AVRational{1, FrameRate};
            chapter->start = list[i].start;
            chapter->end = i + 1 < list.size() ? list[i + 1].start : std::max(settings.frames, list[i].start + 1);
            int count = static_cast<int>(format->nb_chapters);
            // The kind that keeps the array on failure: the chapters already in it are the context's to free.
            if (av_dynarray_add_nofree(&format->chapters, &count, chapter) < 0) {
                av_free(chapter);
                return fail("out of memory");
            }
            format->nb_chapters = static_cast<unsigned>(count);
            if (!check(av_dict_set(&chapter->metadata, "title", list[i].title.c_str(), 0), "chapter title"))
                return false;
        }
        return true;
    }

    // Sends a frame (null: the end) and writes every packet the encoder has ready.
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        if (!check(avcodec_send_frame(codec, frame), "encoding")) return false;
        for (;;) {
            int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (!check(got, "encoding")) return false;
            if (codec == video && repeating) {
                bool ok = writeWithRepeats(packet);
                av_packet_unref(packet);
                if (!ok) return false;
                continue;
            }
            // The encoder's first packet starts its delay before 0; WebM's Opus track holds that delay itself
            // (CodecDelay), and the container would otherwise move the pictures later to start at 0 too.
            if (codec == sound && settings.format == FilmFormat::WebM) {
                packet->pts += sound->initial_padding;
                packet->dts += sound->initial_padding;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (!check(av_interleaved_write_frame(format, packet), "cannot write the film")) return false;
        }
    }

    bool encodeSound(const std::int16_t* interleaved, int count) {
        if (!check(av_frame_make_writable(soundFrame), "sound")) return false;
        const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(interleaved)};
        soundFrame->nb_samples = count;
        if (!check(swr_convert(resampler, soundFrame->data, count, in, count), "sound conversion")) return false;
        soundFrame->pts = samples;
        samples += count;
        return encode(sound, soundStream, soundFrame);
    }
};

FilmWriter::FilmWriter() : parts_(std::make_unique<Parts>()) {
    av_log_set_callback(collectLog);  // failures come back as one line from error()
}
FilmWriter::~FilmWriter() = default;

const std::string& FilmWriter::error() const { return parts_->error; }

bool FilmWriter::open(const std::string& path, const FilmSettings& settings) {
    Parts& p = *parts_;
    return p.guarded([&] {
        p.settings = settings;
        const char* container = settings.format == FilmFormat::Mp4    ? "mp4"
                                : settings.format == FilmFormat::WebM ? "webm"
                                                                      : "webp";
        if (!p.check(avformat_alloc_output_context2(&p.format, nullptr, container, path.c_str()), container))
            return false;
        p.format->flags |= AVFMT_FLAG_BITEXACT;  // no random identifiers: the same film every time
        p.packet = av_packet_alloc();
        if (p.packet == nullptr) return p.fail("out of memory");
        if (!p.openVideo()) return false;
        if (settings.format != FilmFormat::AnimatedWebP && (!p.openSound() || !p.addChapters())) return false;
        if (!p.check(avio_open(&p.format->pb, path.c_str(), AVIO_FLAG_WRITE), ("cannot write " + path).c_str()))
            return false;
        p.fileOpen = true;
        AVDictionary* options = nullptr;
        int set = 0;
        // MP4: the index goes first, so a player starts at once.
        if (settings.format == FilmFormat::Mp4) set = av_dict_set(&options, "movflags", "+faststart", 0);
        if (settings.format == FilmFormat::AnimatedWebP) set = av_dict_set(&options, "loop", "0", 0);  // for ever
        if (set < 0) {
            av_dict_free(&options);
            return p.check(set, "container option");
        }
        int written = avformat_write_header(p.format, &options);
        av_dict_free(&options);
        p.headerWritten = written >= 0;
        return p.check(written, "cannot write the film");
    });
}

bool FilmWriter::addFrame(const Rgb565* picture, bool sameAsBefore) {
    Parts& p = *parts_;
    return p.guarded([&] {
        if (!p.error.empty()) return false;
        const bool first = p.frames == 0, same = sameAsBefore && !first;
        const std::int64_t since = p.frames - p.lastKeyframe;
        const bool key = first || (same ? since >= p.stillKeyframeFrames()
                                        : p.changedSinceKeyframe >= KeyframeChangedSeconds * FrameRate ||
                                              since >= KeyframeSeconds * FrameRate);
        if (same && !key && p.repeating && p.canRepeat()) {
            bool ok = p.addRepeat();
            ++p.frames;
            return ok;
        }
        if (!same) {
            if (!p.check(av_frame_make_writable(p.picture), "picture")) return false;
            p.converter->convert(picture, p.picture);
        }
        p.picture->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (key) p.lastKeyframe = p.frames, p.changedSinceKeyframe = 0;
        if (!same) ++p.changedSinceKeyframe;
        if (p.repeating) p.sent.push_back({p.frames, 0});
        p.picture->pts = p.frames++;
        return p.encode(p.video, p.videoStream, p.picture);
    });
}

bool FilmWriter::addSound(const std::int16_t* frames, std::size_t count) {
    Parts& p = *parts_;
    return p.guarded([&] {
        if (!p.error.empty()) return false;
        if (p.sound == nullptr) return true;
        p.pending.insert(p.pending.end(), frames, frames + 2 * count);
        const std::size_t whole = 2 * static_cast<std::size_t>(p.sound->frame_size);
        std::size_t used = 0;
        for (; p.pending.size() - used >= whole; used += whole)
            if (!p.encodeSound(p.pending.data() + used, p.sound->frame_size)) return false;
        p.pending.erase(p.pending.begin(), p.pending.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    });
}

bool FilmWriter::finish() {
    Parts& p = *parts_;
    return p.guarded([&] {
        if (!p.error.empty() || !p.headerWritten) return false;
        if (p.sound != nullptr) {
            // A short last sound frame, padded with silence where the encoder takes only whole ones, so the
            // sound ends where the pictures do.
            if (!p.pending.empty()) {
                const int anyLength = AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
                if (!(p.sound->codec->capabilities & anyLength))
                    p.pending.resize(2 * static_cast<std::size_t>(p.sound->frame_size), 0);
                if (!p.encodeSound(p.pending.data(), static_cast<int>(p.pending.size() / 2))) return false;
            }
            p.pending.clear();
            if (!p.encode(p.sound, p.soundStream, nullptr)) return false;
        }
        if (!p.encode(p.video, p.videoStream, nullptr)) return false;
        if (!p.check(av_write_trailer(p.format), "cannot complete the film")) return false;
        p.fileOpen = false;
        return p.check(avio_closep(&p.format->pb), "cannot write the film");
    });
}
