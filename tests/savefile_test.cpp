// The save file: where it goes, what a first start writes, upgrades from older builds,
// and what happens to a file that is not a readable record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/flow/DataZentrik.h"
#include "game/flow/GameData.h"

namespace fs = std::filesystem;
namespace platform = engine::platform;
using game::DataZentrik;
using game::GameData;

namespace {

// Gives each test a folder of its own under the system's temporary folder and deletes it with
// everything in it at the end. The process id keeps two test binaries running at once apart, and
// the counter keeps the folders of one process apart.
class ScratchDir {
public:
    ScratchDir() {
        static int counter = 0;
        path_ = (fs::temp_directory_path() /
                 ("prismrun-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                    .string();
        // Process ids come round again, so a run that died before its destructor may have left a
        // folder of the same name. It is emptied here, since a leftover save would turn a first
        // start into a later one.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        // The overload with an error code does not throw. An exception leaving a destructor would
        // end the whole test run.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. After a failed read the test goes on with whatever is in the vector.
std::vector<unsigned char> Bytes(const std::string& path) {
    std::vector<unsigned char> out;
    EXPECT_TRUE(platform::ReadFile(path, out)) << path;
    return out;
}

// A failed ASSERT here leaves only this function. The calling test is marked as failed but still
// runs on.
void Put(const std::string& path, const std::vector<unsigned char>& bytes) {
    ASSERT_TRUE(platform::WriteFileAtomic(path, bytes.data(), bytes.size())) << path;
}

// Every file below the folder, relative to it.
std::vector<std::string> FilesUnder(const std::string& dir) {
    // The order in which the iterator visits entries is unspecified. Callers compare the result
    // with a list of one name or with an empty one, so nothing is sorted; a test expecting several
    // files would have to sort first.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
    }
    return out;
}

// True if a single warning holds both texts. Two warnings with one text each do not count, so a
// test can demand that the old and the new path are named together.
bool WarningMentions(const std::string& a, const std::string& b) {
    for (const auto& e : engine::log::Entries()) {
        if (e.level == engine::log::Level::Warning && e.text.find(a) != std::string::npos &&
            e.text.find(b) != std::string::npos)
            return true;
    }
    return false;
}

// Checks the values of a new game in GameData's statics, not in the file. The build is left out
// because a new game does not set it.
void ExpectNewGame() {
    EXPECT_EQ(GameData::gifNumber, 0);
    EXPECT_EQ(GameData::screenshotNumber, 0);
    EXPECT_EQ(GameData::screenshotResolution, 2);
    EXPECT_EQ(GameData::screenShake, 10);
    EXPECT_TRUE(GameData::vibrationsActive);
    EXPECT_TRUE(GameData::soundsActive);
    EXPECT_EQ(GameData::musicVolume, 0);
    EXPECT_EQ(GameData::sfxVolume, 0);
    EXPECT_EQ(GameData::playTime, 0.0f);
    EXPECT_EQ(GameData::level, 0);
    EXPECT_FALSE(GameData::noAdsPurchased);
}

// A record whose numbers all differ from those of a new game, so a field that was lost on the way
// shows up. The negative shake and INT_MIN put the sign bit through the encoding. The build equals
// the one Boot sets, so the record can be compared whole after a restart.
DataZentrik Distinct() {
    DataZentrik r;
    r.build = 1;
    r.gifNumber = 3;
    r.screenshotNumber = 12;
    r.screenshotResolution = 4;
    r.screenShake = -7;
    r.vibrationsActive = false;
    r.soundsActive = true;
    r.musicVolume = 55;
    r.sfxVolume = INT_MIN;
    r.playTime = 1234.5f;
    r.level = 7;
    r.noAdsPurchased = true;
    return r;
}

// GameData's statics of the record's fields, as one record, and back.
DataZentrik FromGameData() {
    DataZentrik r;
// The field list takes two macros, and the same one is passed for both because every field is
// copied alike. The variadic tail swallows whatever else an entry carries. A field added to the
// list is thereby copied without a change here.
#define PRISM_FROM_STATIC(type, name, ...) r.name = GameData::name;
    PRISM_SAVE_RECORD_FIELDS(PRISM_FROM_STATIC, PRISM_FROM_STATIC)
#undef PRISM_FROM_STATIC
    return r;
}

void ToGameData(const DataZentrik& r) {
#define PRISM_TO_STATIC(type, name, ...) GameData::name = r.name;
    PRISM_SAVE_RECORD_FIELDS(PRISM_TO_STATIC, PRISM_TO_STATIC)
#undef PRISM_TO_STATIC
}

// A value of the field's type unlike `v`, and for numbers unlike that of any other field.
template <class T>
T Unlike(T v, std::size_t fieldIndex) {
    // A bool has just one other value, so two bool fields cannot be told apart by value. The tests
    // that set one field at a time cover that.
    if constexpr (std::is_same_v<T, bool>) {
        return !v;
    } else {
        // Fields that start equal end up 37 apart per index: from zero, index 0 gives 1000 and
        // index 10 gives 1370. The value passed in must stay well below INT_MAX, or the signed
        // addition overflows.
        return v + static_cast<T>(1000 + 37 * fieldIndex);
    }
}

// Every field of the record changed to a value unlike its own.
DataZentrik EveryFieldUnlike(DataZentrik r) {
    std::size_t index = 0;
    DataZentrik::ForEachField(r, [&](const char*, auto& field) { field = Unlike(field, index++); });
    return r;
}

// The zero record with only the field at `which` unlike its zero value: the field is then
// found wherever it went, and a place that dropped it or took another in its stead shows.
DataZentrik OnlyFieldSet(std::size_t which) {
    // Relies on a default-constructed record being the zero record. An index past the last field
    // changes nothing and returns that record as it is.
    DataZentrik r;
    std::size_t index = 0;
    DataZentrik::ForEachField(r, [&](const char*, auto& field) {
        if (index == which) field = Unlike(field, index);
        ++index;
    });
    return r;
}

// Where one field lies in the encoded record. The format test uses it to tell a field's own bytes
// from those of its neighbours.
struct FieldInfo {
    std::string name;
    std::size_t offset;  // of its first byte in the encoded record
    std::size_t width;
};

// The record's fields in its byte order, as the field list gives them.
std::vector<FieldInfo> Fields() {
    std::vector<FieldInfo> out;
    // The fields are packed without padding, so each offset is the sum of the widths before it.
    // The build starts at 8, and with four bytes per number and one per bool the level comes out
    // at 42.
    std::size_t offset = 8;  // after magic and version
    DataZentrik r;
    DataZentrik::ForEachField(r, [&](const char* name, auto& field) {
        // The callback takes the field by reference, so decltype yields a reference type. The
        // reference has to be stripped before the type can select a width.
        const std::size_t width = game::SaveFieldWidth<std::remove_reference_t<decltype(field)>>();
        out.push_back({name, offset, width});
        offset += width;
    });
    return out;
}

// Plays process starts and restarts inside one test process. The game state, the app settings and
// the log are global, so NewProcess resets them, while the scratch folder stays and carries the
// files from one start to the next.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetEcho(false);
        NewProcess(platform::Platform::DesktopPlayer);
    }
    // The statics outlive the test object, so they are put back for whichever test runs next in
    // this process.
    void TearDown() override {
        GameData::ResetToProcessStart();
        platform::ResetApp();
    }

    // Forgets everything a real restart would forget but touches no files. It also empties
    // GameData::saveFilePath, so a test that needs the path afterwards keeps a copy or asks for it
    // again. The two data folders differ, which shows which of them a platform uses.
    void NewProcess(platform::Platform p) {
        engine::log::Clear();
        GameData::ResetToProcessStart();
        platform::ResetApp();
        auto& app = platform::App();
        app.platform = p;
        app.dataPath = dir.path() + "/project";
        app.persistentDataPath = dir.path() + "/persistent";
    }

    // What the boot does with the save file.
    void Boot() {
        // A reset leaves init true, so it is cleared here before loading. The build and the path
        // must be set before LoadGameData, which reads from that path and writes the record back
        // with the running build.
        GameData::init = false;
        GameData::build = 1;
        GameData::saveFilePath = GameData::SaveFilePathForPlatform();
        GameData::LoadGameData();
    }

    // Reads the file itself and not the statics, so it shows what was really saved. A failed
    // decode leaves the record at its defaults, and the test is marked as failed.
    DataZentrik OnDisk() {
        DataZentrik r;
        EXPECT_EQ(DataZentrik::Decode(Bytes(GameData::saveFilePath), r), DataZentrik::DecodeResult::Ok);
        return r;
    }

    // The fixture is built anew for every test, so each starts with an empty folder. It is deleted
    // after TearDown, when the fixture's members are destroyed.
    ScratchDir dir;
};

TEST(DataZentrikFormat, RoundTripsEveryFieldInAFixedLayout) {
    DataZentrik r = Distinct();
    r.build = INT_MAX;
    // An eighth is exact in binary, so the float can be compared for equality after the round
    // trip, and the minus sign tests its top bit.
    r.playTime = -0.125f;
    const auto bytes = DataZentrik::Encode(r);
    ASSERT_EQ(bytes.size(), DataZentrik::kEncodedSize);
    DataZentrik back;
    ASSERT_EQ(DataZentrik::Decode(bytes, back), DataZentrik::DecodeResult::Ok);
    EXPECT_EQ(back, r);

    // The layout is a promise to every save already on a device.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PRSV");
    EXPECT_EQ(bytes[4], 1);  // format version, little-endian
    EXPECT_EQ(bytes[8], 0xFF);  // build INT_MAX: 0x7FFFFFFF, low byte first
    EXPECT_EQ(bytes[11], 0x7F);
    // Eight bytes of header, five numbers, two bools, two more numbers and the float come first: 8
    // + 20 + 2 + 8 + 4 = 42.
    EXPECT_EQ(bytes[42], 7);  // level
    EXPECT_EQ(bytes[46], 1);  // noAdsPurchased

    // Spelled as single characters so that there is no terminating zero. With a string literal
    // sizeof would be 10 and the checksum would cover one byte too many.
    const unsigned char check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(DataZentrik::Crc32(check, sizeof check), 0xCBF43926u);  // the CRC-32 check value
}

TEST(DataZentrikFormat, EveryFieldOfTheListHasItsOwnBytesAndRoundTrips) {
    const std::vector<FieldInfo> fields = Fields();
    const std::vector<unsigned char> zero = DataZentrik::Encode(DataZentrik{});
    EXPECT_EQ(zero.size(), 51u);  // the size of every file saved so far
    // The last field must end right where the four checksum bytes begin: 46 + 1 + 4 = 51. This
    // ties the offsets worked out in Fields to the real encoding before the loop relies on them.
    ASSERT_EQ(fields.back().offset + fields.back().width + 4, zero.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldInfo& f = fields[i];
        SCOPED_TRACE(f.name);
        // A round trip alone would not notice two fields that swap places in both Encode and
        // Decode. Setting one field at a time and looking at the bytes does.
        const DataZentrik one = OnlyFieldSet(i);
        const std::vector<unsigned char> bytes = DataZentrik::Encode(one);
        ASSERT_EQ(bytes.size(), zero.size());
        // Apart from the checksum, the field changes its own bytes and no others.
        bool ownBytesChanged = false;
        // Stops before the last four bytes, because the checksum changes with any field.
        for (std::size_t b = 0; b + 4 < bytes.size(); ++b) {
            const bool own = b >= f.offset && b < f.offset + f.width;
            // One changed byte is enough, since a small number leaves its high bytes at zero. The
            // level becomes 1370, or 0x55A, which alters only the two low bytes of its four.
            if (own) ownBytesChanged = ownBytesChanged || bytes[b] != zero[b];
            else EXPECT_EQ(bytes[b], zero[b]) << "byte " << b;
        }
        EXPECT_TRUE(ownBytesChanged);
        DataZentrik back;
        ASSERT_EQ(DataZentrik::Decode(bytes, back), DataZentrik::DecodeResult::Ok);
        EXPECT_EQ(back, one);
    }
}

// Each platform begins with an empty folder. The test then checks the folders made, the single
// file written, the values in memory and those on disk.
TEST_F(SaveFileTest, FirstStartPreparesTheFoldersOfTheGroupAndWritesANewGame) {
    struct Case {
        platform::Platform platform;
        std::vector<std::string> folders;
        std::string saveFile;
    };
    const std::vector<Case> cases = {
        {platform::Platform::DesktopPlayer,
         {"project/User", "project/User/Data", "project/User/Screenshots"},
         "project/User/Data/savedata.dat"},
        {platform::Platform::DesktopEditor,
         {"project/User", "project/User/Data", "project/User/Screenshots"},
         "project/User/Data/savedata.dat"},
        {platform::Platform::Android, {"persistent/Data"}, "persistent/Data/savedata.dat"},
        {platform::Platform::Browser, {"persistent/Data"}, "persistent/Data/savedata.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::PlatformName(c.platform));
        // Files of the case before would turn this start into a second one and would also show up
        // in the file list.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        NewProcess(c.platform);
        Boot();

        EXPECT_EQ(GameData::saveFilePath, dir.path() + "/" + c.saveFile);
        for (const auto& f : c.folders) EXPECT_TRUE(platform::DirectoryExists(dir.path() + "/" + f)) << f;
        // The list must hold the save file and nothing else, so a temporary file left behind by
        // the save fails here too.
        EXPECT_EQ(FilesUnder(dir.path()), std::vector<std::string>{c.saveFile});
        ExpectNewGame();
        const DataZentrik disk = OnDisk();
        EXPECT_EQ(disk.build, 1);
        EXPECT_EQ(disk.screenshotResolution, 2);
        EXPECT_EQ(disk.screenShake, 10);
        EXPECT_TRUE(disk.vibrationsActive && disk.soundsActive);
        // A first start is an ordinary event and must log nothing. The message after the macro is
        // evaluated only when the check fails, so front() is not called on an empty list.
        EXPECT_TRUE(engine::log::Entries().empty()) << engine::log::Entries().front().text;
    }
}

TEST_F(SaveFileTest, ProgressSavedInOneProcessIsThereInTheNext) {
    Boot();
    const DataZentrik saved = Distinct();
    GameData::gifNumber = saved.gifNumber;
    GameData::screenshotNumber = saved.screenshotNumber;
    GameData::screenshotResolution = saved.screenshotResolution;
    GameData::screenShake = saved.screenShake;
    GameData::vibrationsActive = saved.vibrationsActive;
    GameData::soundsActive = saved.soundsActive;
    GameData::musicVolume = saved.musicVolume;
    GameData::sfxVolume = saved.sfxVolume;
    GameData::playTime = saved.playTime;
    GameData::level = saved.level;
    GameData::noAdsPurchased = saved.noAdsPurchased;
    GameData::SaveGameData();

    NewProcess(platform::Platform::DesktopPlayer);
    Boot();
    EXPECT_EQ(GameData::level, 7);
    // The second Boot has already written the record back by now, so this also shows that loading
    // and rewriting lost nothing.
    EXPECT_EQ(OnDisk(), saved);
    EXPECT_EQ(GameData::sfxVolume, INT_MIN);
    EXPECT_EQ(GameData::playTime, 1234.5f);
    EXPECT_FALSE(GameData::vibrationsActive);
    EXPECT_TRUE(GameData::noAdsPurchased);
}

TEST_F(SaveFileTest, ARecordOfAnOlderBuildIsTakenOverAndRewrittenWithTheRunningBuild) {
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    // Boot has not run yet, so the folder for the save file has to be made before a file can be
    // put there.
    GameData::CheckDirectories();
    DataZentrik old = Distinct();
    // Zero is below the build 1 that Boot sets, which makes this the record of an older build.
    // Everything but the build has to survive.
    old.build = 0;
    Put(GameData::saveFilePath, DataZentrik::Encode(old));

    Boot();
    EXPECT_EQ(GameData::build, 1);
    EXPECT_EQ(GameData::level, 7);
    EXPECT_EQ(GameData::musicVolume, 55);
    DataZentrik expected = old;
    expected.build = 1;
    EXPECT_EQ(OnDisk(), expected);
}

TEST_F(SaveFileTest, EveryFieldOfTheListGoesIntoTheFileAndBackIntoGameData) {
    const std::vector<FieldInfo> fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name);
        const DataZentrik one = OnlyFieldSet(i);
        // The folder is not emptied between rounds, so this start loads the record of the field
        // before. That does no harm, because ToGameData then overwrites every field.
        NewProcess(platform::Platform::DesktopPlayer);
        Boot();
        ToGameData(one);
        GameData::SaveGameData();
        // The build is written as GameData holds it, so in the round for the build field the file
        // carries 1000 until the next start puts 1 back.
        EXPECT_EQ(OnDisk(), one);

        // Every field comes back but the build: the running build stays and is written.
        NewProcess(platform::Platform::DesktopPlayer);
        Boot();
        DataZentrik expected = one;
        expected.build = 1;
        EXPECT_EQ(FromGameData(), expected);
        EXPECT_EQ(OnDisk(), expected);
    }
}

TEST_F(SaveFileTest, ANewGameAndAProcessStartSetEveryFieldOfTheList) {
    Boot();
    const DataZentrik newGame = FromGameData();
    // From any other values, a new game comes back to the same values, the build aside.
    const DataZentrik played = EveryFieldUnlike(newGame);
    ToGameData(played);
    GameData::NewGameData();
    DataZentrik expected = newGame;
    // NewGameData leaves the build alone, since it describes the running program and not the
    // progress.
    expected.build = played.build;
    EXPECT_EQ(FromGameData(), expected);

    // Sets every field and init to something other than the process-start value. Boot has filled
    // saveFilePath already, so each check below can fail if the reset skips its member.
    ToGameData(EveryFieldUnlike(DataZentrik{}));
    GameData::init = false;
    GameData::ResetToProcessStart();
    EXPECT_EQ(FromGameData(), DataZentrik{});
    EXPECT_TRUE(GameData::init);
    EXPECT_TRUE(GameData::saveFilePath.empty());
}

TEST_F(SaveFileTest, AnUnreadableFileIsMovedAsideUntouchedAndANewGameStarts) {
    const auto valid = DataZentrik::Encode(Distinct());
    auto badChecksum = valid;
    badChecksum[40] ^= 0x01;  // inside level
    auto newer = valid;
    newer[4] = 2;
    // The checksum covers everything but its own four bytes. It is worked out again after the
    // version change and stored low byte first, so the version is the only thing left for Decode
    // to object to.
    const uint32_t crc = DataZentrik::Crc32(newer.data(), newer.size() - 4);
    for (int i = 0; i < 4; ++i) newer[newer.size() - 4 + i] = static_cast<unsigned char>(crc >> (8 * i));
    auto withTrailing = valid;
    withTrailing.push_back(0);
    const std::string text = "level=7\n";

    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        DataZentrik::DecodeResult result;
    } cases[] = {
        {"garbage", std::vector<unsigned char>(text.begin(), text.end()), DataZentrik::DecodeResult::Garbage},
        {"empty", {}, DataZentrik::DecodeResult::Truncated},
        {"truncated", std::vector<unsigned char>(valid.begin(), valid.begin() + 20), DataZentrik::DecodeResult::Truncated},
        {"bad checksum", badChecksum, DataZentrik::DecodeResult::BadChecksum},
        {"newer format", newer, DataZentrik::DecodeResult::NewerFormat},
        {"trailing bytes", withTrailing, DataZentrik::DecodeResult::Garbage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed decode must not leave a half-filled record behind. The 99 stands for data the
        // caller already had, and it has to be there afterwards.
        DataZentrik untouched;
        untouched.level = 99;
        EXPECT_EQ(DataZentrik::Decode(c.bytes, untouched), c.result);
        EXPECT_EQ(untouched.level, 99);

        // With an empty folder the name ending in .bad is free in each round. Otherwise the later
        // cases would be moved to numbered names.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        NewProcess(platform::Platform::DesktopPlayer);
        GameData::saveFilePath = GameData::SaveFilePathForPlatform();
        GameData::CheckDirectories();
        Put(GameData::saveFilePath, c.bytes);
        GameData::level = 5;  // must not survive: the file had no readable progress

        Boot();
        const std::string aside = GameData::saveFilePath + ".bad";
        EXPECT_TRUE(WarningMentions(GameData::saveFilePath, aside));
        EXPECT_EQ(Bytes(aside), c.bytes);
        ExpectNewGame();
        // The damaged file has left its place, and a readable new-game record stands there
        // instead.
        EXPECT_EQ(OnDisk().level, 0);
    }
}

TEST_F(SaveFileTest, AHugeFileIsMovedAsideWithoutBeingRead) {
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    GameData::CheckDirectories();
    // A valid record followed by 2 GiB of holes: reading it whole would take the memory.
    Put(GameData::saveFilePath, DataZentrik::Encode(Distinct()));
    // The size is 2147483648 bytes, one more than a signed 32-bit integer can hold. The file
    // system need not store the added part, so the test itself costs little disk space.
    fs::resize_file(GameData::saveFilePath, 2ull << 30);

    Boot();
    const std::string aside = GameData::saveFilePath + ".bad";
    // The file was renamed and not copied or cut short, so its full size is still there.
    EXPECT_EQ(fs::file_size(aside), 2ull << 30);
    EXPECT_TRUE(WarningMentions("too large for a save record", aside));
    ExpectNewGame();
    EXPECT_EQ(OnDisk().level, 0);
}

TEST_F(SaveFileTest, TemporaryFilesOfDeadSavesAreRemovedAtStartAndNothingElse) {
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    GameData::CheckDirectories();
    const std::string path = GameData::saveFilePath;
    const std::string folder = fs::path(path).parent_path().string();
    // Makes a process id that belongs to no running process: the child ends at once and is then
    // waited for.
    const pid_t dead = fork();
    // _exit skips the exit handlers and the destructors, so the child neither reports test results
    // nor deletes the scratch folder the parent is still using.
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    // A child that has ended keeps its process id until it is waited for, and would still look
    // alive before that.
    waitpid(dead, nullptr, 0);

    const std::vector<unsigned char> x = {'x'};
    // The test's own id counts as stale as well: a process that is only starting cannot have a
    // save under way, so such a file comes from an earlier process with the same id.
    const std::vector<std::string> stale = {path + ".tmp." + std::to_string(dead), path + ".tmp." + std::to_string(getpid())};
    const std::vector<std::string> kept = {
        path + ".tmp." + std::to_string(getppid()),  // a live process may be saving right now
        path + ".tmp.12ab", path + ".tmp.", path + ".bad", folder + "/other.dat.tmp." + std::to_string(dead)};
    for (const auto& f : stale) Put(f, x);
    for (const auto& f : kept) Put(f, x);
    fs::create_directory(path + ".tmp.1");  // not a file: left alone

    Boot();
    for (const auto& f : stale) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::is_directory(path + ".tmp.1"));
}

