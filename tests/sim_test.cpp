// The headless program as tools outside the project use it: its JSON summary, its
// level dump, its refusal of bad arguments, and its input scripts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/common/InputRecorder.h"
#include "apps/common/InputScript.h"
#include "game_fixture.h"
#include "sim_runner.h"

namespace {

using testing_support::RunSim;
using Result = testing_support::SimResult;


TEST(Sim, SummaryNamesTheSceneTheRoundAndEveryGameDataField) {
    testing_support::TempDir dir;
    // 3.5 s at the default step of 1/60 s makes the 210 frames looked for below.
    const Result r = RunSim("--data-dir " + dir.path() + " --seconds 3.5 --press-start --level 2");
    ASSERT_EQ(r.status, 0);
    for (const char* part : {"\"scene\":\"LevelTexture\"", "\"frames\":210", "\"time\":", "\"round\":{", "\"gameStarted\":true",
                             "\"gameOver\":false", "\"bonusSectionActive\":false", "\"characterColor\":0", "\"characterScore\":",
                             "\"levelScore\":", "\"gameData\":{", "\"init\":false", "\"build\":1", "\"saveFilePath\":",
                             "\"gifNumber\":", "\"screenshotNumber\":", "\"screenshotResolution\":2", "\"screenShake\":10",
                             "\"vibrationsActive\":true", "\"soundsActive\":true", "\"musicVolume\":", "\"sfxVolume\":",
                             "\"playTime\":", "\"level\":2", "\"noAdsPurchased\":false", "\"peakRssKiB\":"}) {
        // A substring search leaves the order of the fields open. A part that stops at its colon,
        // such as "time":, only needs the field to exist; the others fix its value too.
        EXPECT_NE(r.lastLine.find(part), std::string::npos) << part << " in " << r.lastLine;
    }
}

TEST(Sim, ReportsTheRunnerAndAScriptedDragSteersIt) {
    testing_support::TempDir dir;
    const std::string script = dir.path() + "/drag.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program opens it. No release follows the drag: it ends at 3.45 s and the pointer
    // is still down when the run stops at 4.2 s.
    std::ofstream(script) << "# hold, then drag 200 px to the right over 0.2 s\n3.2 down 270 100\n3.25 drag 200 0 0.2\n";
    const Result r = RunSim("--data-dir " + dir.path() + " --press-start --seconds 4.2 --input " + script);
    ASSERT_EQ(r.status, 0);
    for (const char* part : {"\"runner\":{\"position\":[", "\"active\":true", "\"inAir\":false", "\"isInSpaceship\":false",
                             "\"yaw\":39.9", "\"level\":{\"turns\":0,\"canRotateLevel\":true}"}) {
        // "yaw":39.9 is only the start of a number, so 39.9 and 39.97 both pass and later digits
        // may shift.
        EXPECT_NE(r.lastLine.find(part), std::string::npos) << part << " in " << r.lastLine;
    }
}

TEST(Sim, DumpsTheBuiltLevel) {
    testing_support::TempDir dir;
    const Result r = RunSim("--data-dir " + dir.path() + " --level-mode image --level 1 --dump-level");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.lastLine.front(), '{');
    for (const char* part : {"\"mode\":\"image\"", "\"sections\":[{\"z\":0,\"kind\":\"grid\",\"sides\":[{\"tiles\":[", "\"pads\":[{\"section\":",
                             "\"levelFinishPos\":[", "\"spaceship\":[", "\"rings\":[["}) {
        EXPECT_NE(r.lastLine.find(part), std::string::npos) << part;
    }
    // Without --level-mode the level is a generated one. Its dump has blank sections, whose sides
    // carry a "type" where the image level's grid sides carry "tiles", and at least one gate.
    const Result generated = RunSim("--data-dir " + dir.path() + " --level 1 --dump-level");
    EXPECT_NE(generated.lastLine.find("\"kind\":\"blank\",\"sides\":[{\"type\":"), std::string::npos);
    EXPECT_NE(generated.lastLine.find("\"gate\":true"), std::string::npos);
}

TEST(Sim, BadArgumentsExitWithStatus2) {
    testing_support::TempDir dir;
    const std::string script = dir.path() + "/bad.txt";
    // A down event needs both x and y; this one has a single number.
    std::ofstream(script) << "0.5 down 10\n";
    // Frame times that round to 0 as a float would make --seconds run forever.
    const std::string cases[] = {"--frames 0", "--frames ten", "--seconds -1", "--dt 2", "--dt 1e-50 --seconds 1",
                                   "--dt 1e-46 --seconds 1", "--dt 4.9e-324 --seconds 1", "--dt 0.00009", "--level x",
                                   "--level-mode maze", "--platform amiga", "--bogus", "--data-dir",
                                   "--frames 5 --seconds 5", "--input " + dir.path() + "/missing.txt",
                                   "--input " + script, "--input " + dir.path()};
    // The three tiny steps are above 0 as doubles but not as floats: the smallest float above 0 is
    // about 1.4e-45, and 1e-46 is less than half of it, so it rounds to 0. The other cases are
    // amounts out of range, words where numbers belong, unknown names, an option without its
    // value, two run lengths at once, and scripts that are absent, malformed or a folder.
    for (const std::string& args : cases) {
        // Only a deliberate refusal gives 2; a run killed by a signal comes back as -1 and fails
        // here.
        EXPECT_EQ(RunSim(args).status, 2) << args;
    }
}

TEST(Sim, RunsNoOneCouldMeanAndOutputsThatCannotBeWrittenAreRefusedBeforeTheRun) {
    testing_support::TempDir dir;
    // Each would run for days or lose its output at the end; refused at once, with status 2.
    const std::string cases[] = {"--frames 9223372036854775807", "--seconds 1e7 --dt 1e-4", "--seconds 700000",
                                 "--frames 40000000", "--seconds 1 --record " + dir.path() + "/missing/run.txt",
                                 "--seconds 1 --record " + dir.path(), "--seconds 1 --audio-out " + dir.path() + "/missing/run.wav"};
    // A week is 604800 s. 40000000 frames of 1/60 s last about 666667 s, and 1e7 s in steps of
    // 1e-4 s take 1e11 frames. The output cases name a file in a folder that does not exist, or a
    // folder itself.
    for (const std::string& args : cases) {
        // If the program starts such a run, timeout ends it after 20 s with status 124, so the
        // case fails and does not hang the suite. Standard error is merged in because the message
        // is searched for in the captured output.
        const testing_support::CommandResult r =
            testing_support::RunCommand("timeout 20 " PRISM_SIM_PATH " --data-dir " + dir.path() + "/d " + args + " 2>&1");
        EXPECT_EQ(r.status, 2) << args;
        // The status alone could come from some other bad option, so the message must name one of
        // the two reasons.
        EXPECT_TRUE(r.out.find("at most a week") != std::string::npos || r.out.find("cannot write") != std::string::npos)
            << args << ": " << r.out;
    }
    // A run inside the limits is still accepted.
    EXPECT_EQ(RunSim("--data-dir " + dir.path() + "/d --frames 1 --dt 1").status, 0);
}

TEST(Sim, ARecordingNamedByALinkIsWrittenThroughItAndTheLinkStays) {
    testing_support::TempDir dir;
    const std::string target = dir.path() + "/run.txt";
    // The target starts with other text, so finding the header on its first line shows the old
    // content was replaced, not added to.
    std::ofstream(target) << "old\n";
    std::filesystem::create_symlink(target, dir.path() + "/out");
    ASSERT_EQ(RunSim("--data-dir " + dir.path() + "/d --press-start --seconds 2 --record " + dir.path() + "/out").status, 0);
    // Renaming a finished file onto this path would put a plain file where the link was; the link
    // must survive.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/out"));
    std::ifstream in(target);
    std::string first;
    std::getline(in, first);
    // A reverse search from position 0 can match only at the very start, which makes this a
    // starts-with test.
    EXPECT_EQ(first.rfind("# recorded input", 0), 0u) << first;
}

TEST(InputScriptTest, AScriptHoldsAtMostTwoHundredThousandEvents) {
    std::string text;
    for (int i = 0; i < 200001; ++i) text += "0 up 1 1\n";
    host::InputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(text, error));
    EXPECT_NE(error.find("line 200001: more than 200000 events"), std::string::npos) << error;
    // One line, "0 up 1 1" with its newline, is 9 characters. Cutting 9 removes the last event and
    // leaves exactly 200000, the largest count accepted.
    text.resize(text.size() - 9);
    EXPECT_TRUE(script.Parse(text, error)) << error;
}

