// The answers on screen to what happens in a run, a look only (nothing of the round reads
// them): a pad flashes the screen and throws a burst in the new colour, a landing raises
// a ring of dust, a quarter turn sweeps streaks in on the side the tunnel turns to, and a
// fall dims the view while the runner drops away. The bursts and the dust are made with
// the level and shown again, so a running frame allocates nothing, and they draw their
// randomness from their own emitters, never from the generator the level is built from.
// It also has the round controller make its dust clouds in the tunnel's frame, with the level.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace game {

class RunFeedback : public engine::Component {
public:
    static inline engine::Ref<RunFeedback> instance;

    // Set in the scene.
    engine::Ref<engine::ui::Canvas> canvas;                    // holds the images below; off while none shows
    engine::Ref<engine::ui::Image> flash;                      // the whole screen, in a pad's colour
    engine::Ref<engine::ui::Image> dim;                        // the whole screen, dark
    std::vector<engine::Ref<engine::ui::Image>> streaksLeft;   // the turn's sweep on each side
    std::vector<engine::Ref<engine::ui::Image>> streaksRight;
    std::vector<engine::Ref<engine::ParticleEmitter>> bursts;  // pad bursts, inactive until shown
    std::vector<engine::Ref<engine::ParticleEmitter>> dust;    // landing dust, the same
    engine::Ref<engine::Transform> tunnelFrame;                // where the round controller's dust clouds go

    // The runner took a pad's colour (a colour index) at this point.
    void Pad(int color, glm::vec3 at);
    // The runner landed here, standing with this rotation.
    void Landing(glm::vec3 at, glm::quat rotation);
    // A quarter turn started; toLeft: the wall on the runner's left becomes the floor.
    void Turn(bool toLeft);
    // The runner fell out of the tunnel.
    void Fall();

    // How strongly each answer shows now, 0 to 1 (read by tests and tools).
    float flashStrength() const;
    float turnStrength() const;
    float dimStrength() const;

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDestroyed() override;
    void OnFrame() override;

private:
    // The next emitter of a pool to show: a free one, else the one shown longest ago.
    static engine::ParticleEmitter* Take(const std::vector<engine::Ref<engine::ParticleEmitter>>& pool, std::size_t& next);
    static void Show(engine::ParticleEmitter& emitter, glm::vec3 at, glm::quat rotation);
    void Paint();

    static constexpr float kIdle = 1e9f;
    float flashAge_ = kIdle;
    float turnAge_ = kIdle;
    float fallAge_ = kIdle;
    bool turnLeft_ = true;
    glm::vec4 flashColor_{1.0f};
    std::size_t nextBurst_ = 0;
    std::size_t nextDust_ = 0;
    bool painted_ = false;  // the overlays show the idle state
};

}  // namespace game
