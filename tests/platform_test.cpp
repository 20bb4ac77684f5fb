// Platform services: files, the analytics stand-in, attribution, and the text helpers
// of the game data.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/core.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/flow/GameData.h"

namespace fs = std::filesystem;
namespace platform = engine::platform;
namespace analytics = engine::analytics;

namespace {

// Fixture that gives each test an empty data folder and a reset log, app settings, analytics and
// attribution. These are reached through free functions and outlive a test, so both ends of the
// fixture's life clean up.
class PlatformTest : public ::testing::Test {
protected:
    PlatformTest() {
        // GoogleTest builds a new fixture object for each test, so the count must be static to
        // give each one its own folder. The process id keeps test processes running at the same
        // time apart: the third fixture of process 4321 gets "prismrun-platform-4321-2".
        static int counter = 0;
        dir = (fs::temp_directory_path() /
               ("prismrun-platform-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                  .string();
        // Process ids are reused, so a run that was killed may have left a folder of the same
        // name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::log::SetEcho(false);
        // Tests search the log by content, so an entry left by an earlier test could satisfy a
        // check by mistake.
        engine::log::Clear();
        platform::ResetApp();
        // The event file and the remote configuration are both looked up under this path.
        platform::App().dataPath = dir;
        analytics::Reset();
        engine::attribution::Reset();
    }
    ~PlatformTest() override {
        // Drops the subscribers too. Some of them hold references to locals of a test body that
        // has already returned.
        analytics::Reset();
        platform::ResetApp();
        // The error_code overload reports a failed removal without throwing, and an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Lists direct entries only, in no specified order. Callers therefore compare a single name or
    // just the count.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }
    // Uses EXPECT because the ASSERT macros return without a value and can't stand in a function
    // that returns a string. A failed read is recorded and the test goes on.
    std::string Text(const std::string& path) const {
        std::string s;
        EXPECT_TRUE(platform::ReadTextFile(path, s)) << path;
        return s;
    }

    std::string dir;
};

TEST(PlatformTable, CodesGroupsAndOptionNames) {
    using P = platform::Platform;
    using G = platform::PlatformGroup;
    const struct {
        P platform;
        int code;
        G group;
        const char* option;
    } table[] = {
        {P::DesktopEditor, 0, G::Desktop, "desktop-editor"}, {P::DesktopPlayer, 1, G::Desktop, "desktop"},
        {P::Browser, 2, G::Phone, "browser"},                {P::Android, 3, G::Phone, "android"},
        {P::IPhone, 4, G::Phone, "ios"},                     {P::Unknown, 99, G::None, "unknown"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.option);
        EXPECT_EQ(static_cast<int>(row.platform), row.code);
        EXPECT_EQ(platform::GroupOf(row.platform), row.group);
        P parsed = P::Unknown;
        // The start value must differ from the expected one. Otherwise a parser that returned true
        // without writing its result would pass the "unknown" row.
        if (row.platform == P::Unknown) parsed = P::Android;
        EXPECT_TRUE(platform::ParsePlatform(row.option, parsed));
        EXPECT_EQ(parsed, row.platform);
    }
    // Names match by exact case, so "Desktop" is refused although "desktop" parses. A refusal must
    // leave the caller's value as it was.
    P untouched = P::Android;
    EXPECT_FALSE(platform::ParsePlatform("Desktop", untouched));
    EXPECT_FALSE(platform::ParsePlatform("", untouched));
    EXPECT_EQ(untouched, P::Android);
    // 7 is not a code in the table; a value outside it must still get a defined answer.
    EXPECT_EQ(platform::GroupOf(static_cast<P>(7)), G::None);
}

TEST(PlatformPaths, JoinSkipsEmptyPartsAndNeverDoublesTheSeparator) {
    EXPECT_EQ(platform::JoinPath({"/data", "User", "Data", "savedata.dat"}), "/data/User/Data/savedata.dat");
    EXPECT_EQ(platform::JoinPath({"/data/", "/User"}), "/data/User");
    // The root's own separator counts as the one between the parts; it is neither doubled nor
    // stripped.
    EXPECT_EQ(platform::JoinPath({"/", "User"}), "/User");
    // A leading empty part must not add a separator, which would turn a relative path into an
    // absolute one.
    EXPECT_EQ(platform::JoinPath({"", "a", "", "b"}), "a/b");
    EXPECT_EQ(platform::JoinPath({}), "");
}

TEST_F(PlatformTest, AtomicWriteReplacesTheTargetAndLeavesNoTemporaryFile) {
    const std::string path = dir + "/savedata.dat";
    ASSERT_TRUE(platform::WriteFileAtomic(path, "first version", 13));
    // Shorter than the first text on purpose: writing over the old bytes without cutting the file
    // would leave "2ndst version".
    ASSERT_TRUE(platform::WriteFileAtomic(path, "2nd", 3));
    EXPECT_EQ(Text(path), "2nd");
    // Zero bytes is a valid write that empties the file, not a request to do nothing.
    ASSERT_TRUE(platform::WriteFileAtomic(path, "", 0));
    EXPECT_EQ(Text(path), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"savedata.dat"});

    // A folder that is not there, or a folder in the way: failure, and nothing left behind.
    EXPECT_FALSE(platform::WriteFileAtomic(dir + "/missing/savedata.dat", "x", 1));
    fs::create_directory(dir + "/folder");
    // The target name is taken by a folder, so the write can't put a file there. The folder must
    // survive the attempt.
    EXPECT_FALSE(platform::WriteFileAtomic(dir + "/folder", "x", 1));
    EXPECT_TRUE(fs::is_directory(dir + "/folder"));
    // The two names are savedata.dat and folder; a third would be a temporary file left by a
    // failed write.
    EXPECT_EQ(Names().size(), 2u);
}

TEST_F(PlatformTest, BoundedReadsRefuseLargeFilesWithoutReadingThem) {
    const std::string path = dir + "/file";
    ASSERT_TRUE(platform::WriteFileAtomic(path, "12345678", 8));
    std::vector<unsigned char> bytes;
    // The limit is inclusive: 8 bytes pass a limit of 8 and are refused at 7.
    EXPECT_EQ(platform::ReadFileAtMost(path, 8, bytes), platform::ReadStatus::Ok);
    EXPECT_EQ(bytes.size(), 8u);
    EXPECT_EQ(platform::ReadFileAtMost(path, 7, bytes), platform::ReadStatus::TooLarge);
    // The vector still held the 8 bytes of the read before, so this shows that a refusal clears
    // it.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(platform::ReadFileAtMost(dir + "/absent", 7, bytes), platform::ReadStatus::Failed);
    // 2 GiB of holes: answered from the size, in no time and no memory.
    fs::resize_file(path, 2ull << 30);
    EXPECT_EQ(platform::ReadFileAtMost(path, 1u << 20, bytes), platform::ReadStatus::TooLarge);

    // The remote configuration is such a file.
    fs::rename(path, dir + "/remote_config.txt");
    int raised = 0;
    analytics::RemoteConfigUpdated().Add([&] { ++raised; });
    analytics::Initialize();
    // An oversized file counts as no configuration: no signal, empty content, and a warning that
    // names the path.
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(analytics::RemoteConfigContent(), "");
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Warning, "Remote configuration is too large (over 1 MiB) and was ignored: " +
                                                                       dir + "/remote_config.txt"));
}

// The browser copies the data folder to its storage when this count moves: every change
// that completed must move it, and a failed write or an existing folder must not.
TEST_F(PlatformTest, FileChangesCountWhatCompleted) {
    uint64_t last = platform::FileChanges();
    // Compares with the count at the previous call and then moves the baseline, so each call
    // answers for the steps since the last one. Call it after each step, or two steps blur into
    // one answer. It tests only that the count differs, not by how much.
    const auto moved = [&last] {
        const uint64_t now = platform::FileChanges();
        const bool changed = now != last;
        last = now;
        return changed;
    };
    ASSERT_TRUE(platform::CreateDirectory(dir + "/Data"));
    EXPECT_TRUE(moved()) << "a new folder";
    ASSERT_TRUE(platform::CreateDirectory(dir + "/Data"));
    EXPECT_FALSE(moved()) << "a folder that was there";
    ASSERT_TRUE(platform::WriteFileAtomic(dir + "/Data/savedata.dat", "x", 1));
    EXPECT_TRUE(moved()) << "a save";
    EXPECT_FALSE(platform::WriteFileAtomic(dir + "/missing/savedata.dat", "x", 1));
    EXPECT_FALSE(moved()) << "a failed save";
    ASSERT_TRUE(platform::AppendTextFile(dir + "/analytics.jsonl", "{}\n"));
    EXPECT_TRUE(moved()) << "an appended line";
    ASSERT_TRUE(platform::RenameFile(dir + "/analytics.jsonl", dir + "/old.jsonl"));
    EXPECT_TRUE(moved()) << "a rename";
    // The first rename took the source away, so this one has nothing to move.
    EXPECT_FALSE(platform::RenameFile(dir + "/analytics.jsonl", dir + "/old.jsonl"));
    EXPECT_FALSE(moved()) << "a rename of nothing";
}

TEST_F(PlatformTest, FoldersAreCreatedOneOrAllLevels) {
    // Creates one level only, and the parent "a" does not exist yet.
    EXPECT_FALSE(platform::CreateDirectory(dir + "/a/b"));
    EXPECT_TRUE(platform::CreateDirectories(dir + "/a/b/c"));
    EXPECT_TRUE(platform::DirectoryExists(dir + "/a/b/c"));
    EXPECT_TRUE(platform::CreateDirectory(dir + "/a"));  // already there
    EXPECT_FALSE(platform::FileExists(dir + "/a"));
    ASSERT_TRUE(platform::WriteFileAtomic(dir + "/f", "x", 1));
    // A regular file stands where a parent folder is needed, so no level can be made below it.
    EXPECT_FALSE(platform::CreateDirectories(dir + "/f/g"));
    EXPECT_FALSE(platform::DirectoryExists(dir + "/f"));
}

TEST_F(PlatformTest, AnalyticsEventsAreJsonLinesWithEscapedNames) {
    // Sent while no engine exists, which is why its time is 0.000 in the file.
    analytics::ProgressionEvent(analytics::ProgressionStatus::Start, "level_0");
    {
        engine::Engine engine;
        // The events that follow are stamped with this engine's time. 1.25 is exact in binary, so
        // it prints as 1.250 without rounding.
        engine.Step(1.25f);
        analytics::ProgressionEvent(analytics::ProgressionStatus::Fail, "level_0");
        analytics::ProgressionEvent(analytics::ProgressionStatus::Complete, "level_1");
        analytics::DesignEvent("say \"hi\"\\\n\t\x01\xc3\xa9");
    }
    EXPECT_EQ(Text(analytics::EventFilePath()),
              "{\"time\":0.000,\"kind\":\"progression\",\"status\":\"start\",\"name\":\"level_0\"}\n"
              "{\"time\":1.250,\"kind\":\"progression\",\"status\":\"fail\",\"name\":\"level_0\"}\n"
              "{\"time\":1.250,\"kind\":\"progression\",\"status\":\"complete\",\"name\":\"level_1\"}\n"
              "{\"time\":1.250,\"kind\":\"design\",\"name\":\"say \\\"hi\\\"\\\\\\n\\t\\u0001\xc3\xa9\"}\n");
    EXPECT_EQ(analytics::EventFilePath(), dir + "/analytics.jsonl");
    ASSERT_EQ(analytics::Sent().size(), 4u);
    EXPECT_EQ(analytics::Sent()[2].status, "complete");
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Info, "Analytics progression event: start level_0"));
    // The log gets the name raw; escaping applies to the event file only.
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Info, "Analytics design event: say \"hi\"\\\n\t\x01\xc3\xa9"));
}

