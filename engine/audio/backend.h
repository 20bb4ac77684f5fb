// engine/audio internals: what an output does with the module's sounds. The module keeps
// the names, gains and rules; a backend only holds buffers and voices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio::detail {

class Backend {
public:
    virtual ~Backend() = default;
    // (Re)makes the buffer of sound `index`; voices playing its old buffer stop.
    virtual void Load(std::size_t index, const std::vector<int16_t>& samples) = 0;
    virtual void LoadMusic(const std::vector<int16_t>& samples) = 0;
    // One voice at gain volume × effectsGain.
    virtual void Start(std::size_t index, float volume, float effectsGain, float pitch) = 0;
    virtual void SetEffectsGain(float effectsGain) = 0;
    virtual void StopEffects() = 0;
    // Audible: playing at `gain`; otherwise paused where it is.
    virtual void SetMusic(bool audible, float gain) = 0;
    virtual void RewindMusic() = 0;
    virtual void SetMaster(float gain) = 0;
    virtual std::size_t Render(int16_t*, std::size_t) { return 0; }
    virtual std::size_t DeviceBytes() const = 0;
    virtual int Voices() const = 0;
};

// OpenAL on the default device, or its loopback renderer. Null when it cannot open;
// `why` then says what failed.
std::unique_ptr<Backend> OpenOpenAL(bool loopback, const char*& why);

}  // namespace engine::audio::detail
