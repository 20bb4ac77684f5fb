#include "engine/render/render.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"

namespace engine {

MaterialRef MakeMaterial(std::string name, glm::vec4 color, float emission) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    m->emission = emission;
    return m;
}

MaterialRef MakePatternedMaterial(std::string name, glm::vec4 color, SurfacePattern pattern, float emission) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    m->emission = emission;
    m->pattern = pattern;
    return m;
}

// ---------------------------------------------------------------- property blocks

MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(std::string_view name) {
    for (Entry& e : entries_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

const MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

void MaterialPropertyBlock::SetColor(std::string_view name, glm::vec4 value) {
    if (Entry* e = Find(name)) {
        e->isColor = true;
        e->value = value;
        return;
    }
    entries_.push_back(Entry{std::string(name), true, value});
}

void MaterialPropertyBlock::SetFloat(std::string_view name, float value) {
    if (Entry* e = Find(name)) {
        e->isColor = false;
        e->value = glm::vec4(value);
        return;
    }
    entries_.push_back(Entry{std::string(name), false, glm::vec4(value)});
}

bool MaterialPropertyBlock::GetColor(std::string_view name, glm::vec4& out) const {
    const Entry* e = Find(name);
    if (!e || !e->isColor) return false;
    out = e->value;
    return true;
}

bool MaterialPropertyBlock::GetFloat(std::string_view name, float& out) const {
    const Entry* e = Find(name);
    if (!e || e->isColor) return false;
    out = e->value.x;
    return true;
}

// ---------------------------------------------------------------- renderers

Renderer::Extra& Renderer::extra() {
    if (!extra_) extra_ = std::make_unique<Extra>();
    return *extra_;
}

const MaterialRef& Renderer::material(std::size_t slot) const {
    static const MaterialRef none;
    if (slot >= count_) return none;
    return slot == 0 ? first_ : extra_->rest[slot - 1];
}

void Renderer::SetMaterial(MaterialRef m, std::size_t slot) {
    if (slot >= count_) {
        count_ = static_cast<uint32_t>(slot + 1);
        if (count_ > 1) extra().rest.resize(count_ - 1);
    }
    (slot == 0 ? first_ : extra_->rest[slot - 1]) = std::move(m);
}

void Renderer::SetMaterials(const std::vector<MaterialRef>& m) {
    count_ = static_cast<uint32_t>(m.size());
    first_ = m.empty() ? MaterialRef{} : m[0];
    if (m.size() > 1) {
        extra().rest.assign(m.begin() + 1, m.end());
    } else if (extra_) {
        extra_->rest.clear();
    }
    if (extra_ && extra_->blocks.size() > count_) extra_->blocks.resize(count_);
}

void Renderer::GetMaterials(std::vector<MaterialRef>& out) const {
    out.clear();
    for (std::size_t i = 0; i < count_; ++i) out.push_back(material(i));
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out, std::size_t slot) const {
    const MaterialPropertyBlock* b = propertyBlock(slot);
    out = b ? *b : MaterialPropertyBlock{};
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, std::size_t slot) {
    if (slot >= count_) return;
    auto& blocks = extra().blocks;
    if (blocks.size() <= slot) blocks.resize(slot + 1);
    blocks[slot] = block;
}

const MaterialPropertyBlock* Renderer::propertyBlock(std::size_t slot) const {
    if (!extra_ || slot >= extra_->blocks.size() || slot >= count_ || extra_->blocks[slot].empty()) return nullptr;
    return &extra_->blocks[slot];
}

// ---------------------------------------------------------------- particles

float ParticleEmitter::Random01() {
    // xorshift32: the effect's own numbers, so effects never disturb the shared generator
    // the level is built from.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / 16777215.0f;
}

void ParticleEmitter::Prepare() {
    Settle();
    if (particles_.size() != static_cast<std::size_t>(std::max(0, settings.maxParticles))) {
        particles_.assign(static_cast<std::size_t>(std::max(0, settings.maxParticles)), Particle{});
        moves_.assign(particles_.size(), 0u);
        live_ = 0;
    }
}

void ParticleEmitter::Play() {
    Prepare();
    emitting_ = true;
    SetFrameAsleep(false);
    cycleTime_ = 0.0f;
    emitDebt_ = 0.0f;
    Emit(settings.burst);
}

void ParticleEmitter::PlayBurst(int count) {
    const int kept = settings.burst;
    settings.burst = count;
    Play();
    settings.burst = kept;
}

void ParticleEmitter::Stop() {
    emitting_ = false;
    SleepIfDone();
}

glm::vec3 ParticleEmitter::WorldPosition(const Particle& p) const {
    return settings.localSpace ? transform().TransformPoint(p.position) : p.position;
}

void ParticleEmitter::OnStarted() {
    rng_ ^= static_cast<uint32_t>(handle().index) * 2654435761u;
    if (rng_ == 0) rng_ = 1;
    if (playOnStart_) Play();
    SleepIfDone();
}

void ParticleEmitter::OnActivated() {
    if (started()) Play();
}

void ParticleEmitter::SleepIfDone() {
    // Most of a level's emitters wait for their burst: nothing to age, nothing to emit.
    if (live_ == 0 && owed_ == 0 && !emitting_) SetFrameAsleep(true);
}

void ParticleEmitter::OnFrame() {
    const float dt = engine().clock().deltaTime();
    // Dying out, the particles only age and drift, and nobody may look at them before they
    // are gone (a headless round never does): the frames are counted and run when someone
    // reads them, and once as many have passed as the longest-lived one had left, none is
    // left to run. Gravity turned into a moving frame reads that frame's pose each frame,
    // so it is run as it comes.
    const bool turnsGravity = settings.localSpace && settings.gravity != glm::vec3(0.0f);
    if (emitting_ || dt <= 0.0f || turnsGravity) {
        Simulate(dt);
        return;
    }
    const Drift drift{dt, settings.gravity, settings.drag, settings.size, settings.endSize};
    if (owed_ > 0 && !(drift == owedDrift_)) RunOwed();
    if (live_ == 0) {
        SleepIfDone();
        return;
    }
    if (owed_ == 0) {
        owedDrift_ = drift;
        toEmpty_ = FramesToEmpty(dt, emptiesAtEnd_);
    }
    if (++owed_ < toEmpty_) return;
    if (emptiesAtEnd_) {
        // The last of them expires this frame: what they did on the way is seen by nobody.
        owed_ = 0;
        live_ = 0;
        movesOwed_ = false;
    } else {
        RunOwed();  // long-lived ones: run in stretches, the count never grows without end
    }
    SleepIfDone();
}

uint32_t ParticleEmitter::FramesToEmpty(float dt, bool& allExpire) const {
    // Ages add up frame by frame exactly as Age adds them. Particles born together (a
    // burst) share one run of sums, and the longest-lived of them is the last to go, so
    // each age met is walked once. Past the cap (or where dt is too small to move an age
    // at all) the frames owed are run instead.
    constexpr uint32_t kCap = 1024;
    constexpr std::size_t kAges = 8;
    float ages[kAges], lifetimes[kAges];
    std::size_t met = 0;
    bool many = false;
    for (std::size_t i = 0; i < live_ && !many; ++i) {
        const Particle& p = particles_[i];
        std::size_t g = 0;
        while (g < met && ages[g] != p.age) ++g;
        if (g == met) {
            if (met == kAges) {
                many = true;
                break;
            }
            ages[met] = p.age;
            lifetimes[met++] = p.lifetime;
        } else {
            lifetimes[g] = std::max(lifetimes[g], p.lifetime);
        }
    }
    const auto walk = [dt](float age, float lifetime, uint32_t& n) {
        n = 0;
        do {
            age += dt;
            ++n;
        } while (age < lifetime && n < kCap);
        return age >= lifetime;
    };
    uint32_t most = 0;
    allExpire = true;
    const std::size_t count = many ? live_ : met;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        const bool expires = many ? walk(particles_[i].age, particles_[i].lifetime, n) : walk(ages[i], lifetimes[i], n);
        allExpire = allExpire && expires;
        most = std::max(most, n);
    }
    return most;
}

void ParticleEmitter::RunOwed() {
    RunOwedMoves();
    const uint32_t frames = owed_;
    owed_ = 0;
    for (uint32_t f = 0; f < frames && live_ > 0; ++f) Age(owedDrift_);
}

void ParticleEmitter::RunOwedMoves() {
    if (!movesOwed_) return;
    movesOwed_ = false;
    // Each particle's moves one after another, as Age makes them frame by frame; the size
    // is the one its last frame set, from the age it has now.
    const Drift& d = movesDrift_;
    const float dt = d.dt;
    const glm::vec3 pull = d.gravity * dt;
    const float keep = std::max(0.0f, 1.0f - d.drag * dt);
    const float grow = d.endSize - 1.0f;
    for (std::size_t i = 0; i < live_; ++i) {
        const uint32_t n = moves_[i];
        if (n == 0) continue;
        moves_[i] = 0;
        Particle& p = particles_[i];
        for (uint32_t f = 0; f < n; ++f) {
            p.velocity += pull;
            p.velocity *= keep;
            p.position += p.velocity * dt;
        }
        const float t = p.age / p.lifetime;
        p.size = d.size * (1.0f + grow * t);
    }
}

void ParticleEmitter::Emit(int count) {
    // The frames of dying out owed: the live ones must be the ones they leave. Moves owed
    // stay owed (a newborn owes none).
    if (owed_ > 0) RunOwed();
    // Most frames of a steady stream throw none (or no room is left): no pose is asked for.
    if (count <= 0 || live_ >= particles_.size()) return;
    const bool local = settings.localSpace;
    const glm::vec3 origin = local ? glm::vec3(0.0f) : transform().position();
    const glm::quat rot = local ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : transform().rotation();
    const float cone = glm::radians(std::clamp(settings.coneDegrees, 0.0f, 180.0f));
    const float cosMax = std::cos(cone);
    for (int n = 0; n < count && live_ < particles_.size(); ++n) {
        moves_[live_] = 0;
        Particle& p = particles_[live_++];
        // A direction within the cone around local +y, uniform over the cap.
        const float cosT = 1.0f - Random01() * (1.0f - cosMax);
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = Random01() * 6.2831853f;
        const glm::vec3 local(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
        const float speed = settings.speed + (Random01() * 2.0f - 1.0f) * settings.speedSpread;
        p.position = origin;
        p.velocity = rot * local * speed;
        p.age = 0.0f;
        p.lifetime = std::max(0.01f, settings.lifetime + (Random01() * 2.0f - 1.0f) * settings.lifetimeSpread);
        p.size = settings.size;
        const std::size_t pick = settings.colors.empty() ? 0 : std::min(settings.colors.size() - 1,
                                                                         static_cast<std::size_t>(Random01() * static_cast<float>(settings.colors.size())));
        p.color = settings.colors.empty() ? glm::vec4(1.0f) : settings.colors[pick];
    }
}

void ParticleEmitter::AgeOnly(const Drift& d) {
    if (movesOwed_ && !(d == movesDrift_)) RunOwedMoves();
    movesDrift_ = d;
    const float dt = d.dt;
    // Expired particles are swapped out as Age swaps them, their owed moves with them.
    for (std::size_t i = 0; i < live_;) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_[--live_];
            moves_[i] = moves_[live_];
            continue;
        }
        ++moves_[i];
        ++i;
    }
    movesOwed_ = live_ > 0;
}

