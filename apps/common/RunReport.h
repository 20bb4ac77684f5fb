// The parts of a run's closing JSON line (prismrun-sim's, and the window's --summary),
// and what they read of the game.
#pragma once

#include "engine/json/json.h"

namespace host {

void WriteRound(engine::json::Writer& w);
void WriteRunner(engine::json::Writer& w);
void WriteGameData(engine::json::Writer& w);
// The start screen is up, so a press of its button starts a round.
bool StartScreenShows();
void PressStart();

}  // namespace host