TEST_F(PlatformTest, TheEventFileIsStartedAnewPastItsSize) {
    const std::string path = dir + "/analytics.jsonl";
    ASSERT_TRUE(platform::AppendTextFile(path, "{}\n"));
    fs::resize_file(path, 4u << 20);  // as if four MiB of events had been written
    // The size is checked before the line is written: the full file moves to ".1" still at
    // 4,194,304 bytes, and this event is the only line of the new one.
    analytics::DesignEvent("next");
    EXPECT_EQ(fs::file_size(path + ".1"), 4u << 20);
    EXPECT_EQ(Text(path), "{\"time\":0.000,\"kind\":\"design\",\"name\":\"next\"}\n");
}

TEST_F(PlatformTest, AnalyticsWithoutAWritableFolderWarnsOnceAndGoesOn) {
    // Two ways to have nowhere to write: no path at all, and a path to a folder that does not
    // exist.
    for (const std::string& folder : {std::string(), dir + "/not-there"}) {
        SCOPED_TRACE(folder);
        // Also rearms the single warning; without it the second round would log none.
        analytics::Reset();
        engine::log::Clear();
        platform::App().dataPath = folder;
        analytics::DesignEvent("AppOpen");
        analytics::ProgressionEvent(analytics::ProgressionStatus::Start, "level_0");
        int warnings = 0;
        for (const auto& e : engine::log::Entries()) warnings += e.level == engine::log::Level::Warning;
        EXPECT_EQ(warnings, 1);
        // Both events stay in the in-memory record although neither reached a file.
        EXPECT_EQ(analytics::Sent().size(), 2u);
    }
    // Analytics must not create the missing data folder on its own.
    EXPECT_FALSE(fs::exists(dir + "/not-there"));
}

