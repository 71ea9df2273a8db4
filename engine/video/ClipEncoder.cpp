/*
 * Computes each picture of an animation in RGBA, converts it to YUV 4:2:0, encodes it and muxes
 * the packets into an MP4. Write drives the FFmpeg calls in a fixed order: open the encoder, copy
 * its parameters to the stream, write the header, push the pictures, flush, write the trailer. The
 * Encoding struct owns the FFmpeg objects, so any early return frees them. Time is counted in
 * ticks of one picture.
 */
#include "engine/video/ClipEncoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace engine {

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Hue in turns, full saturation, bright enough never to read as a bar.
void Hue(float h, unsigned char* rgb) {
  h -= std::floor(h);
  // Each channel is a clamped triangle wave, a third of a turn apart. For h = 0 the values are 0,
  // -2 and -4, giving x = 1, 0 and 0 and the colour (255, 70, 70).
  const float c[3] = {h * 6.f, h * 6.f - 2.f, h * 6.f - 4.f};
  for (int i = 0; i < 3; ++i) {
    float x = std::fabs(std::fmod(c[i] + 6.f, 6.f) - 3.f) - 1.f;
    x = std::fmin(std::fmax(x, 0.f), 1.f);
    rgb[i] = static_cast<unsigned char>(70 + 185 * x);
  }
}

struct Encoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  // The FFmpeg free calls accept null, so this works however far Write got. The output file is
  // closed before the format context that holds its pointer is freed.
  ~Encoding() {
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends one picture (or the end, with null) and writes what comes out.
  int Push(AVFrame* picture, AVStream* stream) {
    int r = avcodec_send_frame(codec, picture);
    if (r < 0) return r;
    for (;;) {
      r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      // Every picture lasts one tick; without it the file's edit list ends at the
      // last picture's start and players drop that picture.
      if (packet->duration == 0) packet->duration = 1;
      // The muxer may choose a finer time base than the encoder's. From 1/24 to 1/12288, tick 1
      // becomes 512.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // This call takes over the packet's data and leaves the packet blank, so it can be reused
      // without an unref.
      r = av_interleaved_write_frame(format, packet);
      if (r < 0) return r;
    }
  }
};

}  // namespace

void ClipEncoder::Draw(const ClipShape& shape, int index, unsigned char* rgba) {
  // Draw can be called without the checks in Write, so a zero rate or length is raised to 1 before
  // dividing.
  const float t = static_cast<float>(index) / static_cast<float>(std::max(shape.frameRate, 1));
  const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
  // The disc bounces along a diamond path, one round per clip length.
  const float phase = static_cast<float>(index) / static_cast<float>(std::max(shape.frames, 1));
  // At phase 0 the centre is at 0.8 of the width, at 0.5 it is at 0.2, and at 1 it is back, so the
  // clip loops without a jump. For a width of 320 that is 256, 64 and 256.
  const float bx = w * (0.2f + 0.6f * std::fabs(std::fmod(phase * 2.f, 2.f) - 1.f));
  const float by = h * (0.25f + 0.5f * std::fabs(std::sin(phase * 3.14159265f * 2.f)));
  const float radius = std::fmin(w, h) * 0.18f;
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      // The cast comes before the multiplication so that large pictures do not overflow int.
      unsigned char* p = rgba + (static_cast<size_t>(y) * shape.width + x) * 4;
      const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
      // Layers are painted over one another: hue, then stripe, then disc. A stripe halves a
      // channel and adds 128, lifting 70 to 163 and keeping 255 at 255.
      Hue(u * 0.6f + v * 0.25f + t * 0.3f, p);
      // Soft diagonal stripes that slide.
      if (std::fmod(u * 6.f + v * 3.f - t * 1.5f + 100.f, 1.f) < 0.18f)
        for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(p[i] / 2 + 128);
      // Squared distances spare a root per pixel. A 320x180 picture has a radius of 32.4.
      const float dx = static_cast<float>(x) - bx, dy = static_cast<float>(y) - by;
      if (dx * dx + dy * dy < radius * radius) {
        p[0] = 255;
        p[1] = 250;
        p[2] = 235;
      }
      p[3] = 255;
    }
  }
}