TEST_F(SaveFileTest, ALaterBrokenFileDoesNotReplaceAnEarlierOneSetAside) {
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    GameData::CheckDirectories();
    // A copy, because NewProcess empties the static while the path is still needed.
    const std::string path = GameData::saveFilePath;
    const std::vector<unsigned char> first = {'o', 'n', 'e'};
    const std::vector<unsigned char> second = {'t', 'w', 'o'};
    const std::vector<unsigned char> third = {'P', 'R'};

    Put(path, first);
    Boot();
    Put(path, second);
    NewProcess(platform::Platform::DesktopPlayer);
    Boot();
    Put(path, third);
    NewProcess(platform::Platform::DesktopPlayer);
    Boot();

    // The first broken file keeps the plain name, and each later one takes the next free number.
    EXPECT_EQ(Bytes(path + ".bad"), first);
    EXPECT_EQ(Bytes(path + ".bad.1"), second);
    EXPECT_EQ(Bytes(path + ".bad.2"), third);
    EXPECT_TRUE(WarningMentions(path, path + ".bad.2"));
    EXPECT_EQ(OnDisk().level, 0);
}

// Two copies of the game on one data folder: the other copy is played here by writing the
// file between this process's load and its save, as the other process's save would.
TEST_F(SaveFileTest, ASecondWriterNeverPutsProgressBackAndThisProcessesOwnChangesWin) {
    // Fills in only what the cases vary. The other fields are the same in all three records, so
    // they cannot decide a comparison.
    const auto record = [](int level, int screenShake, bool vibrations, float playTime) {
        DataZentrik r;
        r.build = 1;
        r.screenshotResolution = 2;
        r.level = level;
        r.screenShake = screenShake;
        r.vibrationsActive = vibrations;
        r.playTime = playTime;
        return r;
    };
    // A setting this process changed since its load wins, and one it left alone takes the other's
    // value. The level differs: if both went up from 0, to 2 here and 3 there, 3 is kept, but a
    // level below the loaded one, 5 down to 1, is taken as meant and saved.
    const struct {
        const char* what;
        DataZentrik loaded;  // what this process read at its start
        DataZentrik theirs;  // what the other process saved meanwhile
        int ourLevel, ourShake;
        DataZentrik expected;
    } cases[] = {
        {"an idle copy quits after the other won three levels", record(0, 10, true, 0), record(3, 10, true, 50), 0, 10,
         record(3, 10, true, 50)},
        {"both won levels: the furthest is kept", record(0, 10, true, 0), record(3, 10, true, 0), 2, 10, record(3, 10, true, 0)},
        {"this copy went further", record(0, 10, true, 0), record(3, 10, true, 0), 5, 10, record(5, 10, true, 0)},
        {"the developer menu's jump back still saves", record(5, 10, true, 0), record(6, 10, true, 0), 1, 10,
         record(1, 10, true, 0)},
        {"each copy's own setting is kept", record(2, 10, true, 0), record(2, 10, false, 0), 2, 3, record(2, 3, false, 0)},
        {"a setting both changed: this copy's", record(2, 10, true, 0), record(2, 7, true, 0), 2, 3, record(2, 3, true, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewProcess(platform::Platform::DesktopPlayer);
        GameData::saveFilePath = GameData::SaveFilePathForPlatform();
        GameData::CheckDirectories();
        Put(GameData::saveFilePath, DataZentrik::Encode(c.loaded));
        Boot();
        // Replaces the file after this process has loaded it, so the next save finds a record it
        // has not seen.
        Put(GameData::saveFilePath, DataZentrik::Encode(c.theirs));
        GameData::level = c.ourLevel;
        GameData::screenShake = c.ourShake;
        GameData::SaveGameData();
        EXPECT_EQ(OnDisk(), c.expected);
        EXPECT_EQ(GameData::level, c.expected.level);  // the next save starts from what is on disk
        // A later save of the same copy keeps it so.
        GameData::SaveGameData();
        EXPECT_EQ(OnDisk(), c.expected);
    }
}

TEST_F(SaveFileTest, AReadErrorIsNotDamageTheFileIsLeftAndNotSavedOver) {
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    GameData::CheckDirectories();
    const auto good = DataZentrik::Encode(Distinct());
    Put(GameData::saveFilePath, good);

    // Makes reading fail although the file is sound. Damage may be moved aside and replaced, but
    // after a failed read nobody knows what the file holds, so it has to stay.
    platform::InjectReadFault(EIO);
    Boot();
    // The fault must be gone before Bytes and the second Boot read the file again.
    platform::ClearWriteFaults();
    const std::string said = "Save file " + GameData::saveFilePath +
                             " cannot be read (Input/output error); it is left as it is and progress is not saved";
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Error, said));
    EXPECT_FALSE(fs::exists(GameData::saveFilePath + ".bad"));
    ExpectNewGame();
    GameData::level = 1;
    GameData::SaveGameData();  // a level won meanwhile is not written over the file
    EXPECT_EQ(Bytes(GameData::saveFilePath), good);

    NewProcess(platform::Platform::DesktopPlayer);
    Boot();
    // The level 1 won in between is lost, and the 7 from the untouched file is back.
    EXPECT_EQ(GameData::level, 7);
}

