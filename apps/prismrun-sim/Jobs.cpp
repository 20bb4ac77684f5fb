#include "Jobs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/platform/platform.h"

extern char** environ;
#endif

namespace sim {

#ifdef __EMSCRIPTEN__

bool PlayInJobs(int, char**, const host::ProgramOptions&, int&) { return false; }

#else

namespace {

namespace fs = std::filesystem;

struct Job {
    int first = 0, last = 0;
    std::string dataDir;
    bool ownDataDir = false;  // a copy made for this job, removed afterwards
    pid_t pid = -1;
    int fd = -1;
    std::string out;
    int status = 0;
};

// The options that take no value; every other one takes the next argument, as the parser reads them.
bool IsFlag(std::string_view a) {
    for (std::string_view f : {"--help", "-h", "--press-start", "--notifications", "--editor", "--bot", "--dump-level"}) {
        if (a == f) return true;
    }
    return false;
}

// This run's arguments for one job: its stretch of levels, one process, its data folder.
std::vector<std::string> JobArgs(int argc, char** argv, const Job& job) {
    std::vector<std::string> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool replaced = a == "--levels" || a == "--jobs" || a == "--data-dir";
        if (!replaced) args.emplace_back(a);
        if (!IsFlag(a) && i + 1 < argc) {
            ++i;
            if (!replaced) args.emplace_back(argv[i]);
        }
    }
    args.insert(args.end(), {"--levels", std::to_string(job.first) + "-" + std::to_string(job.last), "--data-dir", job.dataDir});
    return args;
}

// A private copy of the data folder, so that every job boots from the same save the
// whole range would have started from and none writes over another's. Links are not
// followed out of it.
bool CopyDataDir(const std::string& from, std::string& to, std::string& error) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "prismrun-job-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
        error = "cannot make a data folder for a job";
        return false;
    }
    to = pattern;
    if (fs::is_directory(from, ec)) {
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
        if (ec) {
            error = "cannot copy the data folder " + from + " for a job: " + ec.message();
            return false;
        }
    }
    return true;
}

bool Start(int argc, char** argv, Job& job, std::string& error) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        error = "cannot make a pipe for a job";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<std::string> args = JobArgs(argc, argv, job);
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    // This very program, wherever it was started from.
    const int rc = posix_spawn(&job.pid, "/proc/self/exe", &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        error = "cannot start a job: " + std::string(std::strerror(rc));
        return false;
    }
    job.fd = pipeFds[0];
    return true;
}

// Reads every job's output as it comes, so no job waits on a full pipe.
void Collect(std::vector<Job>& jobs) {
    std::vector<pollfd> fds;
    char buffer[65536];
    for (;;) {
        fds.clear();
        for (const Job& j : jobs) {
            if (j.fd >= 0) fds.push_back({j.fd, POLLIN, 0});
        }
        if (fds.empty()) return;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (Job& j : jobs) {
            if (j.fd < 0) continue;
            for (const pollfd& p : fds) {
                if (p.fd != j.fd || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = read(j.fd, buffer, sizeof buffer);
                if (n > 0) {
                    j.out.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(j.fd);
                    j.fd = -1;
                }
            }
        }
    }
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

long long FramesOf(std::string_view closing) {
    const auto at = closing.find("\"frames\":");
    return at == std::string_view::npos ? 0 : std::atoll(std::string(closing.substr(at + 9, 20)).c_str());
}

}  // namespace

bool PlayInJobs(int argc, char** argv, const host::ProgramOptions& options, int& exitCode) {
    const int levels = options.lastLevel - options.firstLevel + 1;
    const int count = std::min(options.jobs, levels);
    const std::string dataDir = options.dataDir.empty() ? engine::platform::DefaultDataDir() : options.dataDir;
    std::vector<Job> jobs(static_cast<std::size_t>(count));
    const auto runStart = std::chrono::steady_clock::now();
    std::string error;
    bool ok = true;
    int next = options.firstLevel;
    for (int k = 0; k < count; ++k) {
        Job& j = jobs[static_cast<std::size_t>(k)];
        j.first = next;
        j.last = next + levels / count - 1 + (k < levels % count ? 1 : 0);
        next = j.last + 1;
        // The last stretch plays in the real folder, which it leaves as the whole range would.
        if (k + 1 == count) {
            j.dataDir = dataDir;
        } else if (CopyDataDir(dataDir, j.dataDir, error)) {
            j.ownDataDir = true;
        } else {
            ok = false;
        }
    }
    for (Job& j : jobs) {
        if (ok && !Start(argc, argv, j, error)) ok = false;
    }
    Collect(jobs);
    exitCode = 0;
    long long frames = 0;
    for (Job& j : jobs) {
        if (j.pid > 0) {
            int raw = 0;
            while (waitpid(j.pid, &raw, 0) < 0 && errno == EINTR) {
            }
            j.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1;
        }
        if (j.status != 0 && exitCode == 0) exitCode = j.status;
        std::error_code ec;
        if (j.ownDataDir) fs::remove_all(j.dataDir, ec);
    }
    if (!ok) {
        std::fprintf(stderr, "prismrun-sim: %s\n", error.c_str());
        exitCode = 1;
        return true;
    }
    // Each job's rows, in level order; the closing line is the last job's, which ends
    // where the whole range would, with every job's frames added up.
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        std::vector<std::string_view> lines = Lines(jobs[k].out);
        if (lines.empty()) continue;
        const std::string_view closing = lines.back();
        frames += FramesOf(closing);
        lines.pop_back();
        for (std::string_view line : lines) std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        if (k + 1 == jobs.size() && !closing.empty() && closing.back() == '}') {
            std::printf("%.*s,\"jobs\":{\"count\":%d,\"frames\":%lld}}\n", static_cast<int>(closing.size() - 1), closing.data(), count, frames);
        }
    }
    std::fflush(stdout);
    // Each job prints its own stretch's throughput; this is the whole range's, the figure a
    // range on N cores is run for.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    std::fprintf(stderr, "prismrun-sim: %lld frames in %.3f s on %d jobs: %.0f simulated frames per second\n", frames, wall, count,
                 wall > 0.0 ? static_cast<double>(frames) / wall : 0.0);
    return true;
}

#endif

}  // namespace sim
