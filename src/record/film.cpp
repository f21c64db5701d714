#include "record/film.h"

#include <array>
#include <cmath>
#include <vector>

#include "resources/png_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr std::int64_t SoundBitRate = 192000;
// Pictures of flat colour and 8x8 text, most of them the same as the one before. x264 spends about the same on
// a repeated frame as on a changed one, so the fastest preset sets the recording speed (four times real time on
// one core here, against a little over two with the next one up), for a film about a fifth larger. The
// deblocking filter would soften the letters' one-pixel strokes, so it stays off; at this quality they stay
// sharp (about 42 dB against the show's own frames).
constexpr const char* VideoQuality = "18";
constexpr const char* VideoPreset = "ultrafast";
constexpr const char* VideoParameters = "no-deblock=1";

// RGB565 to 8-bit BT.709 studio-range Y, Cb and Cr, for every pixel value, the channels widened as the PNGs
// of the capture tool show them.
struct YuvTables {
    std::array<std::uint8_t, 65536> y, cb, cr;
    YuvTables() {
        for (unsigned p = 0; p < 65536; ++p) {
            std::uint8_t rgb[3];
            rgb565ToRgb8(static_cast<Rgb565>(p), rgb);
            double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
            double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            y[p] = static_cast<std::uint8_t>(std::lround(16 + 219 * luma));
            cb[p] = static_cast<std::uint8_t>(std::lround(128 + 224 * (b - luma) / 1.8556));
            cr[p] = static_cast<std::uint8_t>(std::lround(128 + 224 * (r - luma) / 1.5748));
        }
    }
};

const YuvTables& yuvTables() {
    static const YuvTables tables;
    return tables;
}

// Scales by a whole number taking the nearest pixel, so every pixel stays a sharp square; each chroma sample
// is the mean of the four pixels it covers (with an even scale, four copies of one).
class PictureConverter {
public:
    explicit PictureConverter(int scale) : scale_(scale) {
        for (int x = 0; x < FilmWriter::Width * scale; ++x) column_.push_back(x / scale);
    }

    void convert(const Rgb565* in, AVFrame* out) const {
        const YuvTables& t = yuvTables();
        const int width = FilmWriter::Width * scale_, height = FilmWriter::Height * scale_;
        for (int sy = 0; sy < FilmWriter::Height; ++sy) {
            const Rgb565* row = in + sy * FilmWriter::Width;
            std::uint8_t* first = out->data[0] + static_cast<std::ptrdiff_t>(sy * scale_) * out->linesize[0];
            for (int x = 0; x < width; ++x) first[x] = t.y[row[column_[x]]];
            for (int k = 1; k < scale_; ++k) std::copy(first, first + width, first + k * out->linesize[0]);
        }
        for (int cy = 0; cy < height / 2; ++cy) {
            const Rgb565* top = in + (2 * cy / scale_) * FilmWriter::Width;
            const Rgb565* bottom = in + ((2 * cy + 1) / scale_) * FilmWriter::Width;
            std::uint8_t* cb = out->data[1] + static_cast<std::ptrdiff_t>(cy) * out->linesize[1];
            std::uint8_t* cr = out->data[2] + static_cast<std::ptrdiff_t>(cy) * out->linesize[2];
            for (int cx = 0; cx < width / 2; ++cx) {
                Rgb565 a = top[column_[2 * cx]], b = top[column_[2 * cx + 1]];
                Rgb565 c = bottom[column_[2 * cx]], d = bottom[column_[2 * cx + 1]];
                cb[cx] = static_cast<std::uint8_t>((t.cb[a] + t.cb[b] + t.cb[c] + t.cb[d] + 2) / 4);
                cr[cx] = static_cast<std::uint8_t>((t.cr[a] + t.cr[b] + t.cr[c] + t.cr[d] + 2) / 4);
            }
        }
    }

private:
    int scale_;
    std::vector<int> column_;
};

std::string avError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

}  // namespace

struct FilmWriter::Parts {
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

