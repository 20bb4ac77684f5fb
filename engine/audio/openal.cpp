// The OpenAL output: OpenAL Soft on the desktop, emscripten's OpenAL (Web Audio) in the
// browser. Every buffer and source is made when a sound is loaded or the output opens;
// starting a voice only sets a few source properties.
#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <AL/alext.h>
#include <AL/efx.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/backend.h"

#ifdef __EMSCRIPTEN__
// Browsers hold a page's audio until the player touches it. emscripten's OpenAL resumes on
// the first touchstart, which mobile browsers do not count as a gesture, and then stops
// listening; this keeps listening on the events they do count until the audio runs.
EM_JS(void, prism_audio_resume_on_gestures, (), {
    if (typeof document === 'undefined' || typeof AL === 'undefined') return;
    var events = ['pointerup', 'touchend', 'mousedown', 'keydown', 'click'];
    var resume = function() {
        var waiting = false;
        for (var id in AL.contexts) {
            var ac = AL.contexts[id].audioCtx;
            if (ac && ac.state !== 'running') {
                waiting = true;
                ac.resume();
            }
        }
        if (!waiting) events.forEach(function(e) { document.removeEventListener(e, resume, true); });
    };
    events.forEach(function(e) { document.addEventListener(e, resume, true); });
});
#endif

namespace engine::audio::detail {
namespace {

// Enough for a landing, a pad, a ring and a stream of fuel ticks at once.
constexpr int kVoices = 24;
// The music's stream: stereo blocks the mixer fills ahead of what is heard. Eight of 1024
// frames are 186 ms, enough for a slow frame on the device.
constexpr std::size_t kStreamBlocks = 8;
constexpr std::size_t kStreamFrames = 1024;

class OpenALBackend final : public Backend {
public:
    ~OpenALBackend() override {
        if (context_) {
            alcMakeContextCurrent(context_);
            for (Voice& v : voices_) {
                alSourceStop(v.source);
                alSourcei(v.source, AL_BUFFER, 0);
                alDeleteSources(1, &v.source);
            }
            alSourceStop(music_);
            alSourcei(music_, AL_BUFFER, 0);
            alDeleteSources(1, &music_);
            for (const Buffer& b : buffers_) {
                if (b.id) alDeleteBuffers(1, &b.id);
            }
            alDeleteBuffers(static_cast<ALsizei>(stream_.size()), stream_.data());
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
        }
        if (device_) alcCloseDevice(device_);
    }

    bool Open(bool loopback, const char*& why) {
        if (loopback) {
#ifdef __EMSCRIPTEN__
            why = "the browser's OpenAL has none";
            return false;
#else
            if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
                why = "no ALC_SOFT_loopback";
                return false;
            }
            auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (!openLoopback || !render_) {
                why = "no loopback functions";
                return false;
            }
            device_ = openLoopback(nullptr);
            // Floats, without the limiter: a rendered run shows the mix as it is, clipping
            // included, and silence as exact zeros (16-bit output would be dithered). No
            // effect sends, as on the device below.
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                         ALC_FREQUENCY, kSampleRate, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                         ALC_MAX_AUXILIARY_SENDS, 0, 0};
            if (device_) context_ = alcCreateContext(device_, attributes);
#endif
        } else {
            device_ = alcOpenDevice(nullptr);
#ifdef __EMSCRIPTEN__
            if (device_) context_ = alcCreateContext(device_, nullptr);
#else
            // OpenAL Soft (Debian's 1.19) readies 256 voices in every context, whatever the
            // sources asked for, each with room for its auxiliary sends: 8.6 MiB written at
            // once. The game uses no effect sends; without them the context takes 7.9 MiB.
            const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
            if (device_) context_ = alcCreateContext(device_, attributes);
#endif
        }
        if (!device_) {
            why = "no device opened";
            return false;
        }
        if (!context_ || !alcMakeContextCurrent(context_)) {
            why = "no context";
            return false;
        }
#ifdef __EMSCRIPTEN__
        if (!loopback) prism_audio_resume_on_gestures();
#endif
        alGetError();
        alDistanceModel(AL_NONE);
        for (Voice& v : voices_) {
            alGenSources(1, &v.source);
            Flat(v.source);
        }
        alGenSources(1, &music_);
        Flat(music_);
#ifdef AL_DIRECT_CHANNELS_SOFT
        // The mixer has placed every note already: its left and right go straight out.
        if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(music_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
#endif
        alGenBuffers(static_cast<ALsizei>(stream_.size()), stream_.data());
        streamBlock_.resize(kStreamFrames * 2);
        if (alGetError() != AL_NO_ERROR) {
            why = "sources could not be made";
            return false;
        }
        return true;
    }

    void Load(std::size_t index, const std::vector<int16_t>& samples) override {
        if (index >= buffers_.size()) buffers_.resize(index + 1);
        for (Voice& v : voices_) {
            if (v.sound == index) Silence(v);
        }
        Replace(buffers_[index], samples);
    }

    void LoadMusic(MusicTrack track) override {
        mixer_.Load(std::move(track));
        RewindMusic();
    }

    void SelectMusicPart(std::size_t part) override { mixer_.Select(part); }

