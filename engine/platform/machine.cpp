// Platform identity, data folders, files and the local clock. POSIX calls throughout so
// that the same code runs natively and in the browser build's virtual file system.
#include "engine/platform/machine.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef PRISM_VERSION
#define PRISM_VERSION "0.0.0"
#endif
#ifndef PRISM_PRODUCT_NAME
#define PRISM_PRODUCT_NAME "Prism Run"
#endif
#ifndef PRISM_ATTRIBUTION_KEY
#define PRISM_ATTRIBUTION_KEY ""
#endif

namespace engine::platform {
namespace {

AppInfo StartupApp() {
    AppInfo app;
#ifdef __EMSCRIPTEN__
    app.platform = Platform::Browser;
    app.isMobile = true;
#endif
    app.productName = PRISM_PRODUCT_NAME;
    app.version = PRISM_VERSION;
    return app;
}

bool StatPath(const std::string& path, struct stat& st) { return !path.empty() && ::stat(path.c_str(), &st) == 0; }

// The armed faults of the test seam, by step: how many more times, and with which error.
struct Fault {
    int remaining = 0;
    int error = 0;
};
std::array<Fault, 5>& Faults() {
    static std::array<Fault, 5> faults{};
    return faults;
}
Fault& ReadFault() {
    static Fault fault;
    return fault;
}

// True (with errno set) when the test seam makes this step fail now.
bool FaultAt(WriteStep step) {
    Fault& f = Faults()[static_cast<std::size_t>(step)];
    if (f.remaining <= 0) return false;
    --f.remaining;
    errno = f.error;
    return true;
}

// errno as the reason a caller shows: "no space left on device".
std::string Reason(const char* what, int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return std::string(what) + ": " + text;
}

bool WriteAll(int fd, const unsigned char* p, std::size_t size) {
    if (Faults()[static_cast<std::size_t>(WriteStep::Write)].remaining > 0) {
        const std::size_t half = size / 2;
        while (half > 0 && ::write(fd, p, half) < 0 && errno == EINTR) {
        }
        return !FaultAt(WriteStep::Write);
    }
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself durable. Some file systems do not sync folders at all (EINVAL,
// ENOTSUP), which is fine; an I/O error is not.
bool SyncDirectory(const std::string& dir) {
    if (FaultAt(WriteStep::SyncFolder)) return false;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return true;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

std::string TemporaryPrefix(const std::string& path) { return path + ".tmp."; }

// A new file only (O_EXCL, which follows no link): whatever already sits at the temporary
// name (a link planted there, a FIFO, a file of a process that died with this id) is removed
// first, never written through. A folder there is left alone and the create fails.
int CreateTemporary(const std::string& temp) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temp.c_str(), kFlags, 0644);
    struct stat st;
    if (fd < 0 && errno == EEXIST && ::lstat(temp.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(temp.c_str()) == 0) {
        fd = ::open(temp.c_str(), kFlags, 0644);
    }
    return fd;
}

}  // namespace

PlatformGroup GroupOf(Platform p) {
    switch (p) {
        case Platform::DesktopEditor:
        case Platform::DesktopPlayer: return PlatformGroup::Desktop;
        case Platform::Browser:
        case Platform::Android:
        case Platform::IPhone: return PlatformGroup::Phone;
        case Platform::Unknown: break;
    }
    return PlatformGroup::None;
}

const char* PlatformName(Platform p) {
    switch (p) {
        case Platform::DesktopEditor: return "desktop-editor";
        case Platform::DesktopPlayer: return "desktop";
        case Platform::Browser: return "browser";
        case Platform::Android: return "android";
        case Platform::IPhone: return "ios";
        case Platform::Unknown: break;
    }
    return "unknown";
}

bool ParsePlatform(std::string_view text, Platform& out) {
    for (Platform p : {Platform::DesktopEditor, Platform::DesktopPlayer, Platform::Browser, Platform::Android,
                       Platform::IPhone, Platform::Unknown}) {
        if (text == PlatformName(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

AppInfo& App() {
    static AppInfo app = StartupApp();
    return app;
}

void ResetApp() { App() = StartupApp(); }

std::string DefaultDataDir() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and would depend on the working folder.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return JoinPath({xdg, "prismrun"});
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return JoinPath({home, ".local", "share", "prismrun"});
    return "./prismrun-data";
}

char DirectorySeparator() { return '/'; }

std::string JoinPath(std::initializer_list<std::string_view> parts) {
    const char sep = DirectorySeparator();
    std::string out;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) {
            const bool endsWithSep = out.back() == sep;
            if (!endsWithSep && part.front() != sep) out += sep;
            if (endsWithSep) {
                while (!part.empty() && part.front() == sep) part.remove_prefix(1);
            }
        }
        out.append(part.data(), part.size());
    }
    return out;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool ResolvesInside(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    char resolvedPath[PATH_MAX];
    char resolvedFolder[PATH_MAX];
    if (::realpath(path.c_str(), resolvedPath) == nullptr || ::realpath(folder.c_str(), resolvedFolder) == nullptr) return false;
    const std::string p = resolvedPath;
    const std::string f = resolvedFolder;
    if (p.size() <= f.size() || p.compare(0, f.size(), f) != 0) return false;
    return f.back() == '/' || p[f.size()] == '/';
}

namespace {
uint64_t fileChanges = 0;
}  // namespace

uint64_t FileChanges() { return fileChanges; }

bool CreateDirectory(const std::string& path) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0755) == 0) {
        ++fileChanges;
        return true;
    }
    return DirectoryExists(path);
}

bool CreateDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    // Each prefix ending before a separator, then the whole path.
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/' && path[i - 1] != '/') {
            const std::string prefix = path.substr(0, i);
            if (!CreateDirectory(prefix)) return false;
        }
    }
    return CreateDirectory(path);
}