TEST(InputScriptTest, FeedsEventsWhenTheirTimeComes) {
    host::InputScript script;
    std::string error;
    // Comment lines and blank lines are allowed between events, and two events may share a time.
    ASSERT_TRUE(script.Parse("# a drag then a release\n0.1 down 100 200\n0.2 move 150 200\n\n0.3 up 150 200\n0.3 key R\n", error))
        << error;
    engine::Input input;
    script.FeedUntil(0.05, input);
    EXPECT_FALSE(input.PointerHeld());
    // The limit is inclusive: feeding until 0.1 delivers the event at 0.1.
    script.FeedUntil(0.1, input);
    EXPECT_TRUE(input.PointerPressed());
    // Ending the frame clears the press, which lasts one frame, but not the hold; the next checks
    // tell the two apart.
    input.EndFrame();
    script.FeedUntil(0.25, input);
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_FALSE(input.PointerPressed());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(150, 200));
    script.FeedUntil(0.3, input);
    EXPECT_TRUE(input.PointerReleased());
    EXPECT_TRUE(input.KeyDown(engine::Key::R));
}

TEST(InputScriptTest, DragMovesEvenlyAndAnEventFinishesItFirst) {
    host::InputScript script;
    std::string error;
    // The first drag starts where the down left the pointer and covers (40, -20) in 0.4 s. At 0.2
    // s a quarter of it is done: x is 100 + 10 = 110 and y is 50 - 5 = 45.
    ASSERT_TRUE(script.Parse("0 down 100 50\n0.1 drag 40 -20 0.4\n0.3 up 0 0\n0.4 down 10 10\n0.5 drag 5 0 0\n", error)) << error;
    engine::Input input;
    script.FeedUntil(0.1, input);
    EXPECT_EQ(input.PointerPosition(), glm::vec2(100, 50));
    script.FeedUntil(0.2, input);
    EXPECT_NEAR(input.PointerPosition().x, 110.0f, 1e-3f);
    EXPECT_NEAR(input.PointerPosition().y, 45.0f, 1e-3f);
    script.FeedUntil(0.3, input);  // the release comes where the drag was due by then
    EXPECT_TRUE(input.PointerReleased());
    // The position left behind is the one the up event carries, not the drag's halfway point of
    // (120, 40).
    EXPECT_EQ(input.PointerPosition(), glm::vec2(0, 0));
    // This one call feeds both the down at 0.4 and the drag at 0.5, so x is 10 + 5 = 15.
    script.FeedUntil(0.5, input);  // a drag of no duration moves at once
    EXPECT_EQ(input.PointerPosition(), glm::vec2(15, 10));
}

// The frame loop skips a script with nothing due: that test must see every event, a drag
// under way and a drag of no duration, and nothing else.
TEST(InputScriptTest, HasDueSaysWhetherFeedingWouldFeedAnything) {
    host::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("0.1 down 100 50\n0.2 drag 40 -20 0.2\n0.6 key R\n0.7 drag 5 0 0\n0.9 up 0 0\n", error)) << error;
    engine::Input input;
    // The times fall before, on, between and after the events. 0.3 is halfway through the first
    // drag, 0.4 is its end, and 0.45 and 0.5 lie in the gap before the key.
    const double times[] = {0.0, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.45, 0.5, 0.6, 0.65, 0.7, 0.8, 0.9, 1.0};
    for (double t : times) {
        // This has to be asked before feeding, because feeding uses up what is due and would
        // change the answer.
        const bool due = script.HasDue(t);
        int fed = 0;
        script.FeedUntil(t, input, [&](const host::InputEvent&) { ++fed; });
        // Comparing for equality catches both mistakes: an event the frame loop would skip, and a
        // report of something due when nothing is fed.
        EXPECT_EQ(due, fed > 0) << "at " << t;
    }
}

