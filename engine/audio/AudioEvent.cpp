/*
 * Turns a recorded audio request into one line of JSON. ToJson writes the kind first, then appends
 * the fields that kind uses, with Quoted and Number formatting the strings and volumes.
 */
#include "engine/audio/AudioEvent.h"

#include <cstdio>

namespace engine {

namespace {

// Short, locale-independent numbers: volumes are 0..1 and read best as 0.25.
std::string Number(float v) {
  char text[32];
  // Four significant digits: 0.123456 becomes 0.1235, and 1 is written without a decimal point.
  std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
  return text;
}

// Clip names are our own identifiers, but escape anyway so a dump stays JSON.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The backslash is already in place, so a quote comes out as \" and a backslash as two.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

const char* AudioEvent::KindName(Kind kind) {
  // Without a default label, compilers can warn when a new kind has no name here; the return at
  // the end serves values outside the enum.
  switch (kind) {
    case Kind::OneShot:
      return "oneshot";
    case Kind::GlobalVolume:
      return "global_volume";
    case Kind::SourceVolume:
      return "source_volume";
    case Kind::SourceMute:
      return "source_mute";
    case Kind::LoopPlay:
      return "loop_play";
    case Kind::LoopPause:
      return "loop_pause";
    case Kind::LoopResume:
      return "loop_resume";
    case Kind::LoopStop:
      return "loop_stop";
    case Kind::SourceRelease:
      return "source_release";
  }
  return "unknown";
}

std::string AudioEvent::ToJson() const {
  // The kind is always present, so the pieces added below can start with a comma.
  std::string out = "{\"kind\":" + Quoted(KindName(kind));
  switch (kind) {
    case Kind::OneShot:
      out += ",\"clip\":" + Quoted(clip) + ",\"source\":" + std::to_string(source) +
             ",\"volume\":" + Number(volume) + ",\"gain\":" + Number(gain);
      break;
    case Kind::GlobalVolume:
      out += ",\"volume\":" + Number(volume);
      break;
    case Kind::SourceVolume:
      out += ",\"source\":" + std::to_string(source) + ",\"volume\":" + Number(volume);
      break;
    case Kind::SourceMute:
      out += ",\"source\":" + std::to_string(source) + ",\"muted\":" + (muted ? "true" : "false");
      break;
    case Kind::LoopPlay:
      out += ",\"clip\":" + Quoted(clip) + ",\"source\":" + std::to_string(source) +
             ",\"gain\":" + Number(gain);
      break;
    // These four kinds carry nothing beyond the source they act on.
    case Kind::LoopPause:
    case Kind::LoopResume:
    case Kind::LoopStop:
    case Kind::SourceRelease:
      out += ",\"source\":" + std::to_string(source);
      break;
  }
  return out + "}";
}

}  // namespace engine
