// The key-value store and the notification service on disk, the reminder planner across
// two runs, and prismrun-sim --notifications.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/platform/platform.h"
#include "engine/checksum/checksum.h"
#include "engine/platform/records.h"
#include "game/flow/NotificationManager.h"
#include "game_fixture.h"
#include "sim_runner.h"

namespace {

namespace kv = engine::keyvalue;
namespace notes = engine::notifications;
using testing_support::GameTest;

// Checks what has to outlive the process: integer keys, scheduled notifications, and the reminder
// planner, which stores the identifiers of the second under the first. Restarts are played out
// inside one process: NewProcess drops what is in memory, and later calls read the files in the
// same folder again. Time comes from a clock override, so a notification becomes delivered when a
// test moves the clock. The closing tests run prismrun-sim instead and look at the last line it
// prints.
constexpr int64_t kStart = 1800000000;  // a fixed "now"

// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new process: memory forgotten, the same data folder.
void NewProcess(const std::string& dir) {
    testing_support::ResetProcessState(dir);
}

using KeyValueTest = GameTest;

TEST_F(KeyValueTest, IntegersSurviveARestartAndKeysMayHoldAnything) {
    EXPECT_EQ(kv::GetInt("missing", -1), -1);
    kv::SetInt("reminder_day", 7);
    // Tab, newline and backslash all mean something in the file format, so this key comes back
    // whole only if they are escaped on the way out and restored on the way in.
    kv::SetInt("odd\tkey\nwith\\escapes", INT32_MIN);
    // A second write to a key replaces the first; only the 8 may come back.
    kv::SetInt("reminder_day", 8);
    NewProcess(dir.path());
    EXPECT_EQ(kv::GetInt("reminder_day", -1), 8);
    EXPECT_EQ(kv::GetInt("odd\tkey\nwith\\escapes", 0), INT32_MIN);
    EXPECT_FALSE(kv::HasKey("missing"));
    EXPECT_EQ(kv::FilePath(), dir.path() + "/keyvalue.txt");
}

TEST_F(KeyValueTest, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    kv::SetInt("a", 1);
    const std::string path = kv::FilePath();
    std::string text = ReadAll(path);
    // Turns the stored 1 into a 2. The row stays well formed, so nothing but the checksum can give
    // the change away.
    text[text.find("\t1") + 1] = '2';  // the checksum no longer matches
    std::ofstream(path, std::ios::binary) << text;
    NewProcess(dir.path());
    EXPECT_EQ(kv::GetInt("a", -1), -1);
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Warning, "Key-value store " + path + " is unusable (damaged); moved to " +
                                                                       path + ".bad, starting empty"));
    EXPECT_EQ(ReadAll(path + ".bad"), text);  // kept as found
    // The store must go on working after the damage: this starts a new file at the old path and
    // leaves the .bad copy alone.
    kv::SetInt("b", 2);
    NewProcess(dir.path());
    EXPECT_EQ(kv::GetInt("b", -1), 2);
    EXPECT_EQ(ReadAll(path + ".bad"), text);
}

TEST_F(KeyValueTest, ALinkIsNotFollowed) {
    const std::string outside = dir.path() + "/outside.txt";
    // The target is a valid store holding 5, so reading -1 below shows that the link was refused,
    // not that its contents were bad.
    std::ofstream(outside) << engine::platform::records::Format("keyvalue", {{"a", "5"}});
    std::filesystem::create_symlink(outside, kv::FilePath());
    EXPECT_EQ(kv::GetInt("a", -1), -1);
    EXPECT_TRUE(std::filesystem::is_symlink(kv::FilePath() + ".bad"));
    // A write that went through the link would change the outside file, which is compared next.
    kv::SetInt("a", 6);
    EXPECT_EQ(ReadAll(outside), engine::platform::records::Format("keyvalue", {{"a", "5"}}));
}

