// The command line of the headless program, which the windowed one reads too once its own
// options are taken out.
#pragma once

#include <string>
#include <vector>

namespace host {

struct ProgramOptions {
    std::string dataDir;  // empty: the user's data directory
    long long frames = 0;
    double seconds = 0.0;  // neither frames nor seconds: 10 s
    bool lengthGiven = false;  // --frames or --seconds was given
    float dt = 1.0f / 60.0f;
    bool hasLevel = false;
    int level = 0;
    std::string inputFile;
    bool pressStart = false;
    std::vector<std::string> presses;  // --press NAME, in order
    bool notifications = false;        // close with the notification schedule
    bool editor = false;
    std::string platform;  // empty: the desktop program
    std::string levelMode;  // empty: the scene's own (the generator)
    std::string assetsDir;  // empty: the folder the build points at
    bool dumpLevel = false;
    bool bot = false;           // the autopilot plays
    bool hasLevels = false;     // --levels A-B: play each in turn (with --bot)
    int firstLevel = 0;
    int lastLevel = 0;
    int jobs = 1;               // --jobs N: a range of --levels played by N processes at once
    std::string recordFile;     // write the run's input (start, presses, pointer) as an input script
    std::string audioOut;       // render the run's sound to this WAV file; empty: silent
    bool help = false;
    std::string levelFile;                // --level-file: play this picture as the level
    std::vector<std::string> checkLevels;  // --check-level: check these pictures and exit
    std::string mapOut;                   // --map: with --check-level, the level's map (a folder for several)
};

// False with a message on a bad command line.
bool ParseOptions(int argc, char** argv, ProgramOptions& out, std::string& error);
const char* Usage();

}  // namespace host