TEST_F(PlatformTest, RemoteConfigurationIsDeliveredAsItStands) {
    int raised = 0;
    analytics::RemoteConfigUpdated().Add([&] {
        ++raised;
        // Checked inside the handler: the content must be stored before the signal is raised,
        // since subscribers read it from there.
        EXPECT_EQ(analytics::RemoteConfigContent(), "{\"a\" = 1;\nb=2}\n");
    });
    analytics::Initialize();  // no file: nothing to deliver
    EXPECT_TRUE(analytics::Initialized());
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(analytics::RemoteConfigContent(), "");

    // Not valid JSON on purpose: the text is handed over byte for byte, final newline included,
    // with no parsing on the way.
    const std::string content = "{\"a\" = 1;\nb=2}\n";
    ASSERT_TRUE(platform::WriteFileAtomic(dir + "/remote_config.txt", content.data(), content.size()));
    // A second call without a reset looks for the file again, so one that appeared later is still
    // delivered.
    analytics::Initialize();
    EXPECT_EQ(raised, 1);

    analytics::Reset();
    EXPECT_FALSE(analytics::Initialized());
    EXPECT_EQ(analytics::RemoteConfigContent(), "");
    analytics::Initialize();  // subscribers went with the reset
    EXPECT_EQ(raised, 1);

    // A link out of the data folder is not followed: the file's lines would reach the log.
    const std::string outside = dir + "-outside.txt";
    // This path begins with the data folder's own path, so comparing the two as plain strings
    // would wrongly count it as inside.
    ASSERT_TRUE(platform::WriteFileAtomic(outside, "{secret=1}", 10));
    // A symbolic link can't be created over an existing name.
    fs::remove(dir + "/remote_config.txt");
    fs::create_symlink(outside, dir + "/remote_config.txt");
    analytics::Reset();
    analytics::Initialize();
    EXPECT_EQ(analytics::RemoteConfigContent(), "");
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Warning, "Remote configuration is refused: it resolves outside the data folder: " +
                                                                       dir + "/remote_config.txt"));
    // It lies beside the test folder, so the fixture's destructor would not remove it.
    fs::remove(outside);
}