    bool openVideo(int scale) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr) return fail("this FFmpeg has no H.264 encoder (libx264)");
        video = avcodec_alloc_context3(codec);
        video->width = Width * scale;
        video->height = Height * scale;
        video->time_base = AVRational{1, FrameRate};
        video->framerate = AVRational{FrameRate, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->gop_size = 10 * FrameRate;
        video->color_range = AVCOL_RANGE_MPEG;
        video->colorspace = AVCOL_SPC_BT709;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(video->priv_data, "preset", VideoPreset, 0);
        av_opt_set(video->priv_data, "x264-params", VideoParameters, 0);
        av_opt_set(video->priv_data, "crf", VideoQuality, 0);
        if (!check(avcodec_open2(video, codec, nullptr), "cannot start the H.264 encoder")) return false;
        videoStream = avformat_new_stream(format, nullptr);
        if (videoStream == nullptr) return fail("out of memory");
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
        if (!check(avcodec_parameters_from_context(videoStream->codecpar, video), "H.264 parameters")) return false;

        picture = av_frame_alloc();
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        if (!check(av_frame_get_buffer(picture, 0), "cannot allocate a picture")) return false;
        converter = std::make_unique<PictureConverter>(scale);
        return true;
    }

    bool openSound() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr) return fail("this FFmpeg has no AAC encoder");
        sound = avcodec_alloc_context3(codec);
        sound->sample_rate = SoundRate;
        sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&sound->ch_layout, 2);
        sound->bit_rate = SoundBitRate;
        sound->time_base = AVRational{1, SoundRate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!check(avcodec_open2(sound, codec, nullptr), "cannot start the AAC encoder")) return false;
        soundStream = avformat_new_stream(format, nullptr);
        if (soundStream == nullptr) return fail("out of memory");
        soundStream->time_base = sound->time_base;
        if (!check(avcodec_parameters_from_context(soundStream->codecpar, sound), "AAC parameters")) return false;

        soundFrame = av_frame_alloc();
        soundFrame->format = sound->sample_fmt;
        soundFrame->nb_samples = sound->frame_size;
        soundFrame->sample_rate = SoundRate;
        if (!check(av_channel_layout_copy(&soundFrame->ch_layout, &sound->ch_layout), "sound layout") ||
            !check(av_frame_get_buffer(soundFrame, 0), "cannot allocate sound"))
            return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (!check(swr_alloc_set_opts2(&resampler, &sound->ch_layout, sound->sample_fmt, SoundRate, &stereo,
                                       AV_SAMPLE_FMT_S16, SoundRate, 0, nullptr),
                   "sound conversion") ||
            !check(swr_init(resampler), "sound conversion"))
            return false;
        return true;
    }

    // Sends a frame (null: the end) and writes every packet the encoder has ready.
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        if (!check(avcodec_send_frame(codec, frame), "encoding")) return false;
        for (;;) {
            int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (!check(got, "encoding")) return false;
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
    av_log_set_level(AV_LOG_QUIET);  // failures come back as one line from error()
}
FilmWriter::~FilmWriter() = default;

const std::string& FilmWriter::error() const { return parts_->error; }

bool FilmWriter::open(const std::string& path, int scale) {
    Parts& p = *parts_;
    if (!p.check(avformat_alloc_output_context2(&p.format, nullptr, "mp4", path.c_str()), "MP4")) return false;
    p.packet = av_packet_alloc();
    if (p.packet == nullptr) return p.fail("out of memory");
    if (!p.openVideo(scale) || !p.openSound()) return false;
    if (!p.check(avio_open(&p.format->pb, path.c_str(), AVIO_FLAG_WRITE), ("cannot write " + path).c_str()))
        return false;
    p.fileOpen = true;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);  // the index goes first, so a player starts at once
    int written = avformat_write_header(p.format, &options);
    av_dict_free(&options);
    p.headerWritten = written >= 0;
    return p.check(written, "cannot write the film");
}

bool FilmWriter::addFrame(const Rgb565* picture, bool sameAsBefore) {
    Parts& p = *parts_;
    if (!p.error.empty()) return false;
    if (!sameAsBefore || p.frames == 0) {
        if (!p.check(av_frame_make_writable(p.picture), "picture")) return false;
        p.converter->convert(picture, p.picture);
    }
    p.picture->pts = p.frames++;
    return p.encode(p.video, p.videoStream, p.picture);
}

bool FilmWriter::addSound(const std::int16_t* frames, std::size_t count) {
    Parts& p = *parts_;
    if (!p.error.empty()) return false;
    p.pending.insert(p.pending.end(), frames, frames + 2 * count);
    const std::size_t whole = 2 * static_cast<std::size_t>(p.sound->frame_size);
    std::size_t used = 0;
    for (; p.pending.size() - used >= whole; used += whole)
        if (!p.encodeSound(p.pending.data() + used, p.sound->frame_size)) return false;
    p.pending.erase(p.pending.begin(), p.pending.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

bool FilmWriter::finish() {
    Parts& p = *parts_;
    if (!p.error.empty() || !p.headerWritten) return false;
    // The encoder takes a short last frame, so the sound ends where the pictures do.
    if (!p.pending.empty() && !p.encodeSound(p.pending.data(), static_cast<int>(p.pending.size() / 2))) return false;
    p.pending.clear();
    if (!p.encode(p.video, p.videoStream, nullptr) || !p.encode(p.sound, p.soundStream, nullptr)) return false;
    if (!p.check(av_write_trailer(p.format), "cannot complete the film")) return false;
    p.fileOpen = false;
    return p.check(avio_closep(&p.format->pb), "cannot write the film");
}