TEST_F(SaveFileTest, ALinkFifoOrOtherOddThingAsTheSaveIsSetAsideWithAWarning) {
    ::alarm(20);  // an open that waited on the FIFO would hang here
    const std::string outside = dir.path() + "/outside.dat";
    const auto outsideRecord = DataZentrik::Encode(Distinct());
    for (const char* what : {"link to a record outside", "dangling link", "fifo"}) {
        SCOPED_TRACE(what);
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        NewProcess(platform::Platform::DesktopPlayer);
        GameData::saveFilePath = GameData::SaveFilePathForPlatform();
        GameData::CheckDirectories();
        const std::string path = GameData::saveFilePath;
        // Written anew in each round, because emptying the scratch folder removes this file too.
        Put(outside, outsideRecord);
        const std::string kind = what;
        if (kind == "link to a record outside") fs::create_symlink(outside, path);
        if (kind == "dangling link") fs::create_symlink(dir.path() + "/nothing", path);
        if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        }
        // symlink_status looks at the entry itself. The plain status would follow a link and
        // report the type of its target.
        const fs::file_type type = fs::symlink_status(path).type();

        Boot();
        EXPECT_TRUE(WarningMentions(path, path + ".bad"));
        EXPECT_EQ(fs::symlink_status(path + ".bad").type(), type);  // moved as it was
        // A save that wrote through the link would leave a link here and change the file outside.
        // Both are checked.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        ExpectNewGame();
        EXPECT_EQ(Bytes(outside), outsideRecord);
    }
    ::alarm(0);
}

