// Platform identity, data folders, files and the local clock. POSIX calls throughout so
// that the same code runs natively and in the browser build's virtual file system.
#include "engine/platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef PRISM_VERSION
// These three defaults apply only when the build does not define the macros itself.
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

// Only a browser build sets the platform and isMobile here; elsewhere the defaults of AppInfo
// stand. Both the first use of App() and ResetApp() start from this value.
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

// stat follows links, so a link to a folder counts as a folder and a link to nothing fails.
// PathExists() differs on purpose in using lstat.
bool StatPath(const std::string& path, struct stat& st) { return !path.empty() && ::stat(path.c_str(), &st) == 0; }

// write may take fewer bytes than it was given: if 4 of 10 are accepted, p moves on by 4 and the
// loop goes round with 6 left. A call interrupted by a signal is repeated, not treated as an
// error.
bool WriteAll(int fd, const unsigned char* p, std::size_t size) {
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

// "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives ".", so the result can always
// be opened as a folder name.
std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself durable; some file systems refuse fsync on a folder, which is fine.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY);
    // Failure is ignored here, since by this point the rename has already taken place.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// The browser is grouped with the phones, in line with isMobile being set for it in StartupApp().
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

// Compares against PlatformName(), so the spellings are kept in one place; a new platform must
// also join this list to be parsed. "unknown" is a valid name and returns true, while any
// unmatched text returns false and leaves out untouched.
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

// Built on first use and handed out as a mutable reference, so a change to a field is seen by
// every later caller; the record files take their folder from here.
AppInfo& App() {
    static AppInfo app = StartupApp();
    return app;
}

// Assigns into the existing object, so references obtained from App() earlier stay valid.
void ResetApp() { App() = StartupApp(); }

// The first usable choice wins: XDG_DATA_HOME, then HOME, then a folder under the working
// directory. A HOME of "/home/u" gives "/home/u/.local/share/prismrun".
std::string DefaultDataDir() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and would depend on the working folder.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return JoinPath({xdg, "prismrun"});
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return JoinPath({home, ".local", "share", "prismrun"});
    return "./prismrun-data";
}

char DirectorySeparator() { return '/'; }

// Empty parts are skipped, and a later part that starts with a separator does not restart the
// path: {"a", "b"}, {"a/", "/b"} and {"a", "/b"} all give "a/b".
std::string JoinPath(std::initializer_list<std::string_view> parts) {
    const char sep = DirectorySeparator();
    std::string out;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        // The first non-empty part is taken as it stands, which keeps the leading '/' of an
        // absolute path.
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

// lstat looks at the link itself, so a link whose target is gone still exists here. MoveAside()
// depends on this, because renaming onto such a name would replace the link.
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

bool CreateDirectory(const std::string& path) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    // mkdir also fails when the folder is already there, perhaps made a moment ago by another
    // process; that counts as success, but a plain file of that name does not.
    return DirectoryExists(path);
}

bool CreateDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    // Each prefix ending before a separator, then the whole path.
    for (std::size_t i = 1; i < path.size(); ++i) {
        // Starting at 1 passes over a leading '/', and the second test skips doubled separators:
        // "/a//b" creates "/a" and then the whole path.
        if (path[i] == '/' && path[i - 1] != '/') {
            const std::string prefix = path.substr(0, i);
            if (!CreateDirectory(prefix)) return false;
        }
    }
    return CreateDirectory(path);
}

// Reads until end of file instead of relying on a size asked for beforehand. On failure out is
// empty, so a caller never gets the first part of a file.
bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    out.clear();
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    unsigned char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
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

// The data goes to a temporary file in the same folder, is synced, and is then renamed over the
// target, so a reader finds either the old contents or the new. Syncing before the rename matters:
// otherwise a power cut could leave the new name on a file whose data never reached the disk.
bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size) {
    if (path.empty() || path.back() == '/' || DirectoryExists(path)) return false;
    // The process id keeps two running copies of the game from sharing one temporary file.
    const std::string temp = path + ".tmp." + std::to_string(static_cast<long>(::getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size);
    ok = ok && ::fsync(fd) == 0;
    // close stands on the left of && so that the descriptor is released even after a failed write
    // or sync. Its own failure counts too, since it can report a late write error.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncDirectory(ParentOf(path));
    return true;
}

// Adds to the file directly, without a temporary copy or a sync, so a crash can leave part of the
// text behind. O_APPEND places each write at the current end of the file.
bool AppendTextFile(const std::string& path, std::string_view text) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return (::close(fd) == 0) && ok;
}

// An existing file at the destination is replaced without notice; callers that must keep it have
// to check first, as MoveAside() does.
bool RenameFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

namespace {
// While the flag is set, UnixTimeNow() returns the fixed value, which does not advance by itself.
// Now() and the notification status follow it because they read the time through that function.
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
    // tm counts years from 1900 and months from 0, so March 2024 is held as 124 and 2. The text
    // carries no zone offset.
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

// Tries "x.bad", then "x.bad.1" up to "x.bad.9999", so files set aside earlier are not
// overwritten. An empty result means that no name was free or the rename failed, and the file is
// then still in its place.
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

// Exactly 32 characters from A-Z and 0-9. Plain range comparisons keep the answer independent of
// the locale, and lower case is refused.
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
