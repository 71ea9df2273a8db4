/*
 * Turns a clip from a file or a memory buffer into RGBA pictures with times in seconds, using
 * FFmpeg. An open first closes the previous clip, then connects FFmpeg to ReadBytes and Seek,
 * checks container, codec, size and sample table, and starts the decoder. Read then feeds packets
 * in until a picture comes out, and Convert scales it into the caller's frame. All state lives in
 * Impl; failures go through Fail, which stores the text that Error returns.
 */
#include "engine/video/FfmpegDecoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/video/Letterbox.h"

namespace engine {

namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Containers and codecs a promotion clip may come in; anything else is refused
// before a decoder is opened on it.
constexpr const char* kContainers = "mov,matroska";
constexpr std::array kCodecs{AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_MPEG4,
                             AV_CODEC_ID_VP8,  AV_CODEC_ID_VP9,  AV_CODEC_ID_AV1};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// A container asking to open another file or address (a reference, a playlist
// entry) is refused: only the bytes the caller handed over are read.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// Applied both to the size the stream declares and to each decoded picture, since the two may
// differ.
bool SizeAcceptable(int width, int height) {
  return width > 0 && height > 0 && width <= FfmpegDecoder::kMaxDimension &&
         height <= FfmpegDecoder::kMaxDimension;
}

}  // namespace

// FFmpeg holds a pointer to this object as the callbacks' `opaque`, so it must stay at one address
// while a clip is open; the unique_ptr in FfmpegDecoder sees to that.
struct FfmpegDecoder::Impl {
  // The bytes: a file we opened ourselves, or a caller's buffer.
  std::FILE* file = nullptr;
  std::span<const uint8_t> memory;
  int64_t size = 0;
  // Kept up to date by ReadBytes and Seek for both sources; relative seeks are computed from it,
  // not from the FILE's own offset.
  int64_t position = 0;

  std::string name;
  std::string error;
  VideoInfo info;
  int outputWidth = 0, outputHeight = 0;

  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;

  ~Impl() { Close(); }

  // Works on a half-finished open too, because the FFmpeg free calls used here accept null. The
  // output size, name and error are kept, so a size set before opening still applies.
  void Close() {
    sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    // With custom I/O, avformat_close_input leaves the AVIOContext to us. The buffer is freed
    // through `io->buffer` because FFmpeg may have replaced the one allocated in Open.
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (file) std::fclose(file);
    file = nullptr;
    memory = {};
    size = position = 0;
    stream = -1;
    info = {};
  }

  // Returns false so that bool methods can fail in one statement; Read uses the comma operator to
  // return Result::Error instead.
  bool Fail(const std::string& reason) {
    error = name + ": " + reason;
    return false;
  }

  static int ReadBytes(void* opaque, uint8_t* buffer, int count) {
    auto& self = *static_cast<Impl*>(opaque);
    if (count <= 0) return 0;
    size_t got = 0;
    if (self.file) {
      got = std::fread(buffer, 1, static_cast<size_t>(count), self.file);
    } else {
      const int64_t left = std::max<int64_t>(0, self.size - self.position);
      got = static_cast<size_t>(std::min<int64_t>(left, count));
      if (got) std::memcpy(buffer, self.memory.data() + self.position, got);
    }
    self.position += static_cast<int64_t>(got);
    // FFmpeg expects AVERROR_EOF at the end, not 0. A short read is fine: with 100 bytes left and
    // 32768 asked for, it gets 100 and the end on the next call.
    return got ? static_cast<int>(got) : AVERROR_EOF;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto& self = *static_cast<Impl*>(opaque);
    // AVSEEK_FORCE is a flag bit added to `whence`; it has to go before the comparisons below.
    // AVSEEK_SIZE only asks for the length and moves nothing.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return self.size;
    int64_t target = whence == SEEK_SET   ? offset
                     : whence == SEEK_CUR ? self.position + offset
                     : whence == SEEK_END ? self.size + offset
                                          : -1;
    // A target equal to `size` is allowed: it is the end position, where the next read reports the
    // end.
    if (target < 0 || target > self.size) return AVERROR(EINVAL);
    if (self.file && fseeko(self.file, static_cast<off_t>(target), SEEK_SET) != 0)
      return AVERROR(errno);
    self.position = target;
    return target;
  }