namespace {

// Opens a file to read without ever waiting: O_NONBLOCK keeps a FIFO from hanging the open,
// and only a regular file is read (a device could be endless). With Links::Refuse a link is
// not followed either. -1 with errno set otherwise.
int OpenRegularForReading(const std::string& path, Links links) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;  // what the caller reports as "not a regular file"
        return -1;
    }
    return fd;
}

// Reads at most `limit` + 1 bytes; false only on an open or read error (errno says which).
bool ReadUpTo(const std::string& path, std::size_t limit, std::vector<unsigned char>& out, Links links) {
    out.clear();
    const int fd = OpenRegularForReading(path, links);
    if (fd < 0) return false;
    unsigned char buffer[4096];
    while (out.size() <= limit) {
        const std::size_t want = limit - out.size() + 1 < sizeof buffer ? limit - out.size() + 1 : sizeof buffer;
        Fault& fault = ReadFault();
        if (fault.remaining > 0) {
            --fault.remaining;
            ::close(fd);
            out.clear();
            errno = fault.error;
            return false;
        }
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            out.clear();
            errno = error;
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
}

}  // namespace

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    return ReadUpTo(path, static_cast<std::size_t>(-1) - 1, out, Links::Follow);
}

bool ReadTextFile(const std::string& path, std::string& out) {
    std::vector<unsigned char> bytes;
    if (!ReadFile(path, bytes)) {
        out.clear();
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

ReadStatus ReadFileAtMost(const std::string& path, std::size_t limit, std::vector<unsigned char>& out, Links links) {
    // The declared size answers at once for a regular file; the bounded read covers the rest.
    struct stat st;
    const bool known = links == Links::Refuse ? (!path.empty() && ::lstat(path.c_str(), &st) == 0) : StatPath(path, st);
    if (known && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limit) {
        out.clear();
        return ReadStatus::TooLarge;
    }
    if (!ReadUpTo(path, limit, out, links)) return ReadStatus::Failed;
    if (out.size() > limit) {
        out.clear();
        return ReadStatus::TooLarge;
    }
    return ReadStatus::Ok;
}

ReadStatus ReadTextFileAtMost(const std::string& path, std::size_t limit, std::string& out, Links links) {
    std::vector<unsigned char> bytes;
    const ReadStatus status = ReadFileAtMost(path, limit, bytes, links);
    out.assign(bytes.begin(), bytes.end());
    return status;
}

bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, std::string* whyNot) {
    const bool hadOld = FileExists(path);
    auto fail = [&](const char* what, int error) {
        if (whyNot) *whyNot = Reason(what, error) + (hadOld ? "; the old file is kept as it was" : "");
        return false;
    };
    if (path.empty() || path.back() == '/' || DirectoryExists(path)) return fail("not a file path", EINVAL);
    // The process id keeps two running copies of the game from sharing one temporary file.
    const std::string temp = TemporaryPrefix(path) + std::to_string(static_cast<long>(::getpid()));
    const int fd = FaultAt(WriteStep::CreateTemporary) ? -1 : CreateTemporary(temp);
    if (fd < 0) return fail("the temporary file cannot be created", errno);
    const char* failed = nullptr;
    int error = 0;
    if (!WriteAll(fd, static_cast<const unsigned char*>(data), size)) {
        failed = "the data cannot be written";
    } else if (FaultAt(WriteStep::Flush) || ::fsync(fd) != 0) {
        failed = "the data cannot be flushed to the device";
    }
    if (failed) error = errno;
    if (::close(fd) != 0 && !failed) {
        failed = "the data cannot be written";
        error = errno;
    }
    if (!failed && (FaultAt(WriteStep::Rename) || ::rename(temp.c_str(), path.c_str()) != 0)) {
        failed = "the temporary file cannot replace the old one";
        error = errno;
    }
    if (failed) {
        ::unlink(temp.c_str());
        return fail(failed, error);
    }
    ++fileChanges;  // the new file is in place, whatever the folder's sync says
    if (!SyncDirectory(ParentOf(path))) {
        if (whyNot) *whyNot = Reason("the folder cannot be synced", errno) + "; the new file is in place but may not survive a power cut";
        return false;
    }
    return true;
}

int RemoveStaleTemporaryFiles(const std::string& path) {
    const std::string dir = ParentOf(path);
    const std::string prefix = TemporaryPrefix(path);
    const std::string namePrefix = prefix.substr(prefix.find_last_of('/') + 1);  // npos + 1 is 0
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return 0;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= namePrefix.size() || name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
        const std::string digits = name.substr(namePrefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        // A live process other than this one may be in the middle of its own save.
        const bool gone = pid == static_cast<long>(::getpid()) || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (gone) stale.push_back(JoinPath({dir, name}));
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& file : stale) {
        struct stat st;
        // A link or FIFO left there goes too (unlinking it touches nothing it points at); a folder stays.
        if (::lstat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(file.c_str()) == 0) ++removed;
    }
    fileChanges += static_cast<uint64_t>(removed);
    return removed;
}

void InjectWriteFault(WriteStep step, int error, int count) {
    Faults()[static_cast<std::size_t>(step)] = Fault{count, error};
}

void ClearWriteFaults() {
    Faults() = {};
    ReadFault() = {};
}

void InjectReadFault(int error, int count) { ReadFault() = Fault{count, error}; }

bool AppendTextFile(const std::string& path, std::string_view text) {
    if (path.empty()) return false;
    // The data folder's own file: no link is followed out of it and a FIFO does not hang the open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const bool ok = WriteAll(fd, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // Whole lines or none: a short write (a full disk) is cut back off, so the file stays a
    // list of complete lines.
    if (!ok) {
        const int error = errno;
        const int cut = ::ftruncate(fd, st.st_size);
        (void)cut;  // nothing more can be done on a failing disk
        errno = error;
    }
    const bool closed = ::close(fd) == 0;
    ++fileChanges;  // even a failed append may have changed the file
    return closed && ok;
}

bool WriteOutputFile(const std::string& path, const void* data, std::size_t size, std::string* whyNot) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return WriteFileAtomic(path, data, size, whyNot);
    // Something that is not a plain file (a device, a FIFO, a link such as /dev/stdout) is
    // written in place: renaming over it would replace it with a regular file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A FIFO with nobody reading it (ENXIO) is refused rather than waited on.
        if (whyNot) *whyNot = Reason("it cannot be opened for writing", errno);
        return false;
    }
    struct stat target;
    const bool fine = ::fstat(fd, &target) == 0 && (S_ISREG(target.st_mode) || S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode));
    if (!fine) {
        ::close(fd);
        if (whyNot) *whyNot = "it is neither a file, a device nor a pipe";
        return false;
    }
    // A pipe with a reader may be slow to drain: from here on the writes wait for it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (S_ISREG(target.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        if (whyNot) *whyNot = Reason("it cannot be emptied", error);
        return false;
    }
    const bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size);
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        if (whyNot) *whyNot = Reason("the data cannot be written", ok ? errno : error);
        return false;
    }
    ++fileChanges;
    return true;
}