void ParticleEmitter::Age(const Drift& d) {
    RunOwedMoves();
    // The same sums for every particle are made once for the frame.
    const float dt = d.dt;
    const glm::vec3 pull = d.gravity * dt;
    const float keep = std::max(0.0f, 1.0f - d.drag * dt);
    const float grow = d.endSize - 1.0f;
    // Expired particles are swapped out so the live ones stay in front.
    for (std::size_t i = 0; i < live_;) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_[--live_];
            continue;
        }
        p.velocity += pull;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        const float t = p.age / p.lifetime;
        p.size = d.size * (1.0f + grow * t);
        ++i;
    }
}

void ParticleEmitter::Simulate(float dt) {
    if (owed_ > 0) RunOwed();
    if (dt <= 0.0f) return;
    // Gravity is a world direction: in the object's frame it is turned back by its rotation.
    const bool turnGravity = settings.localSpace && live_ > 0 && settings.gravity != glm::vec3(0.0f);
    const glm::vec3 gravity = turnGravity ? glm::inverse(transform().rotation()) * settings.gravity : settings.gravity;
    if (live_ > 0) {
        // Gravity turned by the object's pose changes frame by frame: those are moved at once.
        const Drift d{dt, gravity, settings.drag, settings.size, settings.endSize};
        if (turnGravity) Age(d);
        else AgeOnly(d);
    }
    if (emitting_) {
        cycleTime_ += dt;
        if (settings.rate > 0.0f) {
            emitDebt_ += settings.rate * dt;
            const int whole = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(whole);
            Emit(whole);
        }
        if (cycleTime_ >= settings.duration) {
            if (looping_) {
                cycleTime_ = std::fmod(cycleTime_, std::max(settings.duration, 1e-3f));
                Emit(settings.burst);
            } else {
                emitting_ = false;
            }
        }
    }
    SleepIfDone();
}

}  // namespace engine
