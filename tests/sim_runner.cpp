/*
 * Runs a shell command through popen, gathers its standard output and turns the wait status into
 * an exit code. The simulator runs and the clean-up of their closing JSON line, which lets two
 * runs be compared, build on that.
 */
#include "sim_runner.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace testing_support {

CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.out += buffer.data();
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string CommandResult::LastLine() const {
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const auto cut = s.rfind('\n');
    return cut == std::string::npos ? s : s.substr(cut + 1);
}

SimResult RunSim(const std::string& args) {
    const CommandResult r = RunCommand(std::string(PRISM_SIM_PATH) + " " + args + " 2>/dev/null");
    return SimResult{r.status, r.LastLine()};
}

std::string WithoutRunSpecifics(std::string s) {
    for (const char* key : {"\"saveFilePath\"", "\"peakRssKiB\""}) {
        const auto at = s.find(key);
        if (at == std::string::npos) continue;
        const auto end = s.find_first_of(",}", at);
        // The comma or brace that ends the value stays: "peakRssKiB":512} becomes }, and so does
        // the same field with another figure.
        s.erase(at, end - at);
    }
    return s;
}

}  // namespace testing_support