TEST(InputScriptTest, BadLinesAreNamed) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // The second field is a piece the message must contain: the line number, or the form the event
    // should have. In the case with two lines the time goes back from 0.2 to 0.1, so the second
    // line is the one named.
    const Case cases[] = {{"x down 1 2", "line 1"},        {"0.1 down 1", "line 1"}, {"0.1 hop", "unknown event"},
                          {"0.2 up 1 1\n0.1 up 1 1", "line 2"}, {"0.1 key Q", "key R"},   {"-1 up 1 1", "line 1"},
                          {"0.1 drag 1 2", "drag <dx>"}, {"0.1 drag 1 2 -1", "seconds >= 0"},
                          {"0.1 press", "press <element>"}, {"0.1 press A B", "line 1"}, {"0.1 slide S x", "slide <element> <value>"},
                          // Beyond a float's range, as a literal inf is.
                          {"0.1 down 1e39 5", "line 1"}, {"0.1 move 5 -1e39", "line 1"}, {"0.1 down inf 5", "line 1"},
                          {"0.1 drag 1e39 0 1", "line 1"}, {"0.1 drag 1 0 1e39", "line 1"}};
    // The script and the error are new for each case, so a message left from the case before
    // cannot satisfy the check.
    for (const Case& c : cases) {
        host::InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << ": " << error;
    }
    // A word quoted back is cut, not echoed whole.
    host::InputScript script;
    std::string error;
    // The unknown word is 1048576 letters long, yet the whole message has to stay under 200
    // characters.
    EXPECT_FALSE(script.Parse("0.1 " + std::string(1u << 20, 'z'), error));
    EXPECT_LT(error.size(), 200u);
    // 3.4e38 is just below the largest float, about 3.4028e38, and 1e-39 is smaller than the
    // smallest normal one. Very small values are accepted; only too large ones are refused.
    EXPECT_TRUE(script.Parse("0.1 down 3.4e38 1e-39\n", error)) << error;
}

TEST(InputScriptTest, ARecordingsHeaderNamesWhatAReplayMustMatch) {
    host::InputScript script;
    std::string error, why;
    ASSERT_TRUE(script.Parse("# made by hand\nformat 2\nlevel 5\nlevel-mode image\ndt 0.0166666675\n0.1 start\n0.2 down 1 2\n", error)) << error;
    const host::RecordedRun& run = script.recorded();
    EXPECT_EQ(run.format, 2);
    EXPECT_TRUE(run.hasLevel);
    EXPECT_EQ(run.level, 5);
    EXPECT_EQ(run.levelMode, "image");
    EXPECT_TRUE(run.hasDt);
    EXPECT_EQ(run.dt, 1.0f / 60.0f);  // written with enough digits to be the same float
    // The comment and the four header lines do not count as events; only the start and the down
    // do.
    ASSERT_EQ(script.events().size(), 2u);
    EXPECT_EQ(script.events()[0].kind, host::InputEvent::Kind::Start);
    EXPECT_TRUE(host::MatchesRun(run, "image", 1.0f / 60.0f, why)) << why;
    EXPECT_FALSE(host::MatchesRun(run, "generator", 1.0f / 60.0f, why));
    EXPECT_NE(why.find("--level-mode image"), std::string::npos) << why;
    EXPECT_FALSE(host::MatchesRun(run, "image", 0.02f, why));
    // 0.016666668 is shorter than the header's 0.0166666675 but reads back as the same float, so
    // the advice can be typed as given. The bracket in the search shows that no more digits
    // follow.
    EXPECT_NE(why.find("give --dt 0.016666668)"), std::string::npos) << why;
    EXPECT_FALSE(host::MatchesRun(run, "image", 0.0f, why)) << "a window at its own pace cannot replay it";
    // The level is matched by a call of its own, apart from mode and frame time, since it may come
    // from the save file and not from an option.
    EXPECT_TRUE(host::MatchesLevel(run, 5, why));
    EXPECT_FALSE(host::MatchesLevel(run, 4, why));
    EXPECT_NE(why.find("give --level 5"), std::string::npos) << why;
    // Without a header (the tests', hand-written ones) there is nothing to match.
    ASSERT_TRUE(script.Parse("0.1 down 1 2\n", error)) << error;
    // The same script object held a format 2 header a moment ago. Reporting format 1 and matching
    // any run shows that Parse drops what an earlier text left behind.
    EXPECT_EQ(script.recorded().format, 1);
    EXPECT_TRUE(host::MatchesRun(script.recorded(), "placed", 0.5f, why));
    EXPECT_TRUE(host::MatchesLevel(script.recorded(), 99, why));
    // "dt varying": a window's recording at its own pace plays at any frame time.
    ASSERT_TRUE(script.Parse("format 2\ndt varying\n", error)) << error;
    EXPECT_TRUE(host::MatchesRun(script.recorded(), "generator", 0.02f, why));

    const struct {
        const char* text;
        const char* mentions;
    } bad[] = {{"format 3\n", "newer than this program reads (2)"}, {"format 1\n", "line 1"}, {"format 2.5\n", "line 1"},
               {"level 5\n", "first line is 'format"}, {"format 2\nlevel 5\nlevel 6\n", "line 3: 'level' given twice"},
               {"format 2\n0.1 up 1 1\nlevel 5\n", "line 3: 'level' belongs before the first event"},
               {"format 2\nlevel five\n", "line 2"}, {"format 2\nlevel 1e10\n", "line 2"},
               {"format 2\nlevel-mode maze\n", "line 2"}, {"format 2\ndt 0\n", "line 2"}, {"format 2\ndt 2\n", "line 2"},
               {"format 2\ndt\n", "line 2"}, {"format 2\n0.1 start now\n", "line 2"}};
    // These cases fix the header's rules: the format line comes first, a setting appears once and
    // before the first event, and its value is in range. Format 1 is what a script without a
    // header reports, but it may not be written out.
    for (const auto& c : bad) {
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << ": " << error;
    }
}

