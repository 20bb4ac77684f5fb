// Runs the programs the way tools outside the project do, for the tests that check what
// they print and how they exit.
#pragma once

#include <string>

namespace testing_support {

struct CommandResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;  // standard output
    std::string LastLine() const;
};

// A shell command; its exit status and standard output.
CommandResult RunCommand(const std::string& command);

struct SimResult {
    int status = -1;       // the exit status; -1 when it did not exit normally
    std::string lastLine;  // the last line of standard output (the closing JSON)
};

// prismrun-sim with these arguments; standard error is dropped.
SimResult RunSim(const std::string& args);

// A closing line but for the data folder's name and the memory the process happened to
// take (the allocator's own business): what a replay must give again.
std::string WithoutRunSpecifics(std::string closingLine);

}  // namespace testing_support
