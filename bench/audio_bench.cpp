// Sound: the real mixer's cost for one frame of a busy moment (music, a stream of fuel
// ticks, a landing and a pad at once), the game's per-frame calls into the layer, and the
// start-up synthesis. Counters report heap allocations and the memory of all buffers.
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/log/log.h"
#include "game/presentation/AudioController.h"
#include "game/presentation/GameSounds.h"

namespace {

namespace audio = engine::audio;
namespace sounds = game::sounds;

constexpr std::size_t kFrameSamples = audio::kSampleRate / 60;  // one 60 Hz frame

// Every benchmark that builds the game stays silent: the game opens the sound device only
// when no output is open, and this binary opens the null one before any benchmark runs.
const bool kSilentBinary = (audio::Open(audio::Output::Null), true);

void ReportMemory(benchmark::State& state) {
    const audio::Stats stats = audio::GetStats();
    state.counters["sample_KiB"] = static_cast<double>(stats.sampleBytes) / 1024.0;
    state.counters["device_KiB"] = static_cast<double>(stats.deviceBytes) / 1024.0;
}

// The game's sounds on the loopback output with the music playing; false (and the
// benchmark skipped) where OpenAL has no loopback.
bool OpenLoopbackWithMusic(benchmark::State& state) {
    engine::log::SetEcho(false);
    sounds::RegisterAll();
    if (audio::Open(audio::Output::Loopback) != audio::Output::Loopback) {
        state.SkipWithError("no OpenAL loopback");
        return false;
    }
    audio::PlayMusic();
    return true;
}

// Mixing one frame's samples through OpenAL Soft's loopback renderer, with the music and
// eight effect voices sounding.
void BM_MixOneFrame(benchmark::State& state) {
    engine::Engine engine;
    if (!OpenLoopbackWithMusic(state)) return;
    std::vector<int16_t> out(kFrameSamples * 2);
    bench::AllocationScope allocations;
    for (auto _ : state) {
        state.PauseTiming();
        if (engine.clock().frameCount() % 20 == 0) {
            for (std::string_view name : {sounds::kLand, sounds::kPad, sounds::kTurn, sounds::kRing, sounds::kJump,
                                          sounds::kBoost, sounds::kFinish}) {
                audio::Play(name);
            }
        }
        audio::Play(sounds::kFuel);
        engine.Step(1.0f / 60.0f);
        state.ResumeTiming();
        audio::Render(out.data(), kFrameSamples);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
    ReportMemory(state);
    audio::Open(audio::Output::Null);
}
BENCHMARK(BM_MixOneFrame);

// What the game itself does with sound in a frame: the settings applied, a tick played.
void BM_GameSoundCallsPerFrame(benchmark::State& state) {
    engine::Engine engine;
    if (!OpenLoopbackWithMusic(state)) return;
    float volume = 1.0f;
    bench::AllocationScope allocations;
    for (auto _ : state) {
        audio::SetMix(game::AudioController::MixFromSettings(volume));
        audio::Play(sounds::kFuel);
        audio::Play(sounds::kRing, 1.0f, 1.12f);
        if (audio::Played().size() > audio::kRecordCapacity / 2) audio::ClearPlayed();
        benchmark::DoNotOptimize(volume);
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
    audio::Open(audio::Output::Null);
}
BENCHMARK(BM_GameSoundCallsPerFrame);

// Start-up: every effect and the music synthesised into their 16-bit buffers.
void BM_SynthesiseAllSounds(benchmark::State& state) {
    std::size_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (std::string_view name : sounds::kAll) samples += sounds::Synthesise(name).size();
        for (const audio::Recipe& instrument : sounds::Music().sounds) samples += instrument().size();
        benchmark::DoNotOptimize(samples);
    }
    state.counters["seconds_of_sound"] = static_cast<double>(samples) / audio::kSampleRate;
    state.counters["buffers_KiB"] = static_cast<double>(samples * sizeof(int16_t)) / 1024.0;
}
BENCHMARK(BM_SynthesiseAllSounds)->Unit(benchmark::kMillisecond);

// Start-up as the window and the browser do it: the game's sounds registered while an output
// that plays them is open, so each is made and handed over (here OpenAL Soft's loopback).
void BM_RegisterAllSoundsOnAnOutput(benchmark::State& state) {
    engine::log::SetEcho(false);
    for (auto _ : state) {
        state.PauseTiming();
        audio::Shutdown();
        if (audio::Open(audio::Output::Loopback) != audio::Output::Loopback) {
            state.SkipWithError("no OpenAL loopback");
            break;
        }
        state.ResumeTiming();
        sounds::RegisterAll();
    }
    ReportMemory(state);
    audio::Shutdown();
    audio::Open(audio::Output::Null);
}
BENCHMARK(BM_RegisterAllSoundsOnAnOutput)->Unit(benchmark::kMillisecond);

}  // namespace