TEST_F(PlatformTest, AttributionNeverLogsTheKey) {
    const std::string key = platform::AttributionApiKey();
    EXPECT_TRUE(platform::IsWellFormedAttributionKey(key)) << "the build setting PRISM_ATTRIBUTION_KEY is malformed";
    // Has lowercase letters and hyphens, and contains a word that the log search below can look
    // for.
    const std::string malformed = "abc-secret-0123456789abcdefghijk";
    for (const std::string& k : {key, malformed, std::string()}) {
        // Takes away the previous round's key and connection; otherwise the malformed and empty
        // keys could appear connected.
        engine::attribution::Reset();
        engine::attribution::Obtain(k);
        engine::attribution::OptIn();
        engine::attribution::Connect();
        EXPECT_EQ(engine::attribution::Connected(), k == key);
        // An obtained key is counted even when it is refused and no connection follows.
        EXPECT_EQ(engine::attribution::ObtainCount(), 1);
    }
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Info, "Attribution connected"));
    // The log is not cleared between rounds, so this search covers all three keys.
    for (const auto& e : engine::log::Entries()) {
        EXPECT_EQ(e.text.find(key), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("secret"), std::string::npos) << e.text;
    }
    EXPECT_FALSE(platform::IsWellFormedAttributionKey("PRISMRUNDEVKEY0000000000000000A"));
    EXPECT_FALSE(platform::IsWellFormedAttributionKey("PRISMRUNDEVKEY0000000000000000Aa"));
}

