/*
 * Separates the window's own command line options from those the shared option reader handles.
 * TakeWindowOptions walks argv once, fills a WindowOptions through the two parsers and packs what
 * it does not recognise to the front of argv. It therefore has to run before the shared reader,
 * which main gives the shortened list. Unknown options are not errors here; they pass through
 * untouched.
 */
#include "WindowOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace prismrun {
namespace {

bool ParseSize(std::string_view text, int& w, int& h) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    // Copied into strings because strtol needs a terminating null, which a string_view does not
    // promise.
    const std::string a(text.substr(0, x)), b(text.substr(x + 1));
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would reject a good
    // size.
    errno = 0;
    const long lw = std::strtol(a.c_str(), &end, 10);
    // Empty text also leaves end at the terminator, hence its own test. "540x960x2" fails below,
    // where the height stops at the second x.
    if (a.empty() || *end || errno) return false;
    const long lh = std::strtol(b.c_str(), &end, 10);
    if (b.empty() || *end || errno) return false;
    if (lw < 64 || lh < 64 || lw > 16384 || lh > 16384) return false;
    w = static_cast<int>(lw);
    h = static_cast<int>(lh);
    return true;
}

bool ParseCapture(std::string_view text, Capture& out) {
    const std::size_t colon = text.find(':');
    // Only the first colon splits, so "2.5:C:/a.png" gives 2.5 and "C:/a.png".
    if (colon == std::string_view::npos || colon + 1 >= text.size()) return false;
    const std::string t(text.substr(0, colon));
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // strtod accepts "nan" and "inf" and returns infinity for "1e999"; isfinite turns them all
    // away.
    if (t.empty() || *end || !std::isfinite(v) || v < 0.0) return false;
    out.time = v;
    out.path = std::string(text.substr(colon + 1));
    return true;
}

}  // namespace

const char* WindowUsage() {
    return "usage: prismrun [options]   (the game in a window; the mouse is the finger)\n"
           "  --window WxH       window size in pixels (default 540x960)\n"
           "  --fullscreen       fill the primary monitor\n"
           "  --capture T:FILE   save a PNG of the window at game time T seconds (repeatable)\n"
           "  --summary          print the run's JSON summary as the last line at exit\n"
           "  --dt S             fixed frame time, frames as fast as they draw (scripted runs)\n"
           "  --frames N, --seconds S   quit after that much game time (default: when closed)\n"
           "Keys: R reloads the level, S saves a screenshot (with --editor), M writes a level picture's map,\n"
           "F3 shows the frame stats. With --level-file the picture reloads whenever it is saved.\n"
           "The other options are those of prismrun-sim:\n";
}

bool TakeWindowOptions(int& argc, char** argv, WindowOptions& out, std::string& error) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Advances i past the value, so the loop neither reads it as an option nor keeps it.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--window") {
            const char* v = value();
            if (!v) return false;
            if (!ParseSize(v, out.width, out.height)) {
                error = "--window expects WIDTHxHEIGHT between 64 and 16384, got '" + std::string(v) + "'";
                return false;
            }
        } else if (arg == "--fullscreen") {
            out.fullscreen = true;
        } else if (arg == "--summary") {
            out.summary = true;
        } else if (arg == "--capture") {
            const char* v = value();
            if (!v) return false;
            Capture c;
            if (!ParseCapture(v, c)) {
                error = "--capture expects SECONDS:FILE, got '" + std::string(v) + "'";
                return false;
            }
            out.captures.push_back(c);
        } else {
            // Only noted here: --dt and its number both stay in argv for the shared reader.
            if (arg == "--dt") out.fixedFrameTime = true;
            argv[kept++] = argv[i];
        }
    }
    // With "prismrun --window 800x600 --dt 0.02" argc goes from 5 to 3.
    argc = kept;
    return true;
}

}  // namespace prismrun
