/*
 * Writes the mixer's sound to a WAV file in step with the run's time. Start checks the path and
 * length, opens the loopback output and writes a first header; RenderUntil then takes the total
 * time so far and renders just what is missing since the last call; Finish completes the header
 * and commits the file. `rendered_` ties the three together, as both the position in the sound and
 * the length reported at the end. Until Start has succeeded, the other two do nothing, so callers
 * need not ask whether a capture is wanted.
 */
#include "apps/common/AudioCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/platform/platform.h"

namespace host {

namespace {
constexpr int kChannels = 2;
// A frame here is one sample for each channel: 2 bytes times 2 channels, so 4 bytes.
constexpr uint64_t kMaxFrames = engine::audio::kMaxWavDataBytes / (2u * kChannels);
}  // namespace

bool AudioCapture::Start(const std::string& path, double expectedSeconds, std::string& error) {
    if (path.empty() || path.back() == '/' || engine::platform::DirectoryExists(path)) {
        error = "--audio-out needs a file name, got '" + path + "'";
        return false;
    }
    const auto slash = path.rfind('/');
    // "out.wav" gives ".", "runs/out.wav" gives "runs" and "/out.wav" gives "/", where the plain
    // cut would leave an empty name.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!engine::platform::DirectoryExists(folder)) {
        error = "--audio-out: the folder '" + folder + "' does not exist";
        return false;
    }
    // A WAV file's sizes are 32 bits: a run longer than that is refused now, not at its end.
    const double maxSeconds = static_cast<double>(kMaxFrames) / engine::audio::kSampleRate;
    if (expectedSeconds > maxSeconds) {
        error = "--audio-out holds at most " + std::to_string(static_cast<long long>(maxSeconds)) +
                " s of sound (a WAV file's limit); give a shorter run";
        return false;
    }
    // Open returns the output it really got, which can differ from the one asked for.
    if (engine::audio::Open(engine::audio::Output::Loopback) != engine::audio::Output::Loopback) {
        error = "--audio-out needs OpenAL's loopback renderer, which this build does not have";
        return false;
    }
    std::string why;
    if (!out_.Open(path, &why)) {
        error = "--audio-out: cannot write '" + path + "' (" + why + ")";
        return false;
    }
    // The sizes are filled in at the end where the file can seek; a pipe gets the largest.
    const std::vector<unsigned char> header =
        engine::audio::WavHeader(out_.seekable() ? 0 : kMaxFrames, kChannels, engine::audio::kSampleRate);
    out_.Write(header.data(), header.size());
    path_ = path;
    // Set last, so a refused Start leaves the capture inactive.
    active_ = true;
    return true;
}

void AudioCapture::RenderUntil(double seconds) {
    if (!active_ || finished_ || full_) return;
    // Rounding the total, not each step, keeps the error from adding up. At a rate of 1000, steps
    // of 0.0124 s give totals of 12, 25 and 37, so blocks of 12, 13 and 12; rounding each step
    // would give 12 every time and fall behind.
    uint64_t due = static_cast<uint64_t>(std::llround(std::max(0.0, seconds) * engine::audio::kSampleRate));
    if (due > kMaxFrames) {
        due = kMaxFrames;
        full_ = true;
    }
    // A repeated or earlier time adds nothing; without this the unsigned subtraction below would
    // wrap round.
    if (due <= rendered_) return;
    const std::size_t frames = static_cast<std::size_t>(due - rendered_);
    block_.resize(frames * kChannels);
    engine::audio::Render(block_.data(), frames);
    // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
    for (int16_t s : block_) peak_ = std::max(peak_, std::abs(static_cast<int>(s)));
    // Little-endian 16-bit samples, as the header says.
    std::vector<unsigned char>& bytes = bytes_;
    bytes.resize(block_.size() * 2);
    for (std::size_t i = 0; i < block_.size(); ++i) {
        // Unsigned, so the shift yields the plain high byte: -2 becomes 0xFFFE, written as FE FF.
        const auto v = static_cast<uint16_t>(block_[i]);
        bytes[2 * i] = static_cast<unsigned char>(v);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    out_.Write(bytes.data(), bytes.size());
    rendered_ = due;
}

bool AudioCapture::Finish(std::string& error) {
    if (!active_ || finished_) return true;
    finished_ = true;
    if (out_.seekable()) {
        const std::vector<unsigned char> header = engine::audio::WavHeader(rendered_, kChannels, engine::audio::kSampleRate);
        out_.WriteAt(0, header.data(), header.size());
    }
    std::string why;
    if (!out_.Commit(&why)) {
        error = "--audio-out: cannot write '" + path_ + "' (" + why + ")";
        return false;
    }
    // Checked after the commit: the shortened file is kept, and false only reports that the end of
    // the run is missing from it.
    if (full_) {
        error = "--audio-out: the run was longer than a WAV file holds; only its first " +
                std::to_string(static_cast<long long>(rendered_ / engine::audio::kSampleRate)) + " s were written";
        return false;
    }
    return true;
}

AudioCapture::Levels AudioCapture::levels() const {
    Levels l;
    l.seconds = static_cast<double>(rendered_) / engine::audio::kSampleRate;
    l.peak = peak_;
    return l;
}

void WriteAudio(engine::json::Writer& w, const AudioCapture& capture) {
    w.Key("audio").BeginObject();
    w.Key("output").String(engine::audio::OutputName(engine::audio::CurrentOutput()));
    w.Key("played").Int(static_cast<long long>(engine::audio::Played().size()));
    // Each sound by the time it was first heard: the order of the run's moments.
    std::vector<std::string_view> first;
    for (const auto& r : engine::audio::Played()) {
        // A search in a list keeps the order: sounds A, B, A, C give A, B, C here, while "played"
        // counts 4.
        if (std::find(first.begin(), first.end(), r.name) == first.end()) first.push_back(r.name);
    }
    w.Key("firstHeard").BeginArray();
    for (std::string_view name : first) w.String(std::string(name));
    w.EndArray();
    // Still true after Finish, so the figures can be written then too; they are complete once the
    // last RenderUntil is done.
    if (capture.active()) {
        const AudioCapture::Levels levels = capture.levels();
        w.Key("seconds").Double(levels.seconds);
        w.Key("peak").Int(levels.peak);
    }
    w.EndObject();
}

}  // namespace host
