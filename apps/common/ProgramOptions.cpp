/*
 * Turns the simulator's command line into a ProgramOptions. One pass over the arguments reads each
 * option and checks its value alone; the checks between options wait until the loop is done, so
 * the order on the command line does not matter. Last, the run's length gets its default and is
 * held to the longest run allowed. The first problem ends the parse with false and a message in
 * `error`, leaving `out` partly filled.
 */
#include "apps/common/ProgramOptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace host {
namespace {

constexpr double kMinFrameTime = 1e-4;
// The longest run anyone could mean: a week of game time, and as many frames as a week at 60
// frames a second. A longer one (--frames 9223372036854775807, --seconds 1e7 --dt 1e-4) would
// never end in practice.
constexpr double kMaxRunSeconds = 7.0 * 24 * 3600;
// 604800 s * 60 = 36288000 frames; the message at the end of ParseOptions spells both numbers out,
// so change them together.
constexpr double kMaxRunFrames = kMaxRunSeconds * 60;
constexpr long long kMaxJobs = 256;

// Takes the whole text or nothing: "12x" stops at the x and is refused, as is an empty string.
// Both limits are included, and `out` is left alone on failure.
bool ParseInt(const char* text, long long min, long long max, long long& out) {
    if (!text || !*text) return false;
    // strtoll reports an overflow through errno but never clears it, so an old error would make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// The lower limit is excluded and the upper one included, so a `min` of 0 means above 0.
bool ParseSeconds(const char* text, double min, double max, double& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The isfinite test is needed for "nan", which would pass both comparisons; it also stops
    // "inf" and numbers too large for a double.
    if (*end != '\0' || !std::isfinite(v) || v <= min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

// Written by hand: the 10 second default, the --dt range and the list of level modes repeat what
// ParseOptions enforces, so a change there needs one here.
const char* Usage() {
    return "usage: prismrun-sim [options]\n"
           "  --data-dir DIR     project data folder (default: $XDG_DATA_HOME/prismrun or ~/.local/share/prismrun)\n"
           "  --frames N         run N frames\n"
           "  --seconds S        run S seconds of frame time (default 10)\n"
           "  --dt S             fixed frame time in seconds (default 1/60, from 0.0001 to 1)\n"
           "  --level N          set the level number once the save file is loaded\n"
           "  --input FILE       script of pointer and key events ('<seconds> down|move|up <x> <y>', '<seconds> key R|S',\n"
           "                     '<seconds> press NAME', '<seconds> slide NAME <value>', '<seconds> type NAME <text>')\n"
           "  --press-start      start the round as soon as the start screen shows (--press ButtonStart)\n"
           "  --press NAME       press the interface element NAME once it shows; repeat for more, in order\n"
           "                     (input scripts press at a time: '<seconds> press NAME')\n"
           "  --notifications    close with the scheduled notifications as the JSON line instead\n"
           "  --editor           run as the desktop editor (developer tools on)\n"
           "  --platform NAME    desktop, desktop-editor, browser, android, ios or unknown\n"
           "  --level-mode MODE  build levels with the generator, from level images, or from placed sections\n"
           "                     (generator, image or placed)\n"
           "  --assets-dir DIR   where the level images are (default: the source tree's assets)\n"
           "  --dump-level       print the built level as JSON (the last line) and exit\n"
           "  --bot              the autopilot plays (through the pointer, as a person would)\n"
           "  --levels A-B       with --bot: play levels A to B in turn, one JSON line per level\n"
           "  --jobs N           with --levels: play the range in N processes at once, lines in level order\n"
           "  --record FILE      write the run's input (start, presses, pointer) as an input script (replay with --input)\n"
           "  --audio-out FILE   render the run's sound to FILE as a 16-bit stereo WAV\n"
           "  --level-file FILE  play the level picture FILE (a PNG, as in assets/levels) whatever the level number;\n"
           "                     the save keeps its level\n"
           "  --check-level FILE [FILE ...]\n"
           "                     check level pictures: one JSON line each (picture warnings, design warnings, the\n"
           "                     autopilot's run); exits 0 when all can be finished, 1 when one cannot, 2 when one\n"
           "                     does not decode\n"
           "  --map PATH         with --check-level: write the level's map as a PNG (PATH is a folder when several\n"
           "                     pictures are checked: one NAME.map.png each)\n"
           "  --help             this text\n"
           "At exit the last line of standard output is one JSON object describing the run.\n";
}

// Expects a fresh `out`: options not given keep the values it came with, and a length left from an
// earlier parse would count as given. A repeated option overwrites its earlier value, except
// --press and --check-level, which add to their lists.
bool ParseOptions(int argc, char** argv, ProgramOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Steps `i` past the value, so the loop does not read it as an option. The next argument
        // is taken as it stands, even with a leading dash, which is what lets --level take -3.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--press-start") {
            out.pressStart = true;
        } else if (arg == "--press") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--press needs an element name";
                return false;
            }
            // Kept in the order given, which is the order they are to be pressed in.
            out.presses.emplace_back(v);
        } else if (arg == "--notifications") {
            out.notifications = true;
        } else if (arg == "--editor") {
            out.editor = true;
        } else if (arg == "--data-dir") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--data-dir needs a folder";
                return false;
            }
            out.dataDir = v;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            // Only the sign and the format are settled here; how many frames are too many depends
            // on --dt, which may still follow, so the cap comes after the loop.
            if (!ParseInt(v, 1, LLONG_MAX, out.frames)) {
                error = "--frames expects a whole number of frames above 0, got '" + std::string(v) + "'";
                return false;
            }
        } else if (arg == "--seconds") {
            if (!value(v)) return false;
            // The limit here is wider than a week on purpose of the later check: 700000 passes and
            // is then refused with the message that names the real limit.
            if (!ParseSeconds(v, 0.0, 1e7, out.seconds)) {
                error = "--seconds expects a number of seconds above 0, got '" + std::string(v) + "'";
                return false;
            }
        } else if (arg == "--dt") {
            if (!value(v)) return false;
            // Checked as a double and narrowed afterwards, so "0.0001" equals kMinFrameTime
            // exactly and is accepted.
            double dt = 0;
            // Below the minimum a frame time rounds towards 0 (as a float, to 0 itself) and a
            // run of --seconds would never end.
            if (!ParseSeconds(v, 0.0, 1.0, dt) || dt < kMinFrameTime) {
                error = "--dt expects a frame time of at least 0.0001 and at most 1 second, got '" + std::string(v) + "'";
                return false;
            }
            out.dt = static_cast<float>(dt);
        } else if (arg == "--level") {
            if (!value(v)) return false;
            long long level = 0;
            // The int limits make the cast below lossless. Negative numbers and 0 are accepted, so
            // no value is free to mean "not given"; hasLevel says that instead.
            if (!ParseInt(v, INT_MIN, INT_MAX, level)) {
                error = "--level expects a whole number, got '" + std::string(v) + "'";
                return false;
            }
            out.hasLevel = true;
            out.level = static_cast<int>(level);
        } else if (arg == "--input") {
            if (!value(v)) return false;
            out.inputFile = v;
        } else if (arg == "--bot") {
            out.bot = true;
        } else if (arg == "--levels") {
            if (!value(v)) return false;
            const std::string range = v;
            // The search starts at the second character, so a leading minus is not taken for the
            // separator: "-3-5" splits into "-3" and "5", and the -3 is then refused as below 0.
            // "12-15" gives 12 and 15, "7-7" a single level.
            const auto dash = range.find('-', 1);
            long long a = 0, b = 0;
            // The missing dash must be tested first, since the substr calls rely on its position.
            // "5-" fails too, as its second half is empty.
            if (dash == std::string::npos || !ParseInt(range.substr(0, dash).c_str(), 0, INT_MAX, a) ||
                !ParseInt(range.substr(dash + 1).c_str(), 0, INT_MAX, b) || b < a) {
                error = "--levels expects a range A-B of level numbers with A <= B, got '" + range + "'";
                return false;
            }
            out.hasLevels = true;
            out.firstLevel = static_cast<int>(a);
            out.lastLevel = static_cast<int>(b);
        } else if (arg == "--jobs") {
            if (!value(v)) return false;
            long long jobs = 0;
            if (!ParseInt(v, 1, kMaxJobs, jobs)) {
                error = "--jobs expects a number of processes from 1 to " + std::to_string(kMaxJobs) + ", got '" + std::string(v) + "'";
                return false;
            }
            out.jobs = static_cast<int>(jobs);
        } else if (arg == "--audio-out") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--audio-out needs a file name";
                return false;
            }
            out.audioOut = v;
        } else if (arg == "--record") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--record needs a file";
                return false;
            }
            out.recordFile = v;
        } else if (arg == "--level-file") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--level-file needs a picture";
                return false;
            }
            out.levelFile = v;
        } else if (arg == "--check-level") {
            // The pictures up to the next option.
            while (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") out.checkLevels.emplace_back(argv[++i]);
            // Empty when the option came last or was directly followed by another one. In
            // "--check-level a.png b.png --map out" the list gets two pictures and --map is read
            // as usual.
            if (out.checkLevels.empty()) {
                error = "--check-level needs at least one picture";
                return false;
            }
        } else if (arg == "--map") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--map needs a file or a folder";
                return false;
            }
            out.mapOut = v;
        } else if (arg == "--dump-level") {
            out.dumpLevel = true;
        } else if (arg == "--level-mode") {
            if (!value(v)) return false;
            // Stored as text, so these three spellings are the only ones the rest of the program
            // can receive from the command line.
            if (std::string_view(v) != "generator" && std::string_view(v) != "image" && std::string_view(v) != "placed") {
                error = "--level-mode expects generator, image or placed, got '" + std::string(v) + "'";
                return false;
            }
            out.levelMode = v;
        } else if (arg == "--assets-dir") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--assets-dir needs a folder";
                return false;
            }
            out.assetsDir = v;
        } else if (arg == "--platform") {
            if (!value(v)) return false;
            out.platform = v;
        } else {
            // Loose words end up here too: only --check-level takes arguments that follow without
            // an option of their own.
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
    }
    // Zero means not given for both, as the parsers above refuse it.
    if (out.frames > 0 && out.seconds > 0.0) {
        error = "give either --frames or --seconds, not both";
        return false;
    }
    if (out.hasLevels && !out.bot) {
        error = "--levels needs --bot: someone has to play them";
        return false;
    }
    if (out.hasLevels && out.hasLevel) {
        error = "give either --level or --levels, not both";
        return false;
    }
    if (!out.mapOut.empty() && out.checkLevels.empty()) {
        error = "--map goes with --check-level (in the window, M writes the map)";
        return false;
    }
    // Also keeps a level picture from being named in two ways at once.
    if (!out.checkLevels.empty() && (!out.levelFile.empty() || out.hasLevels || out.bot || !out.inputFile.empty())) {
        error = "--check-level runs the autopilot on its own pictures: give it without --level-file, --levels, --bot or --input";
        return false;
    }
    // An empty mode was not given and is fine; "image" merely says what --level-file implies.
    if (!out.levelFile.empty() && !out.levelMode.empty() && out.levelMode != "image") {
        error = "--level-file plays a picture: --level-mode " + out.levelMode + " does not go with it";
        return false;
    }
    if (!out.levelFile.empty() && out.hasLevels) {
        error = "--level-file plays one picture: give --level or nothing, not --levels";
        return false;
    }
    // --jobs 1 is accepted without a range, since it splits nothing.
    if (out.jobs > 1 && !out.hasLevels) {
        error = "--jobs needs --levels: it shares a range of levels out";
        return false;
    }
    // One recording, one sound file and one script are one round after another.
    if (out.jobs > 1 && (!out.recordFile.empty() || !out.audioOut.empty() || !out.inputFile.empty() || out.frames > 0 || out.seconds > 0.0)) {
        error = "--jobs plays rounds side by side: it cannot take --record, --audio-out, --input, --frames or --seconds";
        return false;
    }
    // Must be noted before the default below fills in `seconds`, or every run would look as if its
    // length had been asked for.
    out.lengthGiven = out.frames > 0 || out.seconds > 0.0;
    // A range runs until its last level ends, or at the longest a run may take.
    if (!out.lengthGiven) out.seconds = out.hasLevels ? std::min(kMaxRunSeconds, kMaxRunFrames * out.dt) : 10.0;
    // Whichever length was given, the other follows from the frame time: at --dt 0.02, 600 frames
    // are 12 s and 10 s are 500 frames.
    const double runFrames = out.frames > 0 ? static_cast<double>(out.frames) : out.seconds / out.dt;
    const double runSeconds = out.frames > 0 ? static_cast<double>(out.frames) * out.dt : out.seconds;
    // Both limits are needed. A week at --dt 0.01 is within the seconds but takes 60480000 frames;
    // a million frames at --dt 1 are few enough but last 1000000 s.
    if (runSeconds > kMaxRunSeconds || runFrames > kMaxRunFrames) {
        // Cut to 1e18 before rounding, because llround needs a result that fits a long long: the
        // largest --frames value becomes 2^63 as a double, one too many.
        error = "a run is at most a week of game time (604800 s) and 36288000 frames; this one would take " +
                std::to_string(std::llround(std::min(runSeconds, 1e18))) + " s in " + std::to_string(std::llround(std::min(runFrames, 1e18))) +
                " frames";
        return false;
    }
    return true;
}

}  // namespace host