bool OutputStream::Open(const std::string& path, std::string* whyNot) {
    Abandon();
    failed_ = false;
    error_ = 0;
    path_ = path;
    struct stat st;
    const bool inPlace = !path.empty() && ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (inPlace) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat target;
        if (fd_ >= 0 && (::fstat(fd_, &target) != 0 || !(S_ISREG(target.st_mode) || S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)))) {
            ::close(fd_);
            fd_ = -1;
            errno = EINVAL;
        }
        if (fd_ < 0) {
            if (whyNot) *whyNot = Reason("it cannot be opened for writing", errno);
            return false;
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        seekable_ = S_ISREG(target.st_mode);
        if (seekable_ && ::ftruncate(fd_, 0) != 0) {
            if (whyNot) *whyNot = Reason("it cannot be emptied", errno);
            Abandon();
            return false;
        }
        return true;
    }
    if (path.empty() || path.back() == '/' || DirectoryExists(path)) {
        if (whyNot) *whyNot = "not a file path";
        return false;
    }
    temp_ = TemporaryPrefix(path) + std::to_string(static_cast<long>(::getpid()));
    fd_ = CreateTemporary(temp_);
    if (fd_ < 0) {
        if (whyNot) *whyNot = Reason("the temporary file cannot be created", errno);
        temp_.clear();
        return false;
    }
    seekable_ = true;
    return true;
}