TEST(RecordFiles, RoundTripAndMutationsNeverHalfParse) {
    using engine::platform::records::Format;
    using engine::platform::records::Parse;
    using engine::platform::records::Row;
    // Covers what could break a line format: a tab, a newline and a backslash inside fields, and a
    // row made of a single empty field.
    const std::vector<Row> rows = {{"next", "5"}, {"notification", "4", "Game", "1800000000", "Title\t1", "Line\nbreak \\ done"}, {""}};
    const std::string text = Format("notifications", rows);
    std::vector<Row> back;
    ASSERT_TRUE(Parse(text, "notifications", back));
    EXPECT_EQ(back, rows);
    // The kind named in the header has to match. The vector still holds the rows of the parse
    // before, so finding it empty shows that a refusal clears it.
    EXPECT_FALSE(Parse(text, "keyvalue", back));
    EXPECT_TRUE(back.empty());
    // Every truncation and random byte flips: refused as a whole (or, by chance, still intact).
    for (std::size_t n = 0; n < text.size(); ++n) EXPECT_FALSE(Parse(text.substr(0, n), "notifications", back)) << n;
    // A fixed seed gives the same sequence of damage on every run.
    std::mt19937 random(12345);
    for (int i = 0; i < 2000; ++i) {
        std::string bad = text;
        const int flips = 1 + static_cast<int>(random() % 4);
        // A flip may write the byte that was already there, so the damaged text can equal the
        // original. That is the one case in which parsing may succeed.
        for (int f = 0; f < flips; ++f) bad[random() % bad.size()] = static_cast<char>(random() % 256);
        if (Parse(bad, "notifications", back)) EXPECT_EQ(bad, text);
        else EXPECT_TRUE(back.empty());
    }
    // A checksum that matches a body whose last line has lost its end (found by fuzzing):
    // refused, and none of its rows are used.
    std::string cut = "prismrun keyvalue 1\nk\t1\nlast\t2";
    // Four characters of "crc ", eight hex digits, a newline and the closing zero take 14 of the
    // 16 bytes.
    char crc[16];
    std::snprintf(crc, sizeof crc, "crc %08x\n", static_cast<unsigned>(engine::Crc32(cut.data(), cut.size())));
    // The checksum is right for the body, so the refusal has to come from the missing newline: the
    // crc text runs straight on from the 2.
    EXPECT_FALSE(Parse(cut + crc, "keyvalue", back));
    EXPECT_TRUE(back.empty());
}

using NotificationServiceTest = GameTest;

TEST_F(NotificationServiceTest, StatusFollowsTheClockAndTheScheduleOutlivesTheProcess) {
    engine::platform::SetClockOverride(kStart);
    notes::Channel channel;
    channel.id = "Game";
    notes::RegisterChannel(channel);
    const int32_t a = notes::Send("Game", "A", "first", kStart + 3600);
    const int32_t b = notes::Send("Game", "B", "second", kStart + 7200);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(notes::CheckStatus(a), notes::Status::Scheduled);
    EXPECT_EQ(notes::CheckStatus(99), notes::Status::Unknown);
    // Exactly the fire time of the first one, which already counts as delivered.
    engine::platform::SetClockOverride(kStart + 3600);
    EXPECT_EQ(notes::CheckStatus(a), notes::Status::Delivered);
    EXPECT_EQ(notes::CheckStatus(b), notes::Status::Scheduled);
    notes::Cancel(a);
    // A cancelled identifier looks the same as one that was never given out, such as 99 above.
    EXPECT_EQ(notes::CheckStatus(a), notes::Status::Unknown);

    NewProcess(dir.path());
    engine::platform::SetClockOverride(kStart);
    ASSERT_EQ(notes::List().size(), 1u);
    EXPECT_EQ(notes::List()[0].id, b);
    EXPECT_EQ(notes::List()[0].text, "second");
    EXPECT_EQ(notes::FindChannel("Game"), nullptr);  // channels are registered anew each run
    // Number 1 has been free since the cancel, yet 3 comes next, because the counter is kept on
    // disk with the schedule. The send also works although the channel is not registered in this
    // run.
    EXPECT_EQ(notes::Send("Game", "C", "third", kStart), 3);  // identifiers are not reused
}

class NotificationManagerTest : public GameTest {
protected:
    // Built like a scene object: the fields are set before the component is told it was created.
    game::NotificationManager& Make(bool automatic, std::vector<int32_t> hours = {24}) {
        game::NotificationManager* made = nullptr;
        engine::Template t{"NotificationManager", [&](engine::Engine& e) -> engine::GameObject& {
                               engine::GameObject& o = e.CreateObject("NotificationManager");
                               auto& n = o.AddComponent<game::NotificationManager>();
                               n.automaticInitialization = automatic;
                               // The four lists run in parallel, one entry per reminder, with the
                               // keys named reminder_0, reminder_1 and so on.
                               for (std::size_t i = 0; i < hours.size(); ++i) n.notificationId.push_back("reminder_" + std::to_string(i));
                               n.notificationTitle.assign(hours.size(), "Come back");
                               n.notificationText.assign(hours.size(), "The tunnel waits");
                               n.notificationHours = hours;
                               made = &n;
                               return o;
                           }};
        // Runs the lambda above, which sets made; the dereference below depends on that.
        engine.Instantiate(t, nullptr);
        return *made;
    }
    void Plan(game::NotificationManager& n) {
        bool done = false;
        // The callback has to run before InitNotifications returns, since done is a local captured
        // by reference and is checked straight after.
        n.InitNotifications([&] { done = true; });
        EXPECT_TRUE(done);
    }
};

