#include "sim_runner.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace testing_support {

SimResult RunSim(const std::string& args) {
    SimResult r;
    const std::string command = std::string(PRISM_SIM_PATH) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    std::string out;
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const auto cut = out.rfind('\n');
    r.lastLine = cut == std::string::npos ? out : out.substr(cut + 1);
    return r;
}

}  // namespace testing_support