TEST_F(SaveFileTest, TwoCopiesStartingAtOnceOnADamagedSaveBothKeepSaving) {
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    GameData::CheckDirectories();
    const std::string path = GameData::saveFilePath;
    // How the two starts overlap is up to the scheduler, so one round might miss the clash. Twenty
    // give it more chances.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The first four bytes are right, but the record is far too short, so both copies find a
        // damaged file.
        Put(path, {'P', 'R', 'S', 'V', 'x'});
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            if (child == 0) {
                // One copy of the game: it must not end up playing without saving because the
                // other moved the damaged file aside first.
                NewProcess(platform::Platform::DesktopPlayer);
                Boot();
                GameData::level = 4;
                GameData::SaveGameData();
                // The child reports through its exit code: 0 if its log holds no error, 1
                // otherwise. Ending with _exit keeps it from running the rest of the test and from
                // deleting the shared folder.
                _exit(engine::log::Entries().empty() || !std::any_of(engine::log::Entries().begin(), engine::log::Entries().end(),
                                                                     [](const auto& e) { return e.level == engine::log::Level::Error; })
                          ? 0
                          : 1);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // The children reset only their own copies of the statics, so the parent still knows the
        // path. Whichever copy saved last, the level must be 4.
        EXPECT_EQ(OnDisk().level, 4);
    }
}

