// Runs the headless program the way tools outside the project do, for the tests that
// check what it prints and how it exits.
#pragma once

#include <string>

namespace testing_support {

struct SimResult {
    int status = -1;       // the exit status; -1 when it did not exit normally
    std::string lastLine;  // the last line of standard output (the closing JSON)
};

// prismrun-sim with these arguments; standard error is dropped.
SimResult RunSim(const std::string& args);

}  // namespace testing_support