bool ClipEncoder::Write(const std::filesystem::path& path, const ClipShape& shape,
                        std::string& error) {
  auto fail = [&](const std::string& why) {
    error = path.string() + ": " + why;
    return false;
  };
  if (shape.width <= 0 || shape.height <= 0 || shape.frames <= 0 || shape.frameRate <= 0)
    return fail("clip size, length and rate must be positive");
  // This level applies to the whole process, not just this call. Failures are reported through
  // error instead.
  av_log_set_level(AV_LOG_QUIET);
  Encoding e;
  int r = avformat_alloc_output_context2(&e.format, nullptr, "mp4", path.c_str());
  if (r < 0 || !e.format) return fail("cannot make an MP4 (" + AvError(r) + ")");
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
  if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return fail("no video encoder");
  AVStream* stream = avformat_new_stream(e.format, nullptr);
  e.codec = avcodec_alloc_context3(encoder);
  if (!stream || !e.codec) return fail("out of memory");
  // H.264 wants even sizes for 4:2:0; odd ones are encoded one pixel smaller.
  e.codec->width = std::max(shape.width & ~1, 2);
  e.codec->height = std::max(shape.height & ~1, 2);
  e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick per picture lets the loop below use the picture index as its timestamp.
  e.codec->time_base = AVRational{1, shape.frameRate};
  e.codec->framerate = AVRational{shape.frameRate, 1};
  e.codec->gop_size = shape.frameRate * 2;
  e.codec->max_b_frames = 0;
  e.codec->thread_count = 1;  // the same bytes on every machine
  // MP4 keeps the codec setup in the file header, and the flag has to be set before the encoder is
  // opened.
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (std::string(encoder->name) == "libx264") {
    av_opt_set(e.codec->priv_data, "preset", "medium", 0);
    av_opt_set(e.codec->priv_data, "crf", "30", 0);
    av_opt_set(e.codec->priv_data, "tune", "animation", 0);
  } else {
    e.codec->bit_rate = 400000;
  }
  r = avcodec_open2(e.codec, encoder, nullptr);
  if (r < 0) return fail("cannot start the encoder (" + AvError(r) + ")");
  // Must follow avcodec_open2, which fills in the setup data copied here.
  r = avcodec_parameters_from_context(stream->codecpar, e.codec);
  if (r < 0) return fail("bad encoder parameters (" + AvError(r) + ")");
  stream->time_base = e.codec->time_base;
  r = avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return fail("cannot write (" + AvError(r) + ")");
  AVDictionary* options = nullptr;
  // The index first, so a player can start before the whole file is read.
  av_dict_set(&options, "movflags", "+faststart", 0);
  r = avformat_write_header(e.format, &options);
  // Freed before the result is checked, so the failure path does not leak the entries the muxer
  // left.
  av_dict_free(&options);
  if (r < 0) return fail("cannot write the header (" + AvError(r) + ")");

  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (!e.frame || !e.packet) return fail("out of memory");
  e.frame->format = e.codec->pix_fmt;
  e.frame->width = e.codec->width;
  e.frame->height = e.codec->height;
  r = av_frame_get_buffer(e.frame, 0);
  if (r < 0) return fail("out of memory");
  // Also scales when an odd size was rounded: a 321x181 drawing is fitted into 320x180.
  e.sws = sws_getContext(shape.width, shape.height, AV_PIX_FMT_RGBA, e.codec->width,
                         e.codec->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                         nullptr);
  if (!e.sws) return fail("cannot convert pictures");
  std::vector<unsigned char> rgba(static_cast<size_t>(shape.width) * shape.height * 4);
  for (int i = 0; i < shape.frames; ++i) {
    Draw(shape, i, rgba.data());
    // The encoder may still hold a reference to the last picture's buffer. This gives the frame a
    // fresh one in that case, so the picture in use is not overwritten.
    r = av_frame_make_writable(e.frame);
    if (r < 0) return fail("out of memory");
    const uint8_t* src[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {shape.width * 4, 0, 0, 0};
    sws_scale(e.sws, src, srcStride, 0, shape.height, e.frame->data, e.frame->linesize);
    e.frame->pts = i;
    r = e.Push(e.frame, stream);
    if (r < 0) return fail("encoding failed (" + AvError(r) + ")");
  }
  // Sending null flushes the pictures the encoder still holds back; without it the end of the clip
  // would be lost.
  r = e.Push(nullptr, stream);
  if (r < 0) return fail("encoding failed (" + AvError(r) + ")");
  // Writes the MP4 index, without which the file cannot be played.
  r = av_write_trailer(e.format);
  if (r < 0) return fail("cannot finish the file (" + AvError(r) + ")");
  return true;
}

}  // namespace engine