  bool Open() {
    // Our own error lines say what went wrong; FFmpeg's chatter would only repeat it.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, this, &ReadBytes, nullptr, &Seek)
                : nullptr;
    if (!io) {
      // Without an AVIOContext nothing owns the buffer yet, so Close would not free it.
      av_free(buffer);
      return Fail("out of memory");
    }
    format = avformat_alloc_context();
    if (!format) return Fail("out of memory");
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = &RefuseNestedOpen;
    // Must be a heap copy, as the format context frees this string itself.
    format->format_whitelist = av_strdup(kContainers);
    // On failure this frees the context and sets `format` to null, while `io` stays ours for Close
    // to release.
    int r = avformat_open_input(&format, nullptr, nullptr, nullptr);
    if (r < 0) return Fail("not a video file we play (" + AvError(r) + ")");

    // Probing decodes a few pictures; cap their size there too.
    std::vector<AVDictionary*> probeOptions(format->nb_streams, nullptr);
    const std::string maxPixels = std::to_string(kMaxDimension * kMaxDimension);
    // avformat_find_stream_info takes an array with one dictionary per stream. It may change the
    // entries, so they are freed afterwards whether or not it succeeded.
    for (AVDictionary*& d : probeOptions) av_dict_set(&d, "max_pixels", maxPixels.c_str(), 0);
    r = avformat_find_stream_info(format, probeOptions.data());
    for (AVDictionary*& d : probeOptions) av_dict_free(&d);
    if (r < 0) return Fail("unreadable streams (" + AvError(r) + ")");

    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return Fail("no video stream we can decode");
    AVStream* st = format->streams[stream];
    const AVCodecParameters* par = st->codecpar;
    if (std::find(kCodecs.begin(), kCodecs.end(), par->codec_id) == kCodecs.end())
      return Fail(std::string("video codec ") + avcodec_get_name(par->codec_id) + " is not played");
    if (!SizeAcceptable(par->width, par->height))
      return Fail("picture size " + std::to_string(par->width) + "x" + std::to_string(par->height) +
                  " is outside 1..." + std::to_string(kMaxDimension));
    if (!CheckSamplesInFile(st)) return false;

    codec = avcodec_alloc_context3(decoder);
    if (!codec) return Fail("out of memory");
    r = avcodec_parameters_to_context(codec, par);
    if (r < 0) return Fail("bad codec parameters (" + AvError(r) + ")");
    // This limits the area only, so a long, narrow picture can pass it; Convert checks each side.
    codec->max_pixels = static_cast<int64_t>(kMaxDimension) * kMaxDimension;
    // Damage is an error, not a concealed smear: a promotion clip is either whole or not shown.
    codec->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK;
    // One worker per clip already keeps the main thread free.
    codec->thread_count = 1;
    r = avcodec_open2(codec, decoder, nullptr);
    if (r < 0) return Fail("cannot start the decoder (" + AvError(r) + ")");
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return Fail("out of memory");

    info.width = par->width;
    info.height = par->height;
    const AVRational rate = av_guess_frame_rate(format, st, nullptr);
    // An unknown rate is reported as 0, for which DecodeThread assumes 30 pictures per second.
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    // The stream's duration counts in its own time base: 90000 units of 1/30000 s are 3 seconds.
    // The container's counts in AV_TIME_BASE units and is the fallback; with neither, the duration
    // stays 0.
    if (st->duration > 0)
      info.duration = static_cast<double>(st->duration) * av_q2d(st->time_base);
    else if (format->duration > 0)
      info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    return true;
  }

  // A failed open leaves nothing half made, only the reason.
  bool OpenOrClose() {
    if (Open()) return true;
    const std::string reason = error;
    Close();
    error = reason;
    return false;
  }

