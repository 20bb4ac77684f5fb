// engine/audio — named sound effects and a looping music track over one mixer.
//
// SOUNDS
// The game registers its sounds by name at start-up (Register, SetMusic): mono samples at
// kSampleRate, as floats in [-1, 1], as 16-bit samples, or as a recipe that makes the 16-bit
// samples. Which names exist and what they sound like is the game's content; this module
// knows none of them. Registering is the only time sample memory is allocated: buffers are
// made then (or when an output opens) and kept until Shutdown. Registering a name again
// replaces its samples.
// A recipe is run only when an output that plays samples is open (Device, Loopback): at
// Register, or when such an output opens. Its samples go to the output and the module keeps
// none, so a sound is held once, not twice; an output opened later runs the recipe again.
// While nothing plays samples (Null, None) a recipe sound counts as registered and playable
// and costs nothing.
//
// PLAYING
// Play(name, volume, pitch) starts one voice of a registered sound. Names nobody registered
// are ignored; so is every call while nothing can be heard (muted, paused, effects gain 0)
// and a retrigger of the same sound within its minInterval (a per-frame caller makes one
// clean sound, not a buzz). Volume is clamped to [0, 2], pitch to [0.25, 4]; a pitch of 2
// is an octave up and half as long. When every voice is busy the oldest gives way.
// The music, once set and started (PlayMusic), loops without a seam until StopMusic.
// Play, PlayAt, PlayMusic, SelectMusicPart, SetMix and Update allocate nothing and never
// wait for the mixer.
//
// WHERE A SOUND IS
// PlayAt places an effect in the world: it is panned by where it is across the listener's
// view (SetListener, usually the camera), from -1 at the picture's left edge to 1 at its
// right edge, so a sound is heard where it is seen. Beside or behind the listener it is hard
// left or right. Play is heard in the middle, or where its pan puts it. Distance changes
// nothing: everything the player sees is close.
//
// MUSIC
// The music is a score the mixer plays from short buffers (SetMusic(Music)): a few sounds
// (a note of each instrument, each drum), made at start-up, and parts, each a loop of notes
// that play those sounds at a volume, a transposition and a pan. A 30 s score costs the few
// buffers it plays, not 30 s of samples. SelectMusicPart changes part at the current part's
// next bar line, so the music stays on the beat (at once when nothing of it has sounded
// yet). A note runs to the end of its buffer, past a loop's end and a change of part, so
// neither cuts a note. The older forms (samples or one recipe) are a part of one note.
// The mixer runs ahead of what is heard by a fraction of a second; on the device Update,
// once a frame, keeps it fed (a frame that comes too late costs a short gap, never a crash).
//
// GAINS AND PAUSE
// SetMix: master scales everything, effects the effect voices, music the music; muted
// silences everything at once (playing effects stop, the music pauses where it is).
// SetPaused is the backend's call on focus loss: the music pauses, playing effects are
// dropped and new ones ignored until SetPaused(false).
//
// OUTPUTS
// Open chooses where the mix goes; without Open nothing is heard and nothing recorded.
//   Output::Device    the system's default device through OpenAL (emscripten's OpenAL in the
//                     browser, which starts the page's audio on the first key, mouse or touch
//                     press). No device: one warning, and the game goes on silently on Null.
//   Output::Loopback  OpenAL's real mixer rendered on demand (Render), for WAV files of a
//                     run and for measuring the mix. Desktop builds only.
//   Output::Null      no sound at all.
// Every output records what was played (Played): the name, the time (the engine's real
// time, unscaled), volume, pitch and pan, up to kRecordCapacity entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace engine::audio {

inline constexpr int kSampleRate = 44100;
inline constexpr std::size_t kRecordCapacity = 4096;

enum class Output { None, Device, Loopback, Null };

// Opens an output, closing the one before. Returns what opened: Device falls back to Null,
// Loopback to Null where OpenAL has no loopback. Registered sounds carry over.
Output Open(Output output);
// Opens the device unless an output is open already. Returns what is open.
Output OpenIfClosed();
void Close();
Output CurrentOutput();
const char* OutputName(Output output);

struct SoundOptions {
    float minInterval = 0.03f;  // seconds between two starts of this sound
};

// Makes a sound's mono 16-bit samples at kSampleRate; called again for each output that opens.
using Recipe = std::function<std::vector<int16_t>()>;