TEST(InputScriptTest, ARecordingReadsBackAsTheSameEventsInTheirFrames) {
    host::InputRecorder recorder;
    host::RecordedRun run;
    run.hasLevel = true;
    run.level = 7;
    run.levelMode = "generator";
    run.hasDt = true;
    // This is not the same float as 1.0f / 60.0f, so the value read back below has to come from
    // the recording and not from a default.
    run.dt = 0.0166667f;
    recorder.SetRun(run);
    const float dt = run.dt;
    recorder.RecordPress("ButtonSettings", 1.0, dt);
    recorder.RecordStart(2.0, dt);
    recorder.Record(host::InputEvent::Kind::Down, {270.123456f, 480.5f}, 2.0, dt);
    recorder.Record(host::InputEvent::Kind::Key, {0.0f, 0.0f}, 3.0, dt, engine::Key::S);
    host::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(recorder.Text(), error)) << error << "\n" << recorder.Text();
    EXPECT_EQ(script.recorded().format, host::RecordedRun::kFormat);
    EXPECT_EQ(script.recorded().level, 7);
    EXPECT_EQ(script.recorded().levelMode, "generator");
    EXPECT_EQ(script.recorded().dt, dt);
    using Kind = host::InputEvent::Kind;
    const struct {
        Kind kind;
        double frameStart;
    } expected[] = {{Kind::Ui, 1.0}, {Kind::Start, 2.0}, {Kind::Down, 2.0}, {Kind::Key, 3.0}};
    // The loop below indexes the events by the expected list, so a different count must stop the
    // test here.
    ASSERT_EQ(script.events().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const host::InputEvent& e = script.events()[i];
        EXPECT_EQ(e.kind, expected[i].kind) << i;
        // Inside the frame that used it, never at its edges.
        EXPECT_GT(e.time, expected[i].frameStart + 0.25 * dt) << i;
        // For the frame that starts at 2.0 the allowed range is about 2.0042 to 2.0125. Keeping
        // clear of both edges means that rounding in the written time cannot move an event into a
        // neighbouring frame.
        EXPECT_LT(e.time, expected[i].frameStart + 0.75 * dt) << i;
    }
    EXPECT_EQ(script.events()[0].ui.element, "ButtonSettings");
    // The comparison is exact: the recorder must write enough digits for a coordinate to come back
    // as the same float.
    EXPECT_EQ(script.events()[2].x, 270.123456f);
    EXPECT_EQ(script.events()[3].key, engine::Key::S);
    // The start event goes to its handler when its frame comes, in order with the rest.
    engine::Input input;
    int starts = 0;
    // Feeding to the end of the frame that starts at 2.0 delivers the press, the start and the
    // down, and leaves the key at 3.0 waiting.
    script.FeedUntil(2.0 + dt, input, [&](const host::InputEvent& e) {
        if (e.kind != host::InputEvent::Kind::Start) return;
        // The start and the down share a frame, so only their order in the recording separates
        // them. When the handler gets the start, the down must not have reached the input yet.
        EXPECT_FALSE(input.RawPointerHeld()) << "before the pointer event after it";
        ++starts;
    });
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(input.RawPointerHeld());
}