bool OutputStream::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    if (!WriteAll(fd_, static_cast<const unsigned char*>(data), size)) {
        failed_ = true;
        error_ = errno;
    }
    return !failed_;
}

bool OutputStream::WriteAt(uint64_t offset, const void* data, std::size_t size) {
    if (fd_ < 0 || failed_ || !seekable_) return false;
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    const bool ok = end >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0 &&
                    WriteAll(fd_, static_cast<const unsigned char*>(data), size) && ::lseek(fd_, end, SEEK_SET) >= 0;
    if (!ok) {
        failed_ = true;
        error_ = errno;
    }
    return ok;
}

bool OutputStream::Commit(std::string* whyNot) {
    if (fd_ < 0) {
        if (whyNot) *whyNot = "nothing is open";
        return false;
    }
    const char* failed = failed_ ? "the data cannot be written" : nullptr;
    int error = error_;
    if (!failed && !temp_.empty() && (FaultAt(WriteStep::Flush) || ::fsync(fd_) != 0)) {
        failed = "the data cannot be flushed to the device";
        error = errno;
    }
    if (::close(fd_) != 0 && !failed) {
        failed = "the data cannot be written";
        error = errno;
    }
    fd_ = -1;
    if (!failed && !temp_.empty() && (FaultAt(WriteStep::Rename) || ::rename(temp_.c_str(), path_.c_str()) != 0)) {
        failed = "the temporary file cannot replace the old one";
        error = errno;
    }
    if (failed) {
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        if (whyNot) *whyNot = Reason(failed, error);
        return false;
    }
    ++fileChanges;
    if (!temp_.empty()) SyncDirectory(ParentOf(path_));
    temp_.clear();
    return true;
}

void OutputStream::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool OutputPathWritable(const std::string& path, std::string* whyNot) {
    auto no = [&](std::string why) {
        if (whyNot) *whyNot = std::move(why);
        return false;
    };
    if (path.empty() || path.back() == '/') return no("not a file path");
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return no("it is a folder");
        if (S_ISREG(st.st_mode)) return ::access(path.c_str(), W_OK) == 0 || no(Reason("it cannot be written", errno));
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return no("it is a folder");
        return true;  // a device, a pipe or a link: written in place at the end
    }
    const std::string folder = ParentOf(path);
    if (!DirectoryExists(folder)) return no("the folder " + folder + " does not exist");
    const std::string what = "the folder " + folder + " cannot be written";
    if (::access(folder.c_str(), W_OK) != 0) return no(Reason(what.c_str(), errno));
    return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    ++fileChanges;
    return true;
}

namespace {
bool clockOverridden = false;
int64_t clockOverride = 0;
}  // namespace

int64_t UnixTimeNow() { return clockOverridden ? clockOverride : static_cast<int64_t>(std::time(nullptr)); }
void SetClockOverride(int64_t unixSeconds) {
    clockOverridden = true;
    clockOverride = unixSeconds;
}
void ClearClockOverride() { clockOverridden = false; }

std::string FormatLocalTime(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (::localtime_r(&t, &tm) == nullptr) return "1970-01-01T00:00:00";
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return text;
}

bool FileSize(const std::string& path, std::size_t& out) {
    struct stat st;
    if (!StatPath(path, st) || !S_ISREG(st.st_mode)) return false;
    out = static_cast<std::size_t>(st.st_size);
    return true;
}

std::string MoveAside(const std::string& file) {
    const std::string base = file + ".bad";
    std::string target;
    if (!PathExists(base)) {
        target = base;
    } else {
        for (int i = 1; i < 10000 && target.empty(); ++i) {
            std::string candidate = base + "." + std::to_string(i);
            if (!PathExists(candidate)) target = std::move(candidate);
        }
    }
    if (target.empty() || !RenameFile(file, target)) return {};
    return target;
}

LocalDateTime Now() {
    const std::time_t t = static_cast<std::time_t>(UnixTimeNow());
    std::tm tm{};
    if (::localtime_r(&t, &tm) == nullptr) return LocalDateTime{1970, 1, 1, 0, 0, 0};
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

const char* AttributionApiKey() { return PRISM_ATTRIBUTION_KEY; }

bool IsWellFormedAttributionKey(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        if (!upper && !digit) return false;
    }
    return true;
}

}  // namespace engine::platform