  // MP4 lists every sample's place in the file; one that ends past the end
  // means the download stopped early.
  bool CheckSamplesInFile(AVStream* st) {
    // Only entries FFmpeg has indexed by now are checked, so a clip with none passes. In a
    // 1000-byte file, a sample at 900 with 200 bytes ends at 1100 and fails; one ending exactly at
    // 1000 passes.
    const int count = avformat_index_get_entries_count(st);
    for (int i = 0; i < count; ++i) {
      const AVIndexEntry* e = avformat_index_get_entry(st, i);
      if (e && e->pos + e->size > size)
        return Fail("truncated: picture " + std::to_string(i) + " ends at byte " +
                    std::to_string(e->pos + e->size) + " of a " + std::to_string(size) +
                    "-byte file");
    }
    return true;
  }

  Result Read(VideoFrame& out) {
    if (!codec) {
      if (error.empty()) Fail("not open");
      return Result::Error;
    }
    for (;;) {
      // Asks for a picture before feeding more data, because one packet may yield none or several.
      // EAGAIN means the decoder needs another packet, so only then does the loop read on.
      int r = avcodec_receive_frame(codec, frame);
      if (r == 0) return Convert(out) ? Result::Frame : Result::Error;
      if (r == AVERROR_EOF) return Result::End;
      if (r != AVERROR(EAGAIN)) return Fail("damaged picture data (" + AvError(r) + ")"), Result::Error;
      r = av_read_frame(format, packet);
      if (r == AVERROR_EOF) {
        // A null packet tells the decoder that no more input comes. It then gives out the pictures
        // it held back for reordering, and after those AVERROR_EOF, which becomes Result::End
        // above.
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (r < 0) return Fail("read failed (" + AvError(r) + ")"), Result::Error;
      // Packets of other streams, such as sound, are dropped; each must be unreferenced before the
      // packet is reused.
      if (packet->stream_index != stream) {
        av_packet_unref(packet);
        continue;
      }
      const bool corrupt = packet->flags & AV_PKT_FLAG_CORRUPT;
      // A packet the container reader marked as corrupt never reaches the decoder; it takes the
      // same error path as one the decoder rejects.
      r = corrupt ? AVERROR_INVALIDDATA : avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
      if (r < 0) return Fail("damaged picture data (" + AvError(r) + ")"), Result::Error;
    }
  }

  bool Convert(VideoFrame& out) {
    // Releases the decoded picture's buffers on every way out of this method, including the
    // failures.
    struct Unref {
      AVFrame* f;
      ~Unref() { av_frame_unref(f); }
    } unref{frame};
    if (!SizeAcceptable(frame->width, frame->height))
      return Fail("picture size " + std::to_string(frame->width) + "x" +
                  std::to_string(frame->height) + " is outside 1..." +
                  std::to_string(kMaxDimension));
    if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
      return Fail("damaged picture");
    const int w = outputWidth > 0 ? outputWidth : frame->width;
    const int h = outputHeight > 0 ? outputHeight : frame->height;
    const VideoRect fit = FitInside(frame->width, frame->height, w, h);
    // Returns the same context while sizes and format stay the same, and replaces it when they
    // change midway; the old pointer may then be freed, so the result must be stored back.
    sws = sws_getCachedContext(sws, frame->width, frame->height,
                               static_cast<AVPixelFormat>(frame->format), fit.width, fit.height,
                               AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return Fail("cannot convert its pictures");
    const size_t stride = static_cast<size_t>(w) * 4;
    out.width = w;
    out.height = h;
    // A recycled buffer of the same size needs no allocation but still holds an old picture, so
    // the bars have to be painted each time.
    out.rgba.resize(stride * static_cast<size_t>(h));
    FillBars(out, fit);
    // The scaler writes straight into the fitted area, using the full row stride to step over the
    // bars. For a 1920x1080 clip in 640x480 the area starts at row 60, which is byte 60 * 2560 =
    // 153600.
    uint8_t* dst[4] = {out.rgba.data() + static_cast<size_t>(fit.y) * stride +
                           static_cast<size_t>(fit.x) * 4,
                       nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) <= 0)
      return Fail("cannot convert its pictures");
    AVStream* st = format->streams[stream];
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                       : frame->pts;
    // Times count from the stream's start, so a clip whose timestamps begin late still starts near
    // 0: timestamp 3000 with start 1000 in units of 1/1000 s gives 2.0. A picture without a
    // timestamp gets 0.
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    out.time = pts != AV_NOPTS_VALUE ? static_cast<double>(pts - start) * av_q2d(st->time_base) : 0;
    return true;
  }

  // Opaque black outside the picture; the picture's own area is written by the scaler.
  static void FillBars(VideoFrame& out, const VideoRect& fit) {
    const size_t stride = static_cast<size_t>(out.width) * 4;
    auto black = [&](size_t from, size_t bytes) {
      uint8_t* p = out.rgba.data() + from;
      for (size_t i = 0; i < bytes; i += 4) {
        p[i] = p[i + 1] = p[i + 2] = 0;
        p[i + 3] = 255;
      }
    };
    for (int y = 0; y < out.height; ++y) {
      const size_t row = static_cast<size_t>(y) * stride;
      if (y < fit.y || y >= fit.y + fit.height) {
        black(row, stride);
        continue;
      }
      // For a 480-wide picture at x = 80 in a 640-wide target, this blackens the first 320 bytes
      // of the row, then 320 more from byte 2240. With no side bars both lengths are 0.
      black(row, static_cast<size_t>(fit.x) * 4);
      const size_t right = static_cast<size_t>(fit.x + fit.width) * 4;
      black(row + right, stride - right);
    }
  }

  bool Rewind() {
    if (!codec) return Fail("not open");
    AVStream* st = format->streams[stream];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // The backward flag picks a key frame at or before the start, from which decoding can begin.
    const int r = av_seek_frame(format, stream, start, AVSEEK_FLAG_BACKWARD);
    if (r < 0) return Fail("cannot go back to the start (" + AvError(r) + ")");
    // Discards what the decoder still holds and ends the draining begun at the end of the clip;
    // without it, the next Read would get AVERROR_EOF again.
    avcodec_flush_buffers(codec);
    return true;
  }
};

FfmpegDecoder::FfmpegDecoder() : impl(std::make_unique<Impl>()) {}

FfmpegDecoder::~FfmpegDecoder() = default;

bool FfmpegDecoder::OpenFile(const std::filesystem::path& path) {
  Impl& d = *impl;
  d.Close();
  d.error.clear();
  d.name = path.string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return d.Fail("no such file");
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) return d.Fail("cannot read (" + ec.message() + ")");
  d.file = std::fopen(path.c_str(), "rb");
  if (!d.file) return d.Fail(std::string("cannot read (") + std::strerror(errno) + ")");
  d.size = static_cast<int64_t>(bytes);
  return d.OpenOrClose();
}

bool FfmpegDecoder::OpenMemory(std::span<const uint8_t> bytes, const std::string& name) {
  Impl& d = *impl;
  d.Close();
  d.error.clear();
  d.name = name;
  d.memory = bytes;
  d.size = static_cast<int64_t>(bytes.size());
  return d.OpenOrClose();
}

void FfmpegDecoder::SetOutputSize(int width, int height) {
  impl->outputWidth = std::clamp(width, 0, kMaxDimension);
  impl->outputHeight = std::clamp(height, 0, kMaxDimension);
  // One side alone means nothing, so 640 x 0, or a negative side clamped to 0, falls back to the
  // clip's own size.
  if (impl->outputWidth == 0 || impl->outputHeight == 0) impl->outputWidth = impl->outputHeight = 0;
}

const VideoInfo& FfmpegDecoder::Info() const { return impl->info; }

VideoDecoder::Result FfmpegDecoder::Read(VideoFrame& out) { return impl->Read(out); }

bool FfmpegDecoder::Rewind() { return impl->Rewind(); }

const std::string& FfmpegDecoder::Error() const { return impl->error; }

}  // namespace engine