// Everything the run's input did is in its recording: the presses by name in their order
// and the script's events, a drag as its moves.
TEST(Sim, ARecordingOfPressesAndAScriptReplaysAlone) {
    testing_support::TempDir dir;
    const std::string script = dir.path() + "/drag.txt", record = dir.path() + "/run.txt";
    std::ofstream(script) << "5.0 down 270 100\n5.05 drag 200 0 0.2\n6.0 up 470 100\n";
    const std::string presses = " --press ButtonSettings --press ToggleVibration --press ButtonSettingsClose --press ButtonStart";
    const Result played = RunSim("--data-dir " + dir.path() + "/a --level 1 --seconds 8" + presses + " --input " + script + " --record " + record);
    ASSERT_EQ(played.status, 0);
    // The replay gets a data folder of its own, so it cannot pick up the vibration setting from
    // the first run's save. It also gets no --press options: the presses can only come from the
    // recording.
    const Result replayed = RunSim("--data-dir " + dir.path() + "/b --level 1 --seconds 8 --input " + record);
    ASSERT_EQ(replayed.status, 0);
    EXPECT_EQ(testing_support::WithoutRunSpecifics(played.lastLine), testing_support::WithoutRunSpecifics(replayed.lastLine));
    // Two runs that both ignored their input would also be equal, so these parts prove the input
    // worked. Vibrations are on by default and are off here because of the recorded toggle.
    for (const char* part : {"\"gameStarted\":true", "\"vibrationsActive\":false", "\"yaw\":"}) {
        EXPECT_NE(replayed.lastLine.find(part), std::string::npos) << part << " in " << replayed.lastLine;
    }
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    // The newline after "press ButtonSettings" keeps it from matching "press ButtonSettingsClose".
    // The pointer lines begin with a space because a time stands before them.
    for (const char* line : {"press ButtonSettings\n", "press ToggleVibration\n", "press ButtonSettingsClose\n", "press ButtonStart\n", " down 270 100\n", " move ", " up 470 100\n"}) {
        const auto next = text.find(line, at);
        EXPECT_NE(next, std::string::npos) << line << " in order in:\n" << text.substr(0, 600);
        // Each search starts at the last match, which enforces the order. After a miss the
        // position stays, so the remaining lines are still checked.
        at = next == std::string::npos ? at : next;
    }
}

TEST(Sim, AReplayOfAnotherRunSaysSoAndExitsWith2) {
    testing_support::TempDir dir;
    const std::string record = dir.path() + "/run.txt";
    ASSERT_EQ(RunSim("--data-dir " + dir.path() + "/a --level 3 --press-start --seconds 4 --record " + record).status, 0);
    const std::string newer = dir.path() + "/newer.txt";
    std::ofstream(newer) << "format 3\n0.1 down 1 1\n";
    // The first three cases each change one thing against the recording: the level, the frame
    // time, the level mode. The last uses a format newer than the program reads.
    const std::string cases[] = {"--level 4 --input " + record, "--level 3 --dt 0.02 --input " + record,
                                 "--level 3 --level-mode image --input " + record, "--input " + newer};
    for (const std::string& args : cases) {
        // RunSim drops standard error, so the command is built here with both streams merged to
        // see the message.
        const auto r = testing_support::RunCommand(std::string(PRISM_SIM_PATH) + " --data-dir " + dir.path() + "/b --seconds 4 " + args + " 2>&1");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("prismrun-sim: "), std::string::npos) << args;
        EXPECT_EQ(r.out.find("\"scene\""), std::string::npos) << "no closing line: " << r.out;
    }
    // Without --level the level the save file gives must match: a fresh one starts at 0.
    EXPECT_EQ(RunSim("--data-dir " + dir.path() + "/c --seconds 4 --input " + record).status, 2);
    // The same recording with the matching level is accepted, so the refusals above come from the
    // mismatches and not from the file.
    EXPECT_EQ(RunSim("--data-dir " + dir.path() + "/d --level 3 --seconds 4 --input " + record).status, 0);
}