    void Start(std::size_t index, float volume, float effectsGain, float pitch, float pan) override {
        if (index >= buffers_.size() || !buffers_[index].id) return;
        Voice* voice = nullptr;
        for (Voice& v : voices_) {
            if (!Playing(v.source)) {
                voice = &v;
                break;
            }
        }
        if (!voice) {
            voice = &*std::min_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) { return a.serial < b.serial; });
        }
        alSourceStop(voice->source);
        alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(buffers_[index].id));
        alSourcef(voice->source, AL_GAIN, volume * effectsGain);
        alSourcef(voice->source, AL_PITCH, pitch);
        // On a circle around the listener, so only the direction changes, not the distance.
        alSource3f(voice->source, AL_POSITION, pan, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - pan * pan)));
        alSourcePlay(voice->source);
        voice->sound = index;
        voice->volume = volume;
        voice->serial = ++serial_;
    }

    void SetEffectsGain(float effectsGain) override {
        for (Voice& v : voices_) alSourcef(v.source, AL_GAIN, v.volume * effectsGain);
    }

    void StopEffects() override {
        for (Voice& v : voices_) alSourceStop(v.source);
    }

    void SetMusic(bool audible, float gain) override {
        alSourcef(music_, AL_GAIN, gain);
        musicAudible_ = audible && !mixer_.Empty();
        const bool playing = Playing(music_);
        if (musicAudible_ && !playing) alSourcePlay(music_);
        if (!musicAudible_ && playing) alSourcePause(music_);
    }

    // The stream starts again full, from the top of the part.
    void RewindMusic() override {
        alSourceStop(music_);
        alSourcei(music_, AL_BUFFER, 0);
        mixer_.Rewind();
        for (ALuint buffer : stream_) Queue(buffer);
        if (musicAudible_) alSourcePlay(music_);
    }

    void Update() override {
        if (mixer_.Empty()) return;
        ALint processed = 0;
        alGetSourcei(music_, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(music_, 1, &buffer);
            Queue(buffer);
        }
        // A frame came too late and the stream ran dry: it goes on from what is queued.
        if (musicAudible_ && processed > 0 && !Playing(music_)) alSourcePlay(music_);
    }

    void SetMaster(float gain) override { alListenerf(AL_GAIN, gain); }

    std::size_t Render(int16_t* out, std::size_t frames) override {
#ifdef __EMSCRIPTEN__
        (void)out;
        (void)frames;
        return 0;
#else
        if (!render_) return 0;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(frames - done, kRenderBlock);
            Update();
            render_(device_, scratch_.data(), static_cast<ALCsizei>(n));
            for (std::size_t i = 0; i < n * 2; ++i) {
                const float v = std::clamp(scratch_[i], -1.0f, 1.0f);
                out[done * 2 + i] = static_cast<int16_t>(std::lround(v * 32767.0f));
            }
            done += n;
        }
        return frames;
#endif
    }

    std::size_t DeviceBytes() const override {
        std::size_t bytes = mixer_.Bytes() + (mixer_.Empty() ? 0 : stream_.size() * kStreamFrames * 2 * sizeof(int16_t));
        for (const Buffer& b : buffers_) bytes += b.bytes;
        return bytes;
    }

    int Voices() const override { return kVoices; }

private:
    struct Voice {
        ALuint source = 0;
        std::size_t sound = static_cast<std::size_t>(-1);
        float volume = 0.0f;
        uint64_t serial = 0;
    };
    struct Buffer {
        ALuint id = 0;
        std::size_t bytes = 0;
    };

    static void Flat(ALuint source) {
        // Sounds are not placed in the world: no distance, no direction.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }

    void Queue(ALuint buffer) {
        mixer_.Mix(streamBlock_.data(), kStreamFrames);
        alBufferData(buffer, AL_FORMAT_STEREO16, streamBlock_.data(), static_cast<ALsizei>(streamBlock_.size() * sizeof(int16_t)), kSampleRate);
        alSourceQueueBuffers(music_, 1, &buffer);
    }

    static bool Playing(ALuint source) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    static void Silence(Voice& v) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.sound = static_cast<std::size_t>(-1);
    }

    static void Replace(Buffer& buffer, const std::vector<int16_t>& samples) {
        if (buffer.id) alDeleteBuffers(1, &buffer.id);
        buffer = Buffer{};
        if (samples.empty()) return;
        alGenBuffers(1, &buffer.id);
        const std::size_t bytes = samples.size() * sizeof(int16_t);
        alBufferData(buffer.id, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(bytes), kSampleRate);
        buffer.bytes = bytes;
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
#ifndef __EMSCRIPTEN__
    static constexpr std::size_t kRenderBlock = 1024;  // frames
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    std::array<float, kRenderBlock * 2> scratch_{};
#endif
    std::array<Voice, kVoices> voices_{};
    ALuint music_ = 0;
    std::vector<Buffer> buffers_;
    MusicMixer mixer_;
    std::array<ALuint, kStreamBlocks> stream_{};
    std::vector<int16_t> streamBlock_;
    bool musicAudible_ = false;
    uint64_t serial_ = 0;
};

}  // namespace

std::unique_ptr<Backend> OpenOpenAL(bool loopback, const char*& why) {
    auto backend = std::make_unique<OpenALBackend>();
    if (!backend->Open(loopback, why)) return nullptr;
    return backend;
}

}  // namespace engine::audio::detail
