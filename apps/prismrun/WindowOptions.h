// The windowed program's own options; the rest are the headless program's.
#pragma once

#include <string>
#include <vector>

namespace prismrun {

struct Capture {
    double time = 0.0;  // game seconds
    std::string path;   // PNG of the window at the first frame at or after that time
};

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    std::vector<Capture> captures;
    bool fixedFrameTime = false;  // --dt given: every frame advances by it, unpaced
    bool summary = false;         // print the run's JSON summary at exit
};

// Takes the window options out of argv (argc and argv keep the rest). False with a message.
bool TakeWindowOptions(int& argc, char** argv, WindowOptions& out, std::string& error);
const char* WindowUsage();

}  // namespace prismrun