TEST_F(NotificationManagerTest, TwoStartsMoveTheReminderToTheSecondStart) {
    engine::platform::SetClockOverride(kStart);
    Plan(Make(false));
    ASSERT_EQ(notes::List().size(), 1u);
    const int32_t first = notes::List()[0].id;
    EXPECT_EQ(notes::List()[0].fireTime, kStart + 24 * 3600);
    EXPECT_EQ(notes::List()[0].channel, "Game");
    // The key remembers the identifier of the planned copy, which is how a later run finds the one
    // to cancel.
    EXPECT_EQ(kv::GetInt("reminder_0", -1), first);
    const notes::Channel* channel = notes::FindChannel("Game");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->name, "Game Channel");
    EXPECT_EQ(channel->description, "Game Notifications");
    EXPECT_EQ(channel->importance, notes::Importance::High);
    EXPECT_FALSE(channel->enableVibration || channel->enableLights || channel->canShowBadge || channel->canBypassDnd);

    // A second run three hours later.
    NewProcess(dir.path());
    engine::platform::SetClockOverride(kStart + 3 * 3600);
    Plan(Make(false));
    ASSERT_EQ(notes::List().size(), 1u);  // the first copy was cancelled
    EXPECT_NE(notes::List()[0].id, first);
    EXPECT_EQ(notes::CheckStatus(first), notes::Status::Unknown);
    // Counted from the second start: 3 hours plus 24.
    EXPECT_EQ(notes::List()[0].fireTime, kStart + 27 * 3600);
    EXPECT_EQ(kv::GetInt("reminder_0", -1), notes::List()[0].id);
}

TEST_F(NotificationManagerTest, DeliveredCopiesAreCancelledUnknownOnesLeftAndEmptyListsStillComplete) {
    engine::platform::SetClockOverride(kStart);
    kv::SetInt("reminder_0", 77);  // an identifier the service never gave out
    Plan(Make(false));
    EXPECT_EQ(notes::List().size(), 1u);
    engine::platform::SetClockOverride(kStart + 30 * 3600);  // delivered by now
    Plan(Make(false));
    // The copy due at 24 hours was delivered by hour 30 and is cancelled all the same, so only the
    // new one is listed, due at 30 + 24 = 54.
    EXPECT_EQ(notes::List().size(), 1u);
    EXPECT_EQ(notes::List()[0].fireTime, kStart + 54 * 3600);

    game::NotificationManager& empty = Make(false, {});
    notes::Reset();
    Plan(empty);
    // With no reminders to plan, the channel is still registered and Plan has seen the callback
    // run.
    EXPECT_NE(notes::FindChannel("Game"), nullptr);
}

TEST_F(NotificationManagerTest, AutomaticInitialisationPlansAtCreationAndTheBootPlansAgain) {
    engine::platform::SetClockOverride(kStart);
    // Nothing calls InitNotifications here, so the two reminders listed next were planned by the
    // creation itself.
    game::NotificationManager& n = Make(true, {24, 72});
    EXPECT_EQ(game::NotificationManager::instance.get(), &n);
    ASSERT_EQ(notes::List().size(), 2u);
    const int32_t firstPass = notes::List()[0].id;
    Plan(n);  // the boot's pass
    ASSERT_EQ(notes::List().size(), 2u);
    // The first pass used firstPass and the number after it. Anything higher shows that the boot's
    // pass sent new copies and did not keep the old ones.
    EXPECT_GT(notes::List()[0].id, firstPass + 1);
    EXPECT_EQ(notes::List()[1].fireTime, kStart + 72 * 3600);
    game::NotificationManager& second = Make(false);
    EXPECT_EQ(game::NotificationManager::instance.get(), &n);  // a second one does not take over
    (void)second;
}

