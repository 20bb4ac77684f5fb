// --audio-out: renders the real mixer's output of the run, frame by frame in step with
// game time, and writes it as a 16-bit stereo WAV file at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/json/json.h"

namespace host {

class AudioCapture {
public:
    // Opens the loopback output. False with a message when the path or the output is unusable.
    bool Start(const std::string& path, double expectedSeconds, std::string& error);
    // After each frame: mixes the samples up to `seconds` of real time.
    void RenderUntil(double seconds);
    bool Finish(std::string& error);
    bool active() const { return active_; }

    struct Levels {
        double seconds = 0.0;
        int peak = 0;  // largest absolute sample, 0..32768
    };
    Levels levels() const;

private:
    std::string path_;
    std::vector<int16_t> samples_;  // interleaved stereo
    uint64_t rendered_ = 0;         // frames
    bool active_ = false;
    bool finished_ = false;
};

// The "audio" object of the run's summary: the output, the number of sounds played, the
// names in the order they were first heard and, when rendering, the length and peak of
// what was rendered.
void WriteAudio(engine::json::Writer& w, const AudioCapture& capture);

}  // namespace host
