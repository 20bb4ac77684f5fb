// Sound: the mixer's rules (what plays, what is recorded, gains, mute and pause), the real
// mix rendered through OpenAL's loopback, the game's synthesised sounds, the settings and
// round events applied by the game, and prismrun-sim --audio-out.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "apps/common/AudioCapture.h"
#include "engine/audio/audio.h"
#include "engine/synth/synth.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/GameApp.h"
#include "game/flow/GameController.h"
#include "game/flow/MenuMain.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuManager.h"
#include "game/level/ColorChanger.h"
#include "game/level/LevelController.h"
#include "game/presentation/AudioController.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/GameSounds.h"
#include "game/scenes/Scenes.h"
#include "game_fixture.h"
#include "loudness.h"
#include "sim_runner.h"

namespace audio = engine::audio;
using game::GameData;
using testing_support::GameTest;

namespace {

// A short clean tone as a test sound: 0.1 s at 440 Hz, peak 0.5.
std::vector<float> Beep(float seconds = 0.1f) {
    std::vector<float> s;
    engine::synth::Tone t;
    t.duration = seconds;
    engine::synth::AddTone(s, 0.0f, t, audio::kSampleRate);
    engine::synth::NormalizePeak(s, 0.5f);
    return s;
}

int PeakOf(const std::vector<int16_t>& pcm) {
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

constexpr double kFullScale = 32767.0;

class AudioLayer : public GameTest {
protected:
    void SetUp() override {
        audio::Register("beep", Beep(), {0.06f});
        audio::Register("boop", Beep(0.2f), {0.0f});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : audio::Played()) names.emplace_back(r.name);
        return names;
    }
};

TEST_F(AudioLayer, RecordsWhatPlaysInOrderWithTimeVolumeAndPitch) {
    audio::Play("beep", 0.5f, 1.5f);
    Run(0.1);
    audio::Play("nobody-registered-this");
    audio::Play("boop", 9.0f, 0.01f);  // clamped to 2 and 0.25
    audio::Play("boop", 1.0f, NAN);   // a bad pitch plays at 1
    ASSERT_EQ(audio::Played().size(), 3u);
    const auto& r = audio::Played();
    EXPECT_EQ(r[0].name, "beep");
    EXPECT_DOUBLE_EQ(r[0].time, 0.0);
    EXPECT_FLOAT_EQ(r[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(r[0].pitch, 1.5f);
    EXPECT_EQ(r[1].name, "boop");
    EXPECT_NEAR(r[1].time, 0.1, 1e-4);
    EXPECT_FLOAT_EQ(r[1].volume, 2.0f);
    EXPECT_FLOAT_EQ(r[1].pitch, 0.25f);
    EXPECT_FLOAT_EQ(r[2].pitch, 1.0f);
}

TEST_F(AudioLayer, ARetriggerWithinTheSoundsIntervalIsDropped) {
    for (int frame = 0; frame < 12; ++frame) {  // a caller playing "beep" every frame for 0.2 s
        audio::Play("beep");
        Frames(1);
    }
    // 60 frames a second against a 0.06 s interval: every fourth frame.
    EXPECT_EQ(Names(), std::vector<std::string>({"beep", "beep", "beep"}));
}

TEST_F(AudioLayer, NothingPlaysWhileItCannotBeHeard) {
    audio::SetMusic(Beep(1.0f));
    audio::PlayMusic();
    struct Case {
        const char* what;
        audio::Mix mix;
        bool paused;
        bool effectsHeard, musicHeard;
    };
    const Case cases[] = {
        {"default mix", {}, false, true, true},
        {"muted", {1, 1, 1, true}, false, false, false},
        {"paused by focus loss", {}, true, false, false},
        {"effects at 0", {1, 0, 1, false}, false, false, true},
        {"music at 0", {1, 1, 0, false}, false, true, false},
        {"master at 0", {0, 1, 1, false}, false, false, false},
    };
    for (const Case& c : cases) {
        audio::ClearPlayed();
        audio::SetMix(c.mix);
        audio::SetPaused(c.paused);
        audio::Play("boop");
        EXPECT_EQ(audio::Played().size(), c.effectsHeard ? 1u : 0u) << c.what;
        EXPECT_EQ(audio::MusicAudible(), c.musicHeard) << c.what;
        EXPECT_TRUE(audio::MusicStarted()) << c.what;
    }
    audio::StopMusic();
    EXPECT_FALSE(audio::MusicStarted());
}

TEST_F(AudioLayer, WithoutADeviceOneWarningAndTheGameGoesOnSilently) {
    // On a machine with a sound card the device opens; on CI's it falls back to null.
    const audio::Output first = audio::Open(audio::Output::Device);
    const audio::Output second = audio::Open(audio::Output::Device);
    ASSERT_EQ(first, second);
    const int warnings = static_cast<int>(std::count_if(engine::log::Entries().begin(), engine::log::Entries().end(), [](const auto& e) {
        return e.level == engine::log::Level::Warning && e.text.rfind("No audio device", 0) == 0;
    }));
    if (first == audio::Output::Null) {
        EXPECT_EQ(warnings, 1);
        audio::Play("beep");
        EXPECT_EQ(audio::Played().size(), 1u) << "still recorded";
    } else {
        EXPECT_EQ(first, audio::Output::Device);
        EXPECT_EQ(warnings, 0);
    }
    audio::Open(audio::Output::Null);
}

TEST_F(AudioLayer, WithoutAnOutputNothingIsRecorded) {
    audio::Close();
    audio::Play("beep");
    EXPECT_TRUE(audio::Played().empty());
    EXPECT_EQ(audio::CurrentOutput(), audio::Output::None);
}

TEST_F(AudioLayer, PlayAtPansByWhereTheSoundIsAcrossThePicture) {
    struct Case {
        glm::vec3 position, right, forward;
        float halfWidth;
        glm::vec3 where;
        float pan;
    };
    const glm::vec3 eye{0, 5, -10}, east{1, 0, 0}, north{0, 0, 1};
    const Case cases[] = {
        {eye, east, north, 1.0f, {0, 5, 0}, 0.0f},          // straight ahead
        {eye, east, north, 1.0f, {5, 5, 0}, 0.5f},          // half way to the right edge
        {eye, east, north, 0.5f, {5, 5, 0}, 1.0f},          // at the edge of a narrower view
        {eye, east, north, 0.5f, {-2, 0, 10}, -0.2f},       // further ahead: nearer the middle; height changes nothing
        {eye, east, north, 0.5f, {-30, 5, 0}, -1.0f},       // out of the picture
        {eye, east, north, 1.0f, {6, 5, -20}, 1.0f},        // behind, on the right
        {eye, east, north, 1.0f, eye, 0.0f},                // at the listener
        {eye, {0, 0, -1}, east, 1.0f, {10, 5, -20}, 1.0f},  // a listener turned a quarter
    };
    for (const Case& c : cases) {
        audio::SetListener(c.position, c.right, c.forward, c.halfWidth);
        audio::ClearPlayed();
        audio::PlayAt("boop", c.where);
        ASSERT_EQ(audio::Played().size(), 1u);
        EXPECT_NEAR(audio::Played()[0].pan, c.pan, 1e-3) << c.where.x << " " << c.where.z;
    }
    audio::ClearPlayed();
    audio::Play("boop", 1.0f, 1.0f, -3.0f);
    EXPECT_FLOAT_EQ(audio::Played()[0].pan, -1.0f) << "clamped";
}

// A long run on the runner's own colour: the ticks climb with the tank and no two in a row
// are alike; draining, they fall with it.
TEST_F(AudioLayer, FuelTicksClimbWithTheFuelAndNoTwoInARowAreAlike) {
    audio::Register(std::string(game::sounds::kFuel), Beep(0.05f), {0.0f});
    audio::Register(std::string(game::sounds::kDrain), Beep(0.05f), {0.0f});
    for (int fuel = 1; fuel <= 80; ++fuel) game::sounds::PlayFuelTick(true, fuel, 80, {});
    const std::vector<audio::PlayRecord> gaining = audio::Played();
    ASSERT_EQ(gaining.size(), 80u);
    for (std::size_t i = 1; i < gaining.size(); ++i) {
        EXPECT_GE(gaining[i].pitch, gaining[i - 1].pitch) << i;
        EXPECT_TRUE(gaining[i].pitch != gaining[i - 1].pitch || gaining[i].volume != gaining[i - 1].volume) << i;
        EXPECT_LE(gaining[i].volume, 1.0f);
    }
    EXPECT_GE(gaining.back().pitch / gaining.front().pitch, 2.0f) << "over an octave";
    audio::ClearPlayed();
    for (int fuel = 80; fuel >= 1; --fuel) game::sounds::PlayFuelTick(false, fuel, 80, {});
    ASSERT_EQ(audio::Played().size(), 80u);
    EXPECT_EQ(audio::Played().front().name, game::sounds::kDrain);
    EXPECT_LT(audio::Played().back().pitch, audio::Played().front().pitch);
}

// The real OpenAL mixer, rendered on demand.
class Loopback : public AudioLayer {
protected:
    void SetUp() override {
        AudioLayer::SetUp();
        if (audio::Open(audio::Output::Loopback) != audio::Output::Loopback) GTEST_SKIP() << "no OpenAL loopback";
    }
    void TearDown() override { audio::Open(audio::Output::Null); }
    // Renders `seconds` of the mix (stereo) and returns its peak.
    int RenderPeak(double seconds) {
        std::vector<int16_t> pcm(static_cast<std::size_t>(seconds * audio::kSampleRate) * 2);
        EXPECT_EQ(audio::Render(pcm.data(), pcm.size() / 2), pcm.size() / 2);
        return PeakOf(pcm);
    }
};

TEST_F(Loopback, AudioOutIsStreamedToItsFileHoldingOneFrameAtATime) {
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/run.wav";
    std::ofstream(path) << "an earlier run";
    host::AudioCapture capture;
    std::string error;
    ASSERT_TRUE(capture.Start(path, 3.0, error)) << error;
    audio::Play("beep");
    for (int frame = 1; frame <= 180; ++frame) {
        capture.RenderUntil(frame / 60.0);
        // Samples held: one frame's (735 stereo frames), never the run so far.
        ASSERT_LE(capture.heldSamples(), 4u * 736u) << frame;
    }
    std::ifstream before(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "an earlier run");  // replaced only at the end
    ASSERT_TRUE(capture.Finish(error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string wav(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(wav.size(), 44u + 3u * audio::kSampleRate * 4u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    const auto u32 = [&](std::size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(wav[at + static_cast<std::size_t>(i)]);
        return v;
    };
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(u32(40), wav.size() - 44);
    EXPECT_GT(capture.levels().peak, 0);

    // Longer than a WAV file can hold (about 6.8 hours): refused before the run.
    host::AudioCapture tooLong;
    EXPECT_FALSE(tooLong.Start(dir.path() + "/long.wav", 7 * 3600.0, error));
    EXPECT_NE(error.find("at most"), std::string::npos) << error;
}

TEST_F(Loopback, MixesEffectsAndMusicUnderTheirGains) {
    EXPECT_EQ(RenderPeak(0.05), 0) << "silence before anything plays";
    // Each render outlasts the 0.2 s sound, so one play is measured at a time.
    audio::Play("boop");
    const int full = RenderPeak(0.3);
    EXPECT_GT(full, 3000);
    EXPECT_LT(full, 32767);
    audio::Play("boop", 0.5f);
    EXPECT_NEAR(RenderPeak(0.3), full / 2, full / 20);
    audio::SetMix({1.0f, 0.25f, 1.0f, false});
    audio::Play("boop");
    EXPECT_NEAR(RenderPeak(0.3), full / 4, full / 20);
    audio::SetMix({0.5f, 1.0f, 1.0f, false});
    audio::Play("boop");
    EXPECT_NEAR(RenderPeak(0.3), full / 2, full / 20);
    audio::SetMix({});

    audio::SetMusic(Beep(1.0f));
    audio::PlayMusic();
    EXPECT_GT(RenderPeak(2.5), 3000) << "the music loops past its own length";
}

TEST_F(Loopback, MutePauseAndFocusLossSilenceAtOnce) {
    audio::SetMusic(Beep(1.0f));
    audio::PlayMusic();
    audio::Play("boop");
    RenderPeak(0.02);
    audio::SetMix({1, 1, 1, true});
    EXPECT_EQ(RenderPeak(0.2), 0) << "muted";
    audio::SetMix({});
    EXPECT_GT(RenderPeak(0.2), 0) << "the music goes on";
    audio::Play("boop");
    RenderPeak(0.02);
    audio::SetPaused(true);
    audio::Play("boop");
    EXPECT_EQ(RenderPeak(0.3), 0) << "paused: music held, effects dropped";
    audio::SetPaused(false);
    EXPECT_GT(RenderPeak(0.3), 0);
}

TEST_F(Loopback, ARecipeIsMadeForEachOutputThatPlaysAndKeptOnlyThere) {
    int made = 0;
    const audio::Stats before = audio::GetStats();
    audio::Register("made", audio::Recipe([&made] {
                        ++made;
                        return std::vector<int16_t>(4410, 1000);
                    }), {0.0f});
    EXPECT_EQ(made, 1) << "made at once: loopback is open";
    audio::Play("made");
    EXPECT_GT(RenderPeak(0.05), 0);
    const audio::Stats loaded = audio::GetStats();
    EXPECT_EQ(loaded.sampleBytes, before.sampleBytes) << "the module keeps none";
    EXPECT_EQ(loaded.deviceBytes, before.deviceBytes + 4410u * sizeof(int16_t)) << "the output holds it";

    audio::Open(audio::Output::Null);
    audio::ClearPlayed();
    audio::Play("made");
    EXPECT_EQ(audio::Played().size(), 1u) << "recorded without being made";
    EXPECT_EQ(made, 1);
    audio::Open(audio::Output::Loopback);
    EXPECT_EQ(made, 2) << "made again for the new output";
    audio::Play("made");
    EXPECT_GT(RenderPeak(0.05), 0);

    audio::Register("nothing", audio::Recipe([] { return std::vector<int16_t>(); }));
    audio::ClearPlayed();
    audio::Play("nothing");
    EXPECT_TRUE(audio::Played().empty()) << "a recipe that makes no samples plays nothing";
    audio::Shutdown();  // the recipe refers to this test's counter
}

TEST_F(Loopback, ReplacingASoundWhileItPlaysIsSafe) {
    for (int i = 0; i < 40; ++i) audio::Play("boop");  // more than there are voices
    RenderPeak(0.02);
    audio::Register("boop", Beep(0.3f), {0.0f});
    audio::Play("boop");
    EXPECT_GT(RenderPeak(0.1), 0);
    EXPECT_EQ(audio::GetStats().deviceBytes, audio::GetStats().sampleBytes);
}

// The first frame from `from` on where the channel sounds.
std::size_t Onset(const std::vector<int16_t>& pcm, int channel, std::size_t from) {
    for (std::size_t i = from; i < pcm.size() / 2; ++i) {
        if (std::abs(pcm[2 * i + channel]) > 100) return i;
    }
    return static_cast<std::size_t>(-1);
}

TEST_F(Loopback, MusicNotesStartOnTheirFrameAtTheirPanAndAPartChangeWaitsForTheBarLine) {
    audio::Music music;
    music.sounds.push_back([] { return std::vector<int16_t>(200, 8000); });  // a block of 200 frames
    audio::MusicPart a{1.0f, 0.5f, {{0.0f, 0, 1.0f, 0.0f, -1.0f}, {0.25f, 0, 0.5f, 0.0f, 1.0f}}};
    audio::MusicPart b{0.5f, 0.5f, {{0.1f, 0, 1.0f, 12.0f, 0.0f}}};
    music.parts = {a, b};
    audio::SetMusic(std::move(music));
    audio::PlayMusic();
    const std::size_t rate = audio::kSampleRate;
    std::vector<int16_t> pcm(rate * 3 / 2 * 2);
    audio::Render(pcm.data(), rate * 6 / 10);
    audio::SelectMusicPart(1);  // at 0.6 s: part 1 waits for the bar line at 1 s
    EXPECT_EQ(audio::SelectedMusicPart(), 1u);
    audio::Render(pcm.data() + rate * 6 / 10 * 2, pcm.size() / 2 - rate * 6 / 10);

    EXPECT_EQ(Onset(pcm, 0, 0), 0u) << "the first note on its frame, on the left";
    EXPECT_NEAR(pcm[2 * 100], 8000, 2);
    EXPECT_EQ(pcm[2 * 100 + 1], 0) << "hard left";
    EXPECT_EQ(Onset(pcm, 1, 0), rate / 4) << "the second, on the right";
    EXPECT_NEAR(pcm[2 * (rate / 4 + 100) + 1], 4000, 2) << "at half volume";
    EXPECT_EQ(pcm[2 * (rate / 4 + 100)], 0);
    // No second pass of part 0 at 1 s: part 1 starts there, its note 0.1 s in, an octave up.
    const std::size_t next = Onset(pcm, 0, rate / 2);
    EXPECT_EQ(next, rate + rate / 10);
    EXPECT_EQ(Onset(pcm, 1, rate / 2), next) << "in the middle";
    EXPECT_NEAR(pcm[2 * (next + 50)], 8000, 2);
    EXPECT_EQ(pcm[2 * (next + 101)], 0) << "twice as fast: half as long";
}

// ---------------------------------------------------------------- the game's sounds

// ---------------------------------------------------------------- synthesis

namespace synth = engine::synth;

// What a score should render to: every tone summed in float over the whole sound, scaled to
// the peak, rounded once.
std::vector<int16_t> SummedInFloat(const synth::Score& score, float peak) {
    std::vector<float> sum(synth::Frames(score.seconds, audio::kSampleRate), 0.0f);
    for (const auto& p : score.tones) synth::AddTone(sum, p.start, p.tone, audio::kSampleRate, score.loop);
    synth::NormalizePeak(sum, peak);
    std::vector<int16_t> pcm(sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(sum[i] * kFullScale));
    return pcm;
}

TEST(Synth, AScoreRendersAsItsTonesSummedInFloat) {
    synth::Tone glide;
    glide.startHz = 300.0f;
    glide.endHz = 900.0f;
    glide.duration = 0.3f;
    synth::Tone chord = glide;
    chord.wave = synth::Wave::Square;
    chord.endHz = 0.0f;
    chord.decay = 0.05f;
    chord.sustain = 0.3f;
    chord.lowpassHz = 2000.0f;
    synth::Tone hiss = chord;
    hiss.wave = synth::Wave::Noise;
    hiss.lowpassEndHz = 6000.0f;
    synth::Tone wobble = glide;
    wobble.wave = synth::Wave::Saw;
    wobble.vibratoHz = 6.0f;
    wobble.vibratoSemitones = 0.5f;
    wobble.duration = 1.3f;  // longer than the loop below: it wraps more than once
    struct Case {
        const char* what;
        float seconds;
        bool loop;
    };
    // Tones start off the block grid and run across many blocks; the loop folds the tails of
    // its last tones (and the whole of the long one) back onto its start.
    for (const Case& c : {Case{"one-shot", 0.0f, false}, Case{"loop", 0.5f, true}}) {
        synth::Score score;
        score.seconds = c.seconds;
        score.loop = c.loop;
        score.Add(0.0f, glide);
        score.Add(0.013f, chord);
        score.Add(0.2f, hiss);
        score.Add(0.31f, chord);
        if (c.loop) score.Add(0.4f, wobble);
        if (!c.loop) score.seconds = 0.61f;  // the sum's length
        const std::vector<int16_t> pcm = synth::RenderPcm(score, audio::kSampleRate, 0.4f);
        const std::vector<int16_t> expected = SummedInFloat(score, 0.4f);
        ASSERT_EQ(pcm.size(), expected.size()) << c.what;
        int worst = 0;
        for (std::size_t i = 0; i < pcm.size(); ++i) worst = std::max(worst, std::abs(pcm[i] - expected[i]));
        EXPECT_LE(worst, 1) << c.what;
        EXPECT_NEAR(PeakOf(pcm), 0.4 * kFullScale, 1.0) << c.what;
    }
    synth::Score silent;
    silent.seconds = 0.1f;
    EXPECT_EQ(synth::RenderPcm(silent, audio::kSampleRate, 0.5f), std::vector<int16_t>(4410, 0));
}

TEST(Synth, AGlideFollowsItsExponentialPitch) {
    synth::Tone t;
    t.startHz = 200.0f;
    t.endHz = 1600.0f;  // three octaves in a second
    t.duration = 1.0f;
    t.gain = 1.0f;
    std::vector<float> s;
    synth::AddTone(s, 0.0f, t, audio::kSampleRate);
    // The phase is the sum of each sample's step, a geometric series.
    const double rate = audio::kSampleRate, frames = static_cast<double>(s.size());
    const double ratio = std::exp(std::log(8.0) / frames), step = 2.0 * 3.141592653589793 * 200.0 / rate;
    for (std::size_t n : {1000u, 20000u, 40000u}) {
        const double phase = step * (std::pow(ratio, static_cast<double>(n)) - 1.0) / (ratio - 1.0);
        EXPECT_NEAR(s[n], std::sin(phase), 1e-4) << n;
    }
}

TEST(GameSounds, EveryNameIsShortCleanAndBelowFullScale) {
    for (std::string_view name : game::sounds::kAll) {
        const std::vector<int16_t> s = game::sounds::Synthesise(name);
        ASSERT_FALSE(s.empty()) << name;
        const double seconds = static_cast<double>(s.size()) / audio::kSampleRate;
        EXPECT_LE(seconds, 1.6) << name;
        // Starts and ends at rest, so no start or stop clicks.
        EXPECT_EQ(s.front(), 0) << name;
        EXPECT_EQ(s.back(), 0) << name;
        const int peak = PeakOf(s);
        EXPECT_GT(peak, 0.05 * kFullScale) << name;
        EXPECT_LE(peak, 0.5 * kFullScale) << name;
    }
    EXPECT_TRUE(game::sounds::Synthesise("no-such-sound").empty());
}

TEST(GameSounds, AreMadeOnlyForAnOutputThatPlaysThemAndHeldOnceThere) {
    audio::Shutdown();  // whatever earlier tests left registered
    audio::Open(audio::Output::Null);
    game::sounds::RegisterAll();
    EXPECT_EQ(audio::GetStats().sampleBytes, 0u);
    EXPECT_EQ(audio::GetStats().deviceBytes, 0u);
    if (audio::Open(audio::Output::Loopback) == audio::Output::Loopback) {
        const audio::Stats stats = audio::GetStats();
        EXPECT_EQ(stats.sampleBytes, 0u) << "the module keeps no copy";
        EXPECT_GT(stats.deviceBytes, 1u << 20) << "every effect and the music";
        EXPECT_LT(stats.deviceBytes, 2u << 20) << "all buffers in under 2 MiB";
    }
    audio::Shutdown();
    audio::Open(audio::Output::Null);
}

// The score: a run part of at least 30 s in phrases of four bars that are not copies of each
// other, and parts of its own for the flight and the end screens, all from a few short,
// clean instrument buffers.
TEST(GameSounds, TheMusicIsAScoreOfDistinctPhrasesAndPartsFromShortBuffers) {
    const audio::Music music = game::sounds::Music();
    ASSERT_EQ(music.parts.size(), game::sounds::kMusicParts);
    std::size_t bytes = 0;
    for (const audio::Recipe& instrument : music.sounds) {
        const std::vector<int16_t> s = instrument();
        ASSERT_GT(s.size(), 100u);
        EXPECT_LE(s.size(), 3u * audio::kSampleRate) << "a note, not a track";
        EXPECT_EQ(s.front(), 0);
        EXPECT_EQ(s.back(), 0);
        bytes += s.size() * sizeof(int16_t);
    }
    EXPECT_LT(bytes, 1u << 20);

    using Phrase = std::vector<std::tuple<int, int, long>>;  // sound, semitones, time in the phrase (ms)
    auto phrases = [](const audio::MusicPart& part) {
        const float phraseSeconds = 4.0f * part.barSeconds;
        std::vector<Phrase> out(static_cast<std::size_t>(std::lround(part.seconds / phraseSeconds)));
        for (const audio::MusicNote& n : part.notes) {
            const auto i = static_cast<std::size_t>(n.at / phraseSeconds);
            if (i < out.size()) out[i].emplace_back(n.sound, std::lround(n.semitones), std::lround(1000.0f * (n.at - i * phraseSeconds)));
        }
        for (Phrase& p : out) std::sort(p.begin(), p.end());
        return out;
    };
    const audio::MusicPart& run = music.parts[game::sounds::kMusicRun];
    EXPECT_GE(run.seconds, 30.0f);
    EXPECT_GT(run.barSeconds, 0.0f);
    const std::vector<Phrase> runPhrases = phrases(run);
    ASSERT_GE(runPhrases.size(), 3u);
    for (std::size_t i = 0; i < runPhrases.size(); ++i) {
        for (std::size_t j = i + 1; j < runPhrases.size(); ++j) EXPECT_NE(runPhrases[i], runPhrases[j]) << "phrases " << i << " and " << j;
    }
    for (std::size_t part : {game::sounds::kMusicFlight, game::sounds::kMusicEnd}) {
        ASSERT_FALSE(music.parts[part].notes.empty()) << part;
        EXPECT_FLOAT_EQ(music.parts[part].barSeconds, run.barSeconds) << "a change of part keeps the beat";
        for (const Phrase& p : phrases(music.parts[part])) {
            for (const Phrase& r : runPhrases) EXPECT_NE(p, r) << part;
        }
    }
}

// ---------------------------------------------------------------- settings and rounds

class GameAudio : public GameTest {
protected:
    void SetUp() override {
        app = std::make_unique<game::GameApp>(engine);
        app->Boot();
        while (engine.activeSceneName() != game::kSceneLevel && engine.clock().time() < 5.0) Frames(1);
        ASSERT_EQ(engine.activeSceneName(), game::kSceneLevel);
        Frames(1);
        gc = game::GameController::instance.get();
        ASSERT_NE(gc, nullptr);
    }
    void PressStart() { gc->menuComp->menuMain->GetComponent<game::MenuMain>()->PressStart(); }
    std::unique_ptr<game::GameApp> app;
    game::GameController* gc = nullptr;
};

TEST_F(GameAudio, RegistersEverySoundAndPlaysMusicAtBoot) {
    for (std::string_view name : game::sounds::kAll) EXPECT_TRUE(audio::IsRegistered(name)) << name;
    EXPECT_TRUE(audio::HasMusic());
    EXPECT_TRUE(audio::MusicAudible());
}

TEST_F(GameAudio, TheSavedSettingsSetTheMixEveryFrame) {
    struct Case {
        bool soundsActive;
        int32_t music, sfx;
        audio::Mix expected;
    };
    const Case cases[] = {
        {true, 0, 0, {1.0f, 1.0f, 1.0f, false}},
        {true, -6, -20, {1.0f, 0.1f, 0.501187f, false}},
        {true, -40, -200, {1.0f, 0.0f, 0.0f, false}},
        {true, -39, -39, {1.0f, 0.011220f, 0.011220f, false}},
        {true, 15, 3, {1.0f, 1.0f, 1.0f, false}},  // above 0 dB counts as full
        {false, 0, 0, {1.0f, 1.0f, 1.0f, true}},
    };
    for (const Case& c : cases) {
        GameData::soundsActive = c.soundsActive;
        GameData::musicVolume = c.music;
        GameData::sfxVolume = c.sfx;
        Frames(1);
        const audio::Mix mix = audio::CurrentMix();
        EXPECT_EQ(mix.muted, c.expected.muted) << c.music << " " << c.sfx;
        EXPECT_NEAR(mix.effects, c.expected.effects, 1e-4) << c.sfx;
        EXPECT_NEAR(mix.music, c.expected.music, 1e-4) << c.music;
    }
    engine.audio().masterVolume = 0.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(audio::CurrentMix().master, 0.5f);
}

// The listener's picture width is kept between frames: a zoom or a new screen shape must
// still reach it (a wider picture puts the same sound nearer its middle).
TEST_F(GameAudio, TheListenersWidthFollowsTheZoomAndTheScreen) {
    game::CameraController* rig = game::CameraController::instance.get();
    ASSERT_NE(rig, nullptr);
    engine::Camera* camera = rig->GetCamera();
    ASSERT_NE(camera, nullptr);
    const auto pan = [&] {
        Frames(1);
        const engine::Transform& t = camera->transform();
        return std::abs(audio::PanOf(t.position() + t.forward() * 10.0f + t.right() * 2.0f));
    };
    const float start = pan();
    ASSERT_GT(start, 0.05f);
    ASSERT_LT(start, 0.95f);
    const float fov = camera->fieldOfView;
    camera->fieldOfView = fov * 1.5f;
    EXPECT_LT(pan(), start * 0.9f) << "zoomed out";
    camera->fieldOfView = fov;
    EXPECT_NEAR(pan(), start, start * 0.05f) << "back";
    const glm::vec2 screen = engine.input().screenSize();
    engine.input().SetScreenSize({screen.y, screen.x});
    EXPECT_LT(pan(), start * 0.9f) << "turned to landscape";
    engine.input().SetScreenSize(screen);
    EXPECT_NEAR(pan(), start, start * 0.05f) << "upright again";
}

TEST_F(GameAudio, TheMusicStepsBackWhenARoundEndsUntilTheNextScene) {
    PressStart();
    Run(0.5);
    EXPECT_FLOAT_EQ(audio::CurrentMix().music, 1.0f);
    gc->CallGameComplete(5.0f);
    EXPECT_FLOAT_EQ(audio::CurrentMix().music, game::AudioController::kEndOfRoundMusic);

    gc->LoadNextLevel();
    Frames(2);
    EXPECT_FLOAT_EQ(audio::CurrentMix().music, 1.0f) << "a new scene brings the music back";
    gc = game::GameController::instance.get();
    PressStart();
    Run(0.5);
    gc->CallGameOver(2.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(audio::CurrentMix().music, game::AudioController::kEndOfRoundMusic) << "a lost round too";
    gc->RestartGame();
    EXPECT_FLOAT_EQ(audio::CurrentMix().music, 1.0f) << "a resumed round";
}

TEST_F(GameAudio, TheMusicsPartFollowsTheRoundFromRunToFlightToTheEndScreens) {
    namespace sounds = game::sounds;
    EXPECT_EQ(audio::SelectedMusicPart(), sounds::kMusicRun) << "the start screen";
    PressStart();
    Run(0.5);
    EXPECT_EQ(audio::SelectedMusicPart(), sounds::kMusicRun);
    gc->StartBonusSection();
    Frames(1);
    EXPECT_EQ(audio::SelectedMusicPart(), sounds::kMusicFlight);
    gc->CallGameComplete(5.0f);
    Frames(1);
    EXPECT_EQ(audio::SelectedMusicPart(), sounds::kMusicEnd);
    gc->LoadNextLevel();
    Frames(2);
    EXPECT_EQ(audio::SelectedMusicPart(), sounds::kMusicRun) << "the next level";
    gc = game::GameController::instance.get();
    PressStart();
    Run(0.5);
    gc->CallGameOver(2.5f);
    Frames(1);
    EXPECT_EQ(audio::SelectedMusicPart(), sounds::kMusicEnd) << "a lost round";
}

TEST_F(GameAudio, NothingIsHeardBeforeTheSaveIsRead) {
    // A fresh process before the boot has loaded the settings: every field is zero.
    GameData::ResetToProcessStart();
    Frames(1);
    EXPECT_TRUE(audio::CurrentMix().muted);
}

// A whole round of the real runner on the hand-placed level: a pad, a turn and a jump, the
// finish, boarding and the level-complete jingle (this level has no rings to fly through).
class ScriptedRound : public GameTest {
protected:
    void SetUp() override {
        GameData::LoadGameData();  // the new-game settings: sound on, full volume
        game::SceneSettings settings;
        settings.levelMode = game::LevelMode::Placed;
        game::RegisterScenes(engine, settings);
    }
    std::vector<std::string> PlayRound() {
        engine.LoadScene(game::kSceneLevel);
        Frames(2);
        game::GameController* gc = game::GameController::instance.get();
        game::LevelController* level = game::LevelController::instance.get();
        engine::GameObject* runner = engine.FindObject("Player");
        if (!gc || !level || !runner) return {"no round"};
        audio::ClearPlayed();
        gc->StartGame();
        Run(0.5);
        // A pad just ahead on the runner's path; it keeps the runner's colour, so the run fills
        // the tank for the rocket.
        engine::GameObject& pad = engine.CreateObject("Pad");
        pad.SetTag("Color Changer");
        pad.transform().SetPosition(runner->transform().position() + glm::vec3(0.0f, 0.0f, 3.0f));
        auto& volume = pad.AddComponent<engine::BoxCollider>();
        volume.SetTrigger(true);
        volume.SetSize({4.0f, 4.0f, 0.5f});
        pad.AddComponent<game::ColorChanger>().SetNewColorChanger(0, 1.0f);
        Run(0.6);
        // Steer to the left wall until the tunnel turns, then release: a jump.
        engine.input().PointerDown({270.0f, 100.0f});
        Frames(1);
        for (int i = 0; i < 180 && level->turnsCompleted() == 0; ++i) {
            engine.input().PointerMove({120.0f, 100.0f});
            Frames(1);
        }
        Run(0.2);
        engine.input().PointerUp({120.0f, 100.0f});
        Run(1.2);  // up and down again
        // Hold still from here on, so the runner runs straight to the finish.
        engine.input().PointerDown({270.0f, 100.0f});
        // To the finish, into the rocket, and the flight through the rings until the fuel is gone.
        for (int i = 0; i < 60 * 90 && !gc->gameOver(); ++i) Frames(1);
        std::vector<std::string> moments;
        double last = 0.0;
        for (const auto& r : audio::Played()) {
            EXPECT_GE(r.time, last);
            last = r.time;
            if (r.name != "fuel" && r.name != "drain") moments.emplace_back(r.name);
        }
        return moments;
    }
};

TEST_F(ScriptedRound, RecordsTheRoundsMomentsInOrderAndNoneWithSoundOff) {
    // In this order, with whatever else the runner does between (it settles on the new floor
    // after a turn, for one).
    const std::vector<std::string> moments = PlayRound();
    const std::vector<std::string> expected = {"pad", "turn", "jump", "land", "finish", "board", "complete"};
    auto next = moments.begin();
    for (const std::string& name : expected) {
        next = std::find(next, moments.end(), name);
        ASSERT_NE(next, moments.end()) << name << " missing or out of order in " << ::testing::PrintToString(moments);
        ++next;
    }
    EXPECT_EQ(moments.back(), "complete");
    const auto ticks = std::count_if(audio::Played().begin(), audio::Played().end(),
                                     [](const auto& r) { return r.name == "fuel" || r.name == "drain"; });
    EXPECT_GT(ticks, 10) << "the walls' fuel ticks came with the run";

    GameData::soundsActive = false;
    EXPECT_EQ(PlayRound(), std::vector<std::string>());
    EXPECT_TRUE(audio::Played().empty());
}

// ---------------------------------------------------------------- prismrun-sim --audio-out

struct Wav {
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

bool ReadWav(const std::string& path, Wav& out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt ") return false;
    auto u16 = [&](std::size_t at) { return b[at] | (b[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
    if (u16(20) != 1) return false;
    out.channels = u16(22);
    out.rate = static_cast<int>(u32(24));
    out.bits = u16(34);
    if (std::string(b.begin() + 36, b.begin() + 40) != "data" || u32(40) != b.size() - 44) return false;
    out.samples.resize((b.size() - 44) / 2);
    for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = static_cast<int16_t>(u16(44 + 2 * i));
    return true;
}

int RunSim(const std::string& args) { return testing_support::RunSim(args).status; }

TEST(SimAudio, RendersTheRunAsAWavBelowFullScaleAndSilentWithSoundOff) {
    testing_support::TempDir dir;
    const std::string wav = dir.path() + "/run.wav";
    ASSERT_EQ(RunSim("--data-dir " + dir.path() + " --seconds 5 --press-start --audio-out " + wav), 0);
    Wav on;
    ASSERT_TRUE(ReadWav(wav, on));
    EXPECT_EQ(on.channels, 2);
    EXPECT_EQ(on.rate, audio::kSampleRate);
    EXPECT_EQ(on.bits, 16);
    EXPECT_EQ(on.samples.size(), 5u * audio::kSampleRate * 2);
    const int peak = PeakOf(on.samples);
    EXPECT_GT(peak, 1000) << "the music is heard";
    EXPECT_LT(peak, 29000) << "headroom below full scale";

    // The same player with sound switched off in the saved settings.
    testing_support::ResetProcessState(dir.path());
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    GameData::LoadGameData();
    GameData::soundsActive = false;
    GameData::SaveGameData();
    ASSERT_EQ(RunSim("--data-dir " + dir.path() + " --seconds 5 --press-start --audio-out " + wav), 0);
    Wav off;
    ASSERT_TRUE(ReadWav(wav, off));
    EXPECT_EQ(off.samples.size(), on.samples.size());
    EXPECT_EQ(PeakOf(off.samples), 0);
}


TEST(SimAudio, TheAutopilotsRoundIsHeardInTheOrderOfItsMoments) {
    testing_support::TempDir dir;
    const std::string summary = testing_support::RunSim("--data-dir " + dir.path() + " --bot --level-mode image --level 1 --seconds 60").lastLine;
    // Each sound by the time it was first heard, from the run's summary.
    const std::string key = "\"firstHeard\":[";
    const auto at = summary.find(key);
    ASSERT_NE(at, std::string::npos) << summary;
    const std::string heard = summary.substr(at + key.size(), summary.find(']', at) - at - key.size());
    std::size_t from = 0;
    for (const char* name : {"jump", "land", "pad", "finish", "board", "boost", "ring", "complete"}) {
        const auto found = heard.find(std::string("\"") + name + "\"", from);
        ASSERT_NE(found, std::string::npos) << name << " missing or out of order in " << heard;
        from = found;
    }
}

TEST(LoudnessMeter, ReadsTheReferenceSineGatesSilenceAndFindsPeaksBetweenSamples) {
    const int rate = audio::kSampleRate;
    std::vector<int16_t> pcm(static_cast<std::size_t>(rate) * 10 * 2, 0);
    for (std::size_t i = 0; i < pcm.size() / 4; ++i) {  // 5 s of 997 Hz at -20 dBFS, then 5 s of silence
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(std::lround(3276.8 * std::sin(2.0 * std::numbers::pi * 997.0 * i / rate)));
    }
    // The blocks that straddle the end count, quieter: ffmpeg's ebur128 reads -20.1 too.
    EXPECT_NEAR(testing_support::IntegratedLoudness(pcm, rate), -20.1, 0.05);
    // A quarter of the rate at 45 degrees: every sample at 0.707 of the wave's peak.
    std::vector<int16_t> quarter(static_cast<std::size_t>(rate) * 2);
    for (std::size_t i = 0; i < quarter.size() / 2; ++i) {
        quarter[2 * i] = quarter[2 * i + 1] = static_cast<int16_t>(std::lround(16384.0 * std::sin(std::numbers::pi * (i / 2.0 + 0.25))));
    }
    EXPECT_NEAR(testing_support::TruePeakDb(quarter), -6.02, 0.15);
    EXPECT_TRUE(std::isinf(testing_support::SideToMidDb(quarter)));
}

Wav RenderSim(const std::string& args) {
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/run.wav";
    Wav wav;
    EXPECT_EQ(RunSim("--data-dir " + dir.path() + " " + args + " --audio-out " + path), 0);
    EXPECT_TRUE(ReadWav(path, wav));
    return wav;
}

// 40 s of an autopilot round: the running, a turn, pads, the finish and the flight.
TEST(SimAudio, ARoundIsAsLoudAsAPhoneGameWithHeadroomAndItsEffectsInStereo) {
    const Wav wav = RenderSim("--bot --level 2 --press-start --seconds 40");
    ASSERT_EQ(wav.channels, 2);
    const double lufs = testing_support::IntegratedLoudness(wav.samples, wav.rate);
    const double truePeak = testing_support::TruePeakDb(wav.samples);
    const double side = testing_support::SideToMidDb(wav.samples);
    std::printf("round: %.1f LUFS integrated, true peak %.1f dBTP, side %.1f dB under the middle\n", lufs, truePeak, -side);
    EXPECT_NEAR(lufs, -16.0, 2.0);
    EXPECT_LT(truePeak, -1.0);
    EXPECT_GT(side, -40.0) << "left and right differ";
}

// The start screen plays the run part from its top: its samples come round again only after
// the whole score, 16 bars at 112 beats a minute.
TEST(SimAudio, TheMusicComesRoundAgainOnlyAfterItsWholeScore) {
    const Wav wav = RenderSim("--seconds 76");
    const std::size_t rate = static_cast<std::size_t>(wav.rate), frames = wav.samples.size() / 2;
    ASSERT_EQ(frames, 76 * rate);
    const std::size_t at = 40 * rate, window = rate;  // a second, well into the second pass
    std::size_t period = 0;
    for (std::size_t lag = rate / 20; lag <= at && period == 0; ++lag) {
        if (std::equal(wav.samples.begin() + 2 * at, wav.samples.begin() + 2 * (at + window), wav.samples.begin() + 2 * (at - lag))) period = lag;
    }
    std::printf("the music repeats after %.3f s\n", static_cast<double>(period) / rate);
    EXPECT_GE(period, 30 * rate);
    EXPECT_NEAR(static_cast<double>(period), 16 * 4 * 60.0 / 112.0 * rate, 1.0);
}

TEST(SimAudio, BadOutputPathsExitWithStatus2) {
    testing_support::TempDir dir;
    const std::string cases[] = {"--audio-out", "--audio-out ''", "--audio-out " + dir.path(),
                                 "--audio-out " + dir.path() + "/missing/run.wav"};
    for (const std::string& args : cases) {
        EXPECT_EQ(RunSim("--data-dir " + dir.path() + "/data --frames 2 " + args), 2) << args;
    }
}

}  // namespace
