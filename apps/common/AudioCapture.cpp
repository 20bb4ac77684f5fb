#include "apps/common/AudioCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/platform/platform.h"

namespace host {

bool AudioCapture::Start(const std::string& path, double expectedSeconds, std::string& error) {
    if (path.empty() || path.back() == '/' || engine::platform::DirectoryExists(path)) {
        error = "--audio-out needs a file name, got '" + path + "'";
        return false;
    }
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!engine::platform::DirectoryExists(folder)) {
        error = "--audio-out: the folder '" + folder + "' does not exist";
        return false;
    }
    if (engine::audio::Open(engine::audio::Output::Loopback) != engine::audio::Output::Loopback) {
        error = "--audio-out needs OpenAL's loopback renderer, which this build does not have";
        return false;
    }
    path_ = path;
    // Reserved up front so the frames of the run do not grow it.
    samples_.reserve(static_cast<std::size_t>(std::clamp(expectedSeconds, 0.0, 600.0) * engine::audio::kSampleRate + 1) * 2);
    active_ = true;
    return true;
}

void AudioCapture::RenderUntil(double seconds) {
    if (!active_ || finished_) return;
    const auto due = static_cast<uint64_t>(std::llround(std::max(0.0, seconds) * engine::audio::kSampleRate));
    if (due <= rendered_) return;
    const std::size_t frames = static_cast<std::size_t>(due - rendered_);
    const std::size_t at = samples_.size();
    samples_.resize(at + frames * 2);
    engine::audio::Render(samples_.data() + at, frames);
    rendered_ = due;
}

bool AudioCapture::Finish(std::string& error) {
    if (!active_ || finished_) return true;
    finished_ = true;
    if (!engine::audio::WriteWav(path_, samples_.data(), samples_.size() / 2, 2, engine::audio::kSampleRate)) {
        error = "--audio-out: cannot write '" + path_ + "'";
        return false;
    }
    return true;
}

AudioCapture::Levels AudioCapture::levels() const {
    Levels l;
    l.seconds = static_cast<double>(rendered_) / engine::audio::kSampleRate;
    for (int16_t s : samples_) l.peak = std::max(l.peak, std::abs(static_cast<int>(s)));
    return l;
}

void WriteAudio(engine::json::Writer& w, const AudioCapture& capture) {
    w.Key("audio").BeginObject();
    w.Key("output").String(engine::audio::OutputName(engine::audio::CurrentOutput()));
    w.Key("played").Int(static_cast<long long>(engine::audio::Played().size()));
    // Each sound by the time it was first heard: the order of the run's moments.
    std::vector<std::string_view> first;
    for (const auto& r : engine::audio::Played()) {
        if (std::find(first.begin(), first.end(), r.name) == first.end()) first.push_back(r.name);
    }
    w.Key("firstHeard").BeginArray();
    for (std::string_view name : first) w.String(std::string(name));
    w.EndArray();
    if (capture.active()) {
        const AudioCapture::Levels levels = capture.levels();
        w.Key("seconds").Double(levels.seconds);
        w.Key("peak").Int(levels.peak);
    }
    w.EndObject();
}

}  // namespace host
