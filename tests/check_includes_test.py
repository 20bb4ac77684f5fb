#!/usr/bin/env python3
"""scripts/check-includes against tiny trees: a clean one passes, and each kind of fault
fails with a message that names the file, the line and what it breaks.
Usage: check_includes_test.py PATH_TO_CHECK_INCLUDES"""
import os
import subprocess
import sys
import tempfile

CLEAN = {
    "engine/core/core.h": '#include "engine/core/object.h"\n',
    "engine/core/object.h": "",
    "engine/core/object.cpp": '#include "engine/core/object.h"\n',
    "game/common/Tags.h": '#include "engine/core/core.h"\n',
    "game/flow/Round.h": '#include "game/common/Tags.h"\n',
    "game/flow/Round.cpp": '#include "game/flow/Round.h"\n#include "game/flow/RoundGenerated.h"\n',  # generated at build time: no file
    "game/presentation/tween/Tween.h": '#include "game/flow/Round.h"\n',
    "game/level/Builder.cpp": '#include "game/presentation/tween/Tween.h"\n#include "game/level/Piece.h"\n',
    "game/level/Piece.h": '#include "game/flow/Round.h"\n',
    "game/player/Runner.cpp": '#include "game/level/Piece.h"\n',
    "game/devtools/Menu.cpp": '#include "game/player/Runner.h"\n',
    "game/player/Runner.h": "",
    "game/scenes/Scenes.cpp": '#include "game/devtools/Menu.h"\n',
    "game/devtools/Menu.h": "",
    "game/GameApp.cpp": '#include "game/scenes/Scenes.h"\n',
    "game/scenes/Scenes.h": "",
    "backends/window/gl.cpp": '#include "game/GameApp.h"\n',  # outside the checked trees
}

# name, files added to (or replacing those of) the clean tree, texts the report must hold
FAULTS = [
    ("upward include", {"game/flow/Round.cpp": '#include "game/flow/Round.h"\n\n#include "game/level/Piece.h"\n'},
     ["game/flow/Round.cpp:3", "flow includes level"]),
    ("leaf includes a layer", {"game/common/Tags.h": '#include "game/flow/Round.h"\n'},
     ["game/common/Tags.h:1", "common includes flow"]),
    ("tween above its layer", {"game/presentation/tween/Tween.h": '#include "game/player/Runner.h"\n'},
     ["game/presentation/tween/Tween.h:1", "presentation includes player"]),
    ("scenes under devtools", {"game/devtools/Menu.cpp": '#include "game/scenes/Scenes.h"\n'},
     ["game/devtools/Menu.cpp:1", "devtools includes scenes"]),
    ("unknown folder", {"game/misc/Thing.h": ""}, ["game/misc/Thing.h", "not one of game/'s layers"]),
    ("game into a backend", {"game/player/Runner.cpp": '#include "backends/window/gl.h"\n'},
     ["game/player/Runner.cpp:1", "game/ includes backends/"]),
    ("engine into game", {"engine/core/object.cpp": '#include "engine/core/object.h"\n#include "game/flow/Round.h"\n'},
     ["engine/core/object.cpp:2", "engine/ includes game/"]),
    ("engine into apps", {"engine/core/object.h": '#include "apps/prismrun/main.h"\n'},
     ["engine/core/object.h:1", "engine/ includes apps/"]),
    ("header loop in engine", {"engine/core/object.h": '#include "engine/core/core.h"\n'},
     ["include cycle of 2 file(s)", "engine/core/core.h [engine/core/core.h:1]", "engine/core/object.h [engine/core/object.h:1]"]),
    # A header and its .cpp are one file: the .cpp including back closes the loop.
    ("loop through a .cpp", {"game/level/Piece.cpp": '#include "game/level/Builder.h"\n', "game/level/Builder.h": ""},
     ["include cycle of 2 file(s)", "game/level/Piece.cpp:1", "game/level/Builder.cpp:2"]),
    ("loop of three in one room",
     {"game/flow/A.h": '#include "game/flow/B.h"\n', "game/flow/B.h": '#include "game/flow/C.h"\n',
      "game/flow/C.h": "", "game/flow/C.cpp": '#include "game/flow/A.h"\n'},
     ["include cycle of 3 file(s)", "game/flow/A.h", "game/flow/B.h", "game/flow/C.h"]),
]


def run(check, files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, check, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def main():
    check = sys.argv[1]
    failures = []
    status, report = run(check, CLEAN)
    if status != 0:
        failures.append(f"the clean tree fails:\n{report}")
    for name, changes, expected in FAULTS:
        status, report = run(check, {**CLEAN, **changes})
        missing = [text for text in expected if text not in report]
        if status == 0 or missing or "Traceback" in report:
            failures.append(f"{name}: exit status {status}, the report lacks {missing}:\n{report}")
    for failure in failures:
        print(failure, file=sys.stderr)
    cases = 1 + len(FAULTS)
    print(f"check-includes fixtures: {cases - len(failures)} of {cases} as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