// Started straight (fork and exec, no shell between) from a parent that holds far more
// memory than a short run needs: the figure is the run's own. getrusage's peak survives
// exec, so it would report the parent's.
TEST(Sim, PeakMemoryIsTheRunsOwnNotItsParents) {
    constexpr std::size_t kParentBytes = std::size_t{384} << 20;
    std::vector<char> held(kParentBytes, 1);  // written, so resident
    testing_support::TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        // The argument list of execl has no fixed length, so it must end with a null of pointer
        // type, hence the cast.
        execl(PRISM_SIM_PATH, PRISM_SIM_PATH, "--data-dir", dir.path().c_str(), "--frames", "30", static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, and 127 makes the status check below fail.
        _exit(127);
    }
    // The parent's copy of the write end has to go, or the read loop would never see the end of
    // the output.
    close(out[1]);
    std::string text;
    char buffer[4096];
    // The output is drained before waiting: a child blocked on a full pipe would not exit, and
    // waitpid would not return.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    const auto at = text.rfind("\"peakRssKiB\":");
    ASSERT_NE(at, std::string::npos) << text;
    // 13 is the length of "peakRssKiB": with its quotes and colon, so the conversion starts at the
    // first digit.
    const long long kib = std::atoll(text.c_str() + at + 13);
    EXPECT_GT(kib, 0);
    // The parent's 384 MiB are 393216 KiB and two thirds of that is 262144 KiB, so a figure that
    // includes the parent's memory cannot pass.
    EXPECT_LT(kib, static_cast<long long>(kParentBytes / 1024 * 2 / 3)) << "the parent holds " << kParentBytes / 1024 << " KiB";
    // Reading the block after the run keeps it in use for the whole time the child was measured.
    EXPECT_EQ(held[kParentBytes / 2], 1);
}

// A range shared out to processes prints its rows in level order, the rows one process
// prints: a level plays alike from any start.
TEST(Sim, JobsPlayARangeInLevelOrder) {
    testing_support::TempDir a, b;
    auto rows = [](const std::string& args) {
        const auto r = testing_support::RunCommand(std::string(PRISM_SIM_PATH) + " " + args + " 2>/dev/null");
        EXPECT_EQ(r.status, 0) << args;
        std::string out = r.out;
        // All but the closing line, which names the data folder and the process's figures.
        if (!out.empty()) out.pop_back();
        // With the final newline gone, the last one left ends the last row: "row", "row",
        // "closing" keeps the two rows. If there is only a closing line, rfind gives npos, npos +
        // 1 wraps to 0 and nothing is left.
        out.erase(out.rfind('\n') + 1);
        return out;
    };
    const std::string alone = rows("--data-dir " + a.path() + " --bot --levels 0-2");
    const std::string shared = rows("--data-dir " + b.path() + " --bot --levels 0-2 --jobs 2");
    EXPECT_EQ(shared, alone);
    EXPECT_NE(alone.find("{\"level\":2,"), std::string::npos) << alone;
    // Besides each job's own stretch, the whole range's throughput, over every job's frames.
    testing_support::TempDir c, out;
    const std::string closing = out.path() + "/rows.json";
    // The order of the redirections matters. Standard error is first pointed at the captured pipe,
    // then standard output goes to the file, so r.out holds only the messages and the file only
    // the JSON.
    const auto r = testing_support::RunCommand(std::string(PRISM_SIM_PATH) + " --data-dir " + c.path() + " --bot --levels 0-2 --jobs 2 2>&1 >" + closing);
    const auto at = r.out.find(" on 2 jobs: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const auto line = r.out.rfind("prismrun-sim: ", at);
    ASSERT_NE(line, std::string::npos) << r.out;
    std::ifstream in(closing);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string total = "\"jobs\":{\"count\":2,\"frames\":";
    const auto frames = printed.find(total);
    ASSERT_NE(frames, std::string::npos) << printed;
    // "prismrun-sim: " is 14 characters, so the conversion begins at the message's frame count. It
    // has to equal the total in the closing JSON.
    EXPECT_EQ(std::atoll(r.out.c_str() + line + 14), std::atoll(printed.c_str() + frames + total.size())) << r.out;
    // Refused are jobs without a bot run over levels, a count of 0, and jobs combined with
    // --seconds or --record.
    for (const char* args : {"--jobs 2", "--jobs 0 --bot --levels 0-1", "--bot --levels 0-1 --jobs 2 --seconds 5",
                             "--bot --levels 0-1 --jobs 2 --record x.txt"}) {
        EXPECT_EQ(RunSim(args).status, 2) << args;
    }
}

}  // namespace