// What a backend's vibration motor is told for each pulse.
std::vector<std::pair<engine::haptics::Pulse, std::vector<int>>> played;
// Copies the pattern's times out of its pointer and count, so the record doesn't depend on that
// storage after the call returns. The results go to the file-level list because a plain function
// carries no state of its own.
void Capture(engine::haptics::Pulse pulse, engine::haptics::Pattern pattern) {
    played.emplace_back(pulse, std::vector<int>(pattern.milliseconds, pattern.milliseconds + pattern.count));
}

TEST(Haptics, PulsesAreRecordedAndPlayedAsMotorTimes) {
    namespace haptics = engine::haptics;
    using Pulse = haptics::Pulse;
    // This test doesn't use the fixture, so it must clear the haptics state and the captured list
    // itself.
    haptics::Reset();
    played.clear();
    haptics::Pop();  // no player yet: only recorded
    EXPECT_TRUE(played.empty());
    haptics::SetPlayer(Capture);
    haptics::Pop();
    haptics::Peek();
    haptics::Nope();
    haptics::Vibrate(250);
    haptics::Vibrate(-5);
    haptics::Cancel();
    using Played = std::vector<std::pair<Pulse, std::vector<int>>>;
    // A negative duration is raised to 0: Vibrate(-5) reaches the player as {0}, the same time
    // that Cancel sends.
    EXPECT_EQ(played, (Played{{Pulse::Pop, {15}},
                              {Pulse::Peek, {8}},
                              {Pulse::Nope, {20, 60, 20}},
                              {Pulse::Vibrate, {250}},
                              {Pulse::Vibrate, {0}},
                              {Pulse::Cancel, {0}}}));
    // Seven against six played: the first Pop came before a player was set.
    EXPECT_EQ(haptics::Recorded().size(), 7u);
    // A new process state has no player.
    haptics::Reset();
    haptics::Pop();
    EXPECT_EQ(played.size(), 6u);
}

TEST(GameDataText, ReturnTime) {
    // Minutes take at least two digits and don't roll over into hours: 3725.25 s is 62 x 60 +
    // 5.25, so "62 : 05.250". The value is cut into whole milliseconds, which makes the product's
    // precision matter: 0.7f is about 0.69999999, so a double product would cut to 699, while the
    // float product rounds to 700. For -0.25 the minutes and seconds are zero and show no sign;
    // only the milliseconds do.
    const struct {
        float seconds;
        const char* text;
    } table[] = {
        {75.5f, "01 : 15.500"},
        {3725.25f, "62 : 05.250"},
        {0.0f, "00 : 00.000"},
        {59.999f, "00 : 59.999"},
        {60.0f, "01 : 00.000"},
        {6000.0f, "100 : 00.000"},
        {-75.5f, "-01 : -15.-500"},  // each part keeps the sign of the duration
        {-0.25f, "00 : 00.-250"},
        {std::numeric_limits<float>::quiet_NaN(), "00 : 00.000"},
        {std::numeric_limits<float>::infinity(), "00 : 00.000"},
        {1e9f, "16666666 : 40.000"},  // past the range of 32-bit milliseconds
        // Floats just under the decimal value: the milliseconds are those of the float product.
        {0.7f, "00 : 00.700"},
        {2.3f, "00 : 02.300"},
        {4.35f, "00 : 04.350"},
        {12.7f, "00 : 12.700"},
        {1e20f, "16666666666666 : 40.000"},  // held at 1e15 s, product past the float range
    };
    for (const auto& row : table) {
        EXPECT_EQ(game::GameData::ReturnTime(row.seconds), row.text) << row.seconds;
    }
}

TEST(GameDataText, ReturnIntWithCommasStringFormat) {
    // Pads to at least two digits with the sign outside the padding, so -5 gives "-05", and groups
    // by threes from the right. INT_MIN is the edge case: its magnitude is one more than INT_MAX,
    // so it can't be negated as an int.
    const struct {
        int value;
        const char* text;
    } table[] = {
        {5, "05"},           {0, "00"},           {12, "12"},          {999, "999"},
        {1000, "1,000"},     {100000, "100,000"}, {1234567, "1,234,567"}, {-5, "-05"},
        {-1234, "-1,234"},   {INT_MAX, "2,147,483,647"}, {INT_MIN, "-2,147,483,648"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(game::GameData::ReturnIntWithCommasStringFormat(row.value), row.text) << row.value;
    }
}

}  // namespace