// Mono samples at kSampleRate in [-1, 1] (beyond that they are clamped).
void Register(std::string name, const std::vector<float>& samples, SoundOptions options = {});
// Mono 16-bit samples at kSampleRate, kept as they are handed over (no copy).
void Register(std::string name, std::vector<int16_t> samples, SoundOptions options = {});
void Register(std::string name, Recipe recipe, SoundOptions options = {});
bool IsRegistered(std::string_view name);
struct MusicNote {
    float at = 0.0f;         // seconds into its part
    uint16_t sound = 0;      // index into Music::sounds
    float volume = 1.0f;     // clamped to [0, 2]
    float semitones = 0.0f;  // played faster (higher and shorter) or slower; clamped to [-24, 24]
    float pan = 0.0f;        // -1 left to 1 right
};
struct MusicPart {
    float seconds = 0.0f;     // the loop's length
    float barSeconds = 0.0f;  // a change of part waits for the next bar line; 0: for the loop's end
    std::vector<MusicNote> notes;
};
struct Music {
    std::vector<Recipe> sounds;  // run like an effect's recipe, held only by the output
    std::vector<MusicPart> parts;
    // The loudest the music may get (of full scale, before the music's gain): peaks above
    // half of it are rounded off softly, leaving room for the effects over it.
    float ceiling = 1.0f;
};

// The music track: mono samples that loop end to start.
void SetMusic(const std::vector<float>& samples);
void SetMusic(std::vector<int16_t> samples);
void SetMusic(Recipe recipe);
// A score; it starts in part 0.
void SetMusic(Music music);
bool HasMusic();
void SelectMusicPart(std::size_t part);
// The part playing, or the one it changes to at the next bar line.
std::size_t SelectedMusicPart();

// Plays a named effect once, at pan -1 (left) to 1 (right).
void Play(std::string_view name, float volume = 1.0f, float pitch = 1.0f, float pan = 0.0f);
// Plays it panned by where it happens (see WHERE A SOUND IS).
void PlayAt(std::string_view name, const glm::vec3& where, float volume = 1.0f, float pitch = 1.0f);
// halfWidth: how far the picture reaches to each side one unit ahead (the tangent of half
// the horizontal field of view); 1 is a view of 90 degrees.
void SetListener(const glm::vec3& position, const glm::vec3& right, const glm::vec3& forward, float halfWidth = 1.0f);
float PanOf(const glm::vec3& where);
// Feeds the music's stream; once a frame (the device needs it; elsewhere it costs nothing).
void Update();
void PlayMusic();
void StopMusic();
// The music has been started and not stopped (it may be paused or muted).
bool MusicStarted();
// The music is audible right now: started, not muted, not paused, with a gain above 0.
bool MusicAudible();

struct Mix {
    float master = 1.0f;
    float effects = 1.0f;
    float music = 1.0f;
    bool muted = false;
    friend bool operator==(const Mix&, const Mix&) = default;
};
void SetMix(const Mix& mix);
Mix CurrentMix();

void SetPaused(bool paused);
bool Paused();

struct PlayRecord {
    std::string_view name;  // the registered name (valid until Shutdown)
    double time = 0.0;
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
};
const std::vector<PlayRecord>& Played();
void ClearPlayed();

// Loopback only: mixes the next `frames` stereo frames (interleaved 16-bit) into out.
// Returns the frames written; 0 on any other output.
std::size_t Render(int16_t* out, std::size_t frames);

struct Stats {
    std::size_t sounds = 0;       // registered effects
    std::size_t sampleBytes = 0;  // the module's copies of all samples, music included (recipes keep none)
    std::size_t deviceBytes = 0;  // what the open output holds in its buffers, the music's included
    int voices = 0;               // effect voices the output mixes at most at once
};
Stats GetStats();

// Closes the output and forgets every sound (tests, the end of the program).
void Shutdown();

// The 44-byte header of a 16-bit PCM WAV file of that many frames; empty when the data would
// pass the format's 32-bit sizes (kMaxWavDataBytes) or the channels or rate make no sense.
inline constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36u;
std::vector<unsigned char> WavHeader(uint64_t frames, int channels, int sampleRate);
// Writes 16-bit PCM samples as a WAV file, atomically (the old file stays if this fails); a
// device or a pipe named as the file is written in place (see WriteOutputFile).
bool WriteWav(const std::string& path, const int16_t* samples, std::size_t frames, int channels, int sampleRate);

}  // namespace engine::audio
