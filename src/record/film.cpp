#include "record/film.h"

#include <algorithm>
#include <deque>
#include <new>

#include "record/av1_repeat.h"
#include "record/film_encoders.h"
#include "record/film_picture.h"
#include "record/h264_repeat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// A seek decodes every frame from the keyframe before it. A changed picture gets a keyframe once 2 s of changed
// pictures have come since the last one, or when the last is 10 s old. A keyframe costs as much as 2 s of the
// tour's changes (a dithered picture, 160-250 kB): one at every page turn and every 2 s of the photos' blinking
// arrows made it half the film. A still picture is held as one frame a second, a repeat that decodes as a copy
// (a frame held longer makes Chromium read on to the frames after it, minutes of sound). Chromium seeks the
// picture to its keyframe and the sound with it, and decodes both from there, the sound taking the longer: so a
// still stretch gets a keyframe once a seek from the last would spend about 1 s, at 1.6 ms a second of AAC and
// held H.264 frames (every 11 minutes) and 3.6 ms a second of Opus (every 4 1/2 minutes).
constexpr int KeyframeChangedSeconds = 2, KeyframeSeconds = 10, StillKeyframeSecondsH264 = 660,
              StillKeyframeSecondsAv1 = 270, HeldFrames = 60;

}  // namespace

struct FilmWriter::Parts {
    FilmSettings settings;
    AVFormatContext* format = nullptr;
    const AVCodec* videoCodec = nullptr;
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
    std::int64_t lastShown = -1;  // the film frame of the last picture written or sent to the encoder
    struct Sent {
        std::int64_t pts;
        std::vector<std::int64_t> repeats;  // the film frames that show it again
    };
    std::deque<Sent> sent;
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

    bool startPictureEncoder() {
        video = avcodec_alloc_context3(videoCodec);
        if (video == nullptr) return fail("out of memory");
        video->width = settings.frame.width;
        video->height = settings.frame.height;
        video->time_base = AVRational{1, FrameRate};
        video->framerate = AVRational{FrameRate, 1};
        video->gop_size = stillKeyframeFrames();
        // WebM's AV1 track starts with the sequence header, which the repeats are read by too.
        if (format->oformat->flags & AVFMT_GLOBALHEADER || settings.format == FilmFormat::WebM)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        std::string reason;
        if (!configurePictureEncoder(video, settings, reason)) return fail(reason);
        return startEncoder(video, videoCodec, reason) || fail("cannot start the picture encoder: " + reason);
    }

    // libaom follows a keyframe it is asked for with a second of its own and gives the one asked for a lower
    // quality; the first frame of a fresh encoder is a keyframe of its own, at the quality of the rest. So the
    // WebM's keyframes after the first start the encoder anew, with the same settings and sequence header.
    bool restartPictureEncoder() {
        if (!encode(video, videoStream, nullptr)) return false;
        const NalBytes header(video->extradata, video->extradata + video->extradata_size);
        avcodec_free_context(&video);
        if (!startPictureEncoder()) return false;
        const bool same = video->extradata_size == static_cast<int>(header.size()) &&
                          std::equal(header.begin(), header.end(), video->extradata);
        return same || fail("the AV1 encoder started anew gave another sequence header");
    }

    bool openVideo() {
        const char* name = pictureEncoderName(settings.format);
        videoCodec = avcodec_find_encoder_by_name(name);
        if (videoCodec == nullptr) return fail(std::string("this FFmpeg has no ") + name + " encoder");
        if (!startPictureEncoder()) return false;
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
        for (std::int64_t pts : sent.front().repeats)
            if (!writeRepeat(pts)) return false;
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

    // Shows the picture before again from film frame pts: a repeat, or the encoder's frame where none may be.
    bool showAgain(std::int64_t pts) {
        if (!canRepeat()) return encodePicture(pts, false);
        lastShown = pts;
        if (sent.empty()) return writeRepeat(pts);
        sent.back().repeats.push_back(pts);
        return true;
    }

    bool encodePicture(std::int64_t pts, bool key) {
        const bool av1 = settings.format == FilmFormat::WebM;
        picture->pict_type = key && !av1 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (repeating) sent.push_back({pts, {}});
        lastShown = pts;
        picture->pts = pts;
        return encode(video, videoStream, picture);
    }

    bool openSound() {
        std::string reason;
        const AVCodec* codec = findSoundEncoder(settings.format, reason);
        if (codec == nullptr) return fail(reason);
        sound = avcodec_alloc_context3(codec);
        if (sound == nullptr) return fail("out of memory");
        if (!configureSoundEncoder(sound, settings.format, reason)) return fail(reason);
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
    collectEncoderLog();  // failures come back as one line from error()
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
        const std::int64_t at = p.frames++;
        if (same && !key && p.repeating)
            return at - p.lastShown < HeldFrames || p.showAgain(at);
        if (!same) {
            if (!p.check(av_frame_make_writable(p.picture), "picture")) return false;
            p.converter->convert(picture, p.picture);
        }
        if (key && p.settings.format == FilmFormat::WebM && !first && !p.restartPictureEncoder()) return false;
        if (key) p.lastKeyframe = at, p.changedSinceKeyframe = 0;
        if (!same) ++p.changedSinceKeyframe;
        return p.encodePicture(at, key);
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
        // The last picture lasts to the film's end.
        if (p.repeating && p.lastShown < p.frames - 1 && !p.showAgain(p.frames - 1)) return false;
        if (!p.encode(p.video, p.videoStream, nullptr)) return false;
        if (!p.check(av_write_trailer(p.format), "cannot complete the film")) return false;
        p.fileOpen = false;
        return p.check(avio_closep(&p.format->pb), "cannot write the film");
    });
}
