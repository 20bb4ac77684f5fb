// Files of the data folder and the programs' outputs when something odd sits at their names:
// links are not followed out of the folder, FIFOs never hang an open, devices and pipes named
// as outputs are written in place instead of being replaced by a regular file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/platform.h"

namespace fs = std::filesystem;
namespace platform = engine::platform;

namespace {

// A case that would hang (an open of a FIFO) ends the test program instead of stalling it.
struct HangGuard {
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
};

class DataFolderTest : public ::testing::Test {
protected:
    DataFolderTest() {
        static int counter = 0;
        dir = (fs::temp_directory_path() / ("prismrun-folder-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                  .string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/outside");
        platform::ClearWriteFaults();
    }
    ~DataFolderTest() override {
        platform::ClearWriteFaults();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Fifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }
    std::string Text(const std::string& path) {
        std::string s;
        EXPECT_TRUE(platform::ReadTextFile(path, s)) << path;
        return s;
    }
    void Put(const std::string& path, const std::string& text) {
        ASSERT_TRUE(platform::WriteFileAtomic(path, text.data(), text.size())) << path;
    }

    HangGuard guard;
    std::string dir;
};

TEST_F(DataFolderTest, ReadsTakeOnlyRegularFilesAndNeverWaitOnAFifo) {
    Fifo(dir + "/fifo");
    Put(dir + "/outside/secret", "secret");
    fs::create_symlink(dir + "/outside/secret", dir + "/link");
    std::vector<unsigned char> bytes;
    std::string text;

    EXPECT_EQ(platform::ReadFileAtMost(dir + "/fifo", 100, bytes), platform::ReadStatus::Failed);
    EXPECT_FALSE(platform::ReadTextFile(dir + "/fifo", text));
    // A file from outside may be a link (the levels folder checks where it leads); a data
    // folder's own file is read only as itself.
    EXPECT_EQ(platform::ReadFileAtMost(dir + "/link", 100, bytes), platform::ReadStatus::Ok);
    EXPECT_EQ(platform::ReadFileAtMost(dir + "/link", 100, bytes, platform::Links::Refuse), platform::ReadStatus::Failed);
    EXPECT_TRUE(bytes.empty());

    // An injected read error is a failure with its reason, not an empty file.
    Put(dir + "/save", "12345");
    platform::InjectReadFault(EIO);
    EXPECT_EQ(platform::ReadFileAtMost(dir + "/save", 100, bytes), platform::ReadStatus::Failed);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(platform::ReadFileAtMost(dir + "/save", 100, bytes), platform::ReadStatus::Ok);
}

TEST_F(DataFolderTest, AnAtomicWriteNeverWritesThroughWhatSitsAtItsTemporaryName) {
    const std::string path = dir + "/savedata.dat";
    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    const std::string target = dir + "/outside/victim";
    for (const char* what : {"link", "fifo", "stale file"}) {
        SCOPED_TRACE(what);
        Put(target, "keep me");
        fs::remove(temp);
        if (std::string(what) == "link") fs::create_symlink(target, temp);
        if (std::string(what) == "fifo") Fifo(temp);
        if (std::string(what) == "stale file") Put(temp, "half a save");

        ASSERT_TRUE(platform::WriteFileAtomic(path, "new", 3));
        EXPECT_EQ(Text(path), "new");
        EXPECT_EQ(Text(target), "keep me");
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    }
}

TEST_F(DataFolderTest, StaleCleanupRemovesLinksAndFifosButNotWhatTheyPointAt) {
    const std::string path = dir + "/keyvalue.txt";
    const std::string self = path + ".tmp." + std::to_string(::getpid());
    Put(dir + "/outside/victim", "keep me");
    fs::create_symlink(dir + "/outside/victim", self);
    Fifo(path + ".tmp.999999999");  // no such process
    fs::create_directory(path + ".tmp.1");

    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(path), 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(self)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp.999999999")));
    EXPECT_TRUE(fs::is_directory(path + ".tmp.1"));
    EXPECT_EQ(Text(dir + "/outside/victim"), "keep me");
}

TEST_F(DataFolderTest, AppendsRefuseLinksAndFifosAndKeepWholeLines) {
    const std::string log = dir + "/analytics.jsonl";
    Fifo(dir + "/fifo.jsonl");
    Put(dir + "/outside/victim", "keep me");
    fs::create_symlink(dir + "/outside/victim", dir + "/link.jsonl");

    EXPECT_FALSE(platform::AppendTextFile(dir + "/fifo.jsonl", "{}\n"));
    EXPECT_FALSE(platform::AppendTextFile(dir + "/link.jsonl", "{}\n"));
    EXPECT_EQ(Text(dir + "/outside/victim"), "keep me");

    ASSERT_TRUE(platform::AppendTextFile(log, "{\"a\":1}\n"));
    platform::InjectWriteFault(platform::WriteStep::Write, ENOSPC);  // half the line reaches the disk
    EXPECT_FALSE(platform::AppendTextFile(log, "{\"b\":2}\n"));
    ASSERT_TRUE(platform::AppendTextFile(log, "{\"c\":3}\n"));
    EXPECT_EQ(Text(log), "{\"a\":1}\n{\"c\":3}\n");
}

TEST_F(DataFolderTest, AnOutputThatIsNotAFileIsWrittenInPlaceOrRefusedNeverReplaced) {
    // A link to a file (as /dev/stdout is a link) is written through and stays a link.
    const std::string target = dir + "/outside/run.txt";
    Put(target, "old run, longer than the new one");
    fs::create_symlink(target, dir + "/out-link");
    std::string why;
    ASSERT_TRUE(platform::WriteOutputFile(dir + "/out-link", "new", 3, &why)) << why;
    EXPECT_TRUE(fs::is_symlink(dir + "/out-link"));
    EXPECT_EQ(Text(target), "new");

    // A pipe nobody reads is refused at once, and stays a pipe.
    Fifo(dir + "/out-fifo");
    EXPECT_FALSE(platform::WriteOutputFile(dir + "/out-fifo", "x", 1, &why));
    EXPECT_NE(why.find("cannot be opened"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_fifo(dir + "/out-fifo"));

    // A plain path is the atomic write as before.
    ASSERT_TRUE(platform::WriteOutputFile(dir + "/plain.wav", "RIFF", 4));
    EXPECT_EQ(Text(dir + "/plain.wav"), "RIFF");
}

TEST_F(DataFolderTest, AStreamedOutputReplacesAFileOnlyWhenCommittedAndWritesALinkInPlace) {
    const std::string path = dir + "/run.wav";
    Put(path, "old");
    {
        platform::OutputStream out;
        ASSERT_TRUE(out.Open(path));
        EXPECT_TRUE(out.seekable());
        out.Write("abcdef", 6);
        EXPECT_EQ(Text(path), "old");
    }  // dropped without Commit: the old file stays, no temporary is left
    EXPECT_EQ(Text(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // run.wav, outside/

    platform::OutputStream out;
    ASSERT_TRUE(out.Open(path));
    out.Write("abcdef", 6);
    ASSERT_TRUE(out.WriteAt(0, "X", 1));
    std::string why;
    ASSERT_TRUE(out.Commit(&why)) << why;
    EXPECT_EQ(Text(path), "Xbcdef");

    Put(dir + "/outside/target", "a much longer old text");
    fs::create_symlink(dir + "/outside/target", dir + "/link.wav");
    platform::OutputStream linked;
    ASSERT_TRUE(linked.Open(dir + "/link.wav"));
    linked.Write("new", 3);
    ASSERT_TRUE(linked.Commit());
    EXPECT_TRUE(fs::is_symlink(dir + "/link.wav"));
    EXPECT_EQ(Text(dir + "/outside/target"), "new");

    Fifo(dir + "/fifo.wav");
    platform::OutputStream unread;
    EXPECT_FALSE(unread.Open(dir + "/fifo.wav", &why));  // nobody reads it: refused, not waited on
}

TEST_F(DataFolderTest, OutputsAreCheckedBeforeARun) {
    fs::create_directory(dir + "/folder");
    Put(dir + "/existing.txt", "x");
    Fifo(dir + "/fifo");
    const struct {
        std::string path;
        bool writable;
        const char* why;
    } cases[] = {
        {dir + "/new.txt", true, ""},
        {dir + "/existing.txt", true, ""},
        {dir + "/fifo", true, ""},
        {dir + "/missing/run.txt", false, "does not exist"},
        {dir + "/folder", false, "is a folder"},
        {dir + "/folder/", false, "not a file path"},
        {"", false, "not a file path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_EQ(platform::OutputPathWritable(c.path, &why), c.writable);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace
