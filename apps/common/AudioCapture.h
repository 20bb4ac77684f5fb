// --audio-out: renders the real mixer's output of the run, frame by frame in step with
// game time, and streams it to a 16-bit stereo WAV file as it goes (only one frame's samples
// are held); the file is put in place, its sizes filled in, at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "engine/platform/platform.h"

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
    // Samples held in memory: at most one frame's worth, however long the run.
    std::size_t heldSamples() const { return block_.capacity() + bytes_.capacity() / 2; }

private:
    std::string path_;
    engine::platform::OutputStream out_;
    std::vector<int16_t> block_;  // the frame being rendered, interleaved stereo
    std::vector<unsigned char> bytes_;  // the same as the file's bytes
    uint64_t rendered_ = 0;       // frames
    int peak_ = 0;
    bool full_ = false;           // the WAV format's size limit was reached
    bool active_ = false;
    bool finished_ = false;
};

// The "audio" object of the run's summary: the output, the number of sounds played, the
// names in the order they were first heard and, when rendering, the length and peak of
// what was rendered.
void WriteAudio(engine::json::Writer& w, const AudioCapture& capture);

}  // namespace host