TEST_F(NotificationManagerTest, APlanningKilledBeforeItsKeyWasWrittenLeavesNoExtraCopyAndNoTemporaryFiles) {
    engine::platform::SetClockOverride(kStart);
    Plan(Make(false, {24, 72}));
    ASSERT_EQ(notes::List().size(), 2u);
    // Killed after a send and before its key was written, many times: copies no key names,
    // and the temporary files of writes cut short.
    for (int i = 0; i < 40; ++i) notes::Send("Game", "Come back", "The tunnel waits", kStart + 24 * 3600);
    // The child exits at once and is waited for, which gives the number of a process that has
    // surely ended. The leftover files carry that number in their names.
    const pid_t dead = fork();
    // Leaves without running exit handlers or flushing output buffers copied from the parent.
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::vector<std::string> temporaries = {kv::FilePath() + ".tmp." + std::to_string(dead),
                                                  notes::FilePath() + ".tmp." + std::to_string(dead)};
    for (const std::string& t : temporaries) std::ofstream(t) << "half a write";

    NewProcess(dir.path());
    engine::platform::SetClockOverride(kStart + 3600);
    Plan(Make(false, {24, 72}));
    ASSERT_EQ(notes::List().size(), 2u);
    // Cancelling by key alone would leave the 40 extra copies, as no key names them. Each
    // notification that remains must belong to one of the two keys.
    for (const notes::Scheduled& n : notes::List()) {
        EXPECT_TRUE(n.id == kv::GetInt("reminder_0", -1) || n.id == kv::GetInt("reminder_1", -1)) << n.id;
    }
    kv::GetInt("reminder_0", -1);  // both stores have been read
    for (const std::string& t : temporaries) EXPECT_FALSE(std::filesystem::exists(t)) << t;
}

TEST_F(NotificationServiceTest, IdentifiersThatWrapAroundSkipTheOnesStillScheduled) {
    engine::platform::SetClockOverride(kStart);
    const std::string path = notes::FilePath();
    // Written straight to the file, since getting the counter this close to the 32-bit limit by
    // sending would take over two billion calls.
    ASSERT_TRUE(engine::platform::records::Save(
        path, "notifications",
        {{"next", "2147483646"}, {"notification", "1", "Game", std::to_string(kStart + 60), "A", "a"},
         {"notification", "2", "Game", std::to_string(kStart + 60), "B", "b"}}));
    NewProcess(dir.path());
    EXPECT_EQ(notes::Send("Game", "C", "c", kStart + 60), 2147483646);
    EXPECT_EQ(notes::Send("Game", "D", "d", kStart + 60), 2147483647);
    // After 2147483647 the count starts again at 1. Both 1 and 2 are still scheduled, so the first
    // free number is 3.
    EXPECT_EQ(notes::Send("Game", "E", "e", kStart + 60), 3);
    EXPECT_EQ(notes::List().size(), 5u);
}

std::string LastLine(const std::string& args) { return testing_support::RunSim(args).lastLine; }

TEST(SimNotifications, ASecondRunReplacesTheFirstRunsReminders) {
    testing_support::TempDir dir;
    const std::string first = LastLine("--data-dir " + dir.path() + " --seconds 1 --notifications");
    EXPECT_EQ(first.find("[{\"id\":1,\"title\":"), 0u) << first;
    EXPECT_NE(first.find("\"id\":2,"), std::string::npos);
    EXPECT_NE(first.find("\"status\":\"scheduled\""), std::string::npos);
    EXPECT_NE(first.find("\"fireTime\":\""), std::string::npos);
    const std::string second = LastLine("--data-dir " + dir.path() + " --seconds 1 --notifications");
    // The first run used 1 and 2 for its two reminders. The second cancels them and goes on with 3
    // and 4.
    EXPECT_EQ(second.find("[{\"id\":3,"), 0u) << second;
    EXPECT_NE(second.find("\"id\":4,"), std::string::npos);
    EXPECT_EQ(second.find("\"id\":1,"), std::string::npos);
}

TEST(SimPresses, ScriptsAndOptionsPressButtonsByName) {
    testing_support::TempDir dir;
    const std::string script = dir.path() + "/taps.txt";
    // Each line holds a time in seconds, an action and an element name, with a value at the end
    // for a slide.
    std::ofstream(script) << "3.4 press ButtonSettings\n3.5 press ToggleVibration\n3.55 slide SliderMusic -4\n"
                             "3.6 press ButtonSettingsClose\n";
    const std::string a = LastLine("--data-dir " + dir.path() + " --seconds 4 --input " + script);
    EXPECT_NE(a.find("\"vibrationsActive\":false"), std::string::npos) << a;
    EXPECT_NE(a.find("\"musicVolume\":-4"), std::string::npos) << a;
    EXPECT_NE(a.find("\"gameStarted\":false"), std::string::npos);
    const std::string b = LastLine("--data-dir " + dir.path() + " --seconds 4 --press ButtonSettings --press ToggleVibration");
    // The first run saved vibration as off in the same folder, so one more press of the toggle
    // turns it on again.
    EXPECT_NE(b.find("\"vibrationsActive\":true"), std::string::npos) << b;
    const std::string c = LastLine("--data-dir " + dir.path() + " --seconds 4 --press ButtonStart");
    EXPECT_NE(c.find("\"gameStarted\":true"), std::string::npos) << c;
}

}  // namespace
