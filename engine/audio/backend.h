// engine/audio internals: what an output does with the module's sounds. The module keeps
// the names, gains and rules; a backend only holds buffers and voices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio::detail {

// The music as the mixer plays it: every time in sample frames, every gain in fixed point.
struct MusicTrack {
    struct Note {
        std::size_t frame = 0;  // into its part
        uint16_t sound = 0;
        uint32_t step = 1u << 16;  // source frames per output frame, 16.16
        int32_t gainLeft = 1 << 14, gainRight = 1 << 14;  // 1.0 is 1 << 14
    };
    struct Part {
        std::size_t frames = 0;
        std::size_t barFrames = 0;
        std::vector<Note> notes;  // by frame
    };
    std::vector<std::vector<int16_t>> sounds;
    std::vector<Part> parts;
    int32_t ceiling = 32767;  // what the sum's peaks are rounded off towards
};

// Plays a MusicTrack into interleaved stereo 16-bit frames, one block after another: notes
// start on their exact frame, a change of part waits for the next bar line. Integer
// arithmetic throughout, so every pass of a loop is the same to the bit whatever order the
// voices sound in. Above half the ceiling the sum is bent softly towards the ceiling, sample
// by sample with no memory, so a loop stays the same to the bit. Allocates only in Load.
class MusicMixer {
public:
    static constexpr int kVoices = 32;
    void Load(MusicTrack track);
    // The next part to play; it starts at the current part's next bar line.
    void Select(std::size_t part);
    std::size_t part() const { return pending_ < track_.parts.size() ? pending_ : part_; }
    void Rewind();
    void Mix(int16_t* stereo, std::size_t frames);
    std::size_t Bytes() const;
    bool Empty() const { return track_.parts.empty(); }

private:
    struct Voice {
        const std::vector<int16_t>* samples = nullptr;
        uint64_t position = 0;  // 16.16
        uint32_t step = 0;
        int32_t gainLeft = 0, gainRight = 0;
        uint64_t serial = 0;
    };
    void Trigger(const MusicTrack::Note& note);
    void MixVoices(int32_t* acc, std::size_t frames);

    MusicTrack track_;
    std::size_t part_ = 0, pending_ = static_cast<std::size_t>(-1);
    std::size_t position_ = 0, nextNote_ = 0;
    std::array<Voice, kVoices> voices_{};
    uint64_t serial_ = 0;
    static constexpr std::size_t kBlock = 512;
    std::array<int32_t, kBlock * 2> acc_{};
};

class Backend {
public:
    virtual ~Backend() = default;
    // (Re)makes the buffer of sound `index`; voices playing its old buffer stop.
    virtual void Load(std::size_t index, const std::vector<int16_t>& samples) = 0;
    virtual void LoadMusic(MusicTrack track) = 0;
    virtual void SelectMusicPart(std::size_t part) = 0;
    // One voice at gain volume × effectsGain, at pan -1 (left) to 1 (right).
    virtual void Start(std::size_t index, float volume, float effectsGain, float pitch, float pan) = 0;
    virtual void SetEffectsGain(float effectsGain) = 0;
    virtual void StopEffects() = 0;
    // Audible: playing at `gain`; otherwise paused where it is.
    virtual void SetMusic(bool audible, float gain) = 0;
    virtual void RewindMusic() = 0;
    virtual void SetMaster(float gain) = 0;
    // Keeps the music's stream fed; the device's output calls it once a frame.
    virtual void Update() = 0;
    virtual std::size_t Render(int16_t*, std::size_t) { return 0; }
    virtual std::size_t DeviceBytes() const = 0;
    virtual int Voices() const = 0;
};

// OpenAL on the default device, or its loopback renderer. Null when it cannot open;
// `why` then says what failed.
std::unique_ptr<Backend> OpenOpenAL(bool loopback, const char*& why);

}  // namespace engine::audio::detail
