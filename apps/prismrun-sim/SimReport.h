// The parts of prismrun-sim's closing JSON line, and what it reads of the game.
#pragma once

#include "engine/json/json.h"

namespace sim {

void WriteRound(engine::json::Writer& w);
void WriteRunner(engine::json::Writer& w);
void WriteGameData(engine::json::Writer& w);
// The start screen is up, so a press of its button starts a round.
bool StartScreenShows();
void PressStart();

}  // namespace sim