TEST_F(SaveFileTest, AnUnrecognisedPlatformPlaysWithoutPersistence) {
    NewProcess(platform::Platform::Unknown);
    Boot();
    EXPECT_TRUE(GameData::saveFilePath.empty());
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Error, "Platform not found"));
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Error, "Platform save file path not found"));
    ExpectNewGame();

    GameData::level = 3;
    // Drops the messages of the start, so the counts below belong to this one save.
    engine::log::Clear();
    GameData::SaveGameData();
    EXPECT_EQ(engine::log::Count(engine::log::Level::Error, "Platform not found"), 1);
    EXPECT_EQ(engine::log::Count(engine::log::Level::Error, "Platform save file path not found"), 1);
    EXPECT_TRUE(FilesUnder(dir.path()).empty());
    // FilesUnder sees only files. This check also rules out empty folders.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(SaveFileTest, WithoutADataFolderNothingIsWrittenToTheWorkingFolder) {
    const fs::path before = fs::current_path();
    // Without a data folder a path could turn out relative and land in the working folder. That is
    // moved to the empty scratch folder, where any such file would be seen.
    fs::current_path(dir.path());
    platform::App().dataPath.clear();
    Boot();
    GameData::SaveGameData();
    // Restored before the checks, so that a failure cannot leave later tests in a folder that is
    // about to be deleted.
    fs::current_path(before);

    EXPECT_TRUE(GameData::saveFilePath.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Warning, "No data folder set: progress is not saved"));
    ExpectNewGame();
}

}  // namespace
