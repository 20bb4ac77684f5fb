// The engine log's in-memory sink stays bounded however much is logged.
#include <gtest/gtest.h>

#include <string>

#include "engine/log/log.h"

namespace elog = engine::log;

namespace {

// Exercises the log through its public calls: what it keeps once its limit is passed, how control
// characters are echoed to stderr, and how long text is cut. The log is shared by the whole
// process, so the fixture turns echo off and empties it before each test, then restores the
// default limit and empties it again afterwards.
class LogTest : public ::testing::Test {
protected:
    LogTest() {
        elog::SetEcho(false);
        elog::Clear();
    }
    ~LogTest() override {
        elog::SetMemoryLimit(elog::kDefaultMemoryLimit);
        elog::Clear();
    }
};

TEST_F(LogTest, KeepsTheMostRecentEntriesOnly) {
    const std::size_t n = elog::kDefaultMemoryLimit + 5;
    for (std::size_t i = 0; i < n; ++i) elog::Info(std::to_string(i));
    ASSERT_EQ(elog::Entries().size(), elog::kDefaultMemoryLimit);
    // Entries 0 to 4 are the five pushed out, so the oldest one left is 5.
    EXPECT_EQ(elog::Entries().front().text, "5");
    EXPECT_EQ(elog::Entries().back().text, std::to_string(n - 1));

    elog::SetMemoryLimit(3);  // a smaller ring drops the oldest at once
    ASSERT_EQ(elog::Entries().size(), 3u);
    EXPECT_EQ(elog::Entries().front().text, std::to_string(n - 3));
}

TEST_F(LogTest, ControlCharactersReachTheTerminalEscapedAndTheEntryAsItWas) {
    elog::SetEcho(true);
    ::testing::internal::CaptureStderr();
    elog::Warning("bad \x1b[31mred\x07 line\r");
    const std::string echoed = ::testing::internal::GetCapturedStderr();
    elog::SetEcho(false);
    EXPECT_EQ(echoed, "[warning] bad \\x1b[31mred\\x07 line\\x0d\n");
    EXPECT_EQ(elog::Entries().back().text, "bad \x1b[31mred\x07 line\r");
}

TEST_F(LogTest, CutsHugeLinesAndExcerpts) {
    elog::Error(std::string(10u << 20, 'x'));
    ASSERT_EQ(elog::Entries().size(), 1u);
    EXPECT_EQ(elog::Entries()[0].text.size(), elog::kMaxLineBytes);
    // The dots count towards kMaxLineBytes and are not added after it.
    EXPECT_EQ(elog::Entries()[0].text.substr(elog::kMaxLineBytes - 3), "...");

    EXPECT_EQ(elog::Excerpt("short"), "short");
    EXPECT_EQ(elog::Excerpt(std::string(80, 'a')), std::string(80, 'a'));
    EXPECT_EQ(elog::Excerpt(std::string(81, 'a')), std::string(77, 'a') + "...");
    // A limit too small for the dots still yields all three.
    EXPECT_EQ(elog::Excerpt("abcdef", 2), "...");
}

}  // namespace
