// The music's mixer: notes from short buffers, started on their frame, summed in integers.
#include <algorithm>

#include "engine/audio/backend.h"

namespace engine::audio::detail {

namespace {
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Straight up to the knee, then bent: the part above it approaches the ceiling as e / (1 + e)
// approaches 1, with the slope still 1 at the knee, so no edge is heard.
int16_t Bend(int32_t x, int32_t ceiling) {
    const int32_t knee = ceiling / 2, range = ceiling - knee;
    const int64_t magnitude = x < 0 ? -static_cast<int64_t>(x) : x;
    if (magnitude <= knee) return static_cast<int16_t>(x);
    const int64_t e = magnitude - knee;
    // With a ceiling of 32767 the knee is 16383 and the range 16384, so a sum of 32767 has e =
    // 16384 and comes out as 16383 + 8192 = 24575.
    const auto bent = static_cast<int32_t>(knee + range * e / (range + e));
    return static_cast<int16_t>(x < 0 ? -bent : bent);
}
}  // namespace

void MusicMixer::Load(MusicTrack track) {
    for (MusicTrack::Part& p : track.parts) {
        // At least one frame, or Mix would never advance through an empty part and would take a
        // remainder by zero.
        p.frames = std::max<std::size_t>(p.frames, 1);
        std::erase_if(p.notes, [&](const MusicTrack::Note& n) {
            // MixVoices reads samples in pairs, so a sound needs two; for an empty one its size()
            // - 1 would wrap around.
            return n.frame >= p.frames || n.sound >= track.sounds.size() || track.sounds[n.sound].size() < 2;
        });
        // Mix walks the notes with a single forward index, so they must be in frame order.
        std::stable_sort(p.notes.begin(), p.notes.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    }
    track.ceiling = std::clamp(track.ceiling, 2, 32767);
    track_ = std::move(track);
    part_ = 0;
    // Cleared before Rewind, which would otherwise adopt an index chosen for the previous track.
    // Rewind also drops the voices, whose pointers refer to the replaced sounds.
    pending_ = kNone;
    Rewind();
}

void MusicMixer::Select(std::size_t part) {
    if (part >= track_.parts.size()) return;
    // Choosing the part already playing cancels a change that is still waiting.
    if (part == part_) {
        pending_ = kNone;
        return;
    }
    // Nothing of this part has sounded yet: the new one starts at once.
    if (position_ == 0 && nextNote_ == 0) {
        part_ = part;
        pending_ = kNone;
        return;
    }
    pending_ = part;
}

void MusicMixer::Rewind() {
    // A waiting change takes effect here instead of being lost.
    if (pending_ != kNone) part_ = pending_;
    pending_ = kNone;
    position_ = 0;
    nextNote_ = 0;
    for (Voice& v : voices_) v = Voice{};
}

std::size_t MusicMixer::Bytes() const {
    std::size_t bytes = 0;
    for (const auto& s : track_.sounds) bytes += s.size() * sizeof(int16_t);
    return bytes;
}

// A free voice, or the one that started first.
void MusicMixer::Trigger(const MusicTrack::Note& note) {
    Voice* voice = &voices_[0];
    for (Voice& v : voices_) {
        if (!v.samples) {
            voice = &v;
            break;
        }
        if (v.serial < voice->serial) voice = &v;
    }
    *voice = Voice{&track_.sounds[note.sound], 0, note.step, note.gainLeft, note.gainRight, ++serial_};
}

void MusicMixer::MixVoices(int32_t* acc, std::size_t frames) {
    for (Voice& v : voices_) {
        if (!v.samples) continue;
        const int16_t* s = v.samples->data();
        // The last sample serves only as the right-hand neighbour in the interpolation, so s[i +
        // 1] stays in bounds.
        const uint64_t end = static_cast<uint64_t>(v.samples->size() - 1) << 16;  // the last pair
        uint64_t position = v.position;
        for (std::size_t n = 0; n < frames; ++n) {
            if (position >= end) {
                v.samples = nullptr;
                break;
            }
            const std::size_t i = static_cast<std::size_t>(position >> 16);
            const int64_t frac = static_cast<int64_t>(position & 0xFFFF);
            const int32_t a = s[i], b = s[i + 1];
            // Linear interpolation: a = 100, b = 200 and frac = 0x8000 give 150. The product is
            // 64-bit because a full-scale difference times frac overflows 32 bits.
            const int32_t x = a + static_cast<int32_t>(((b - a) * frac) >> 16);
            acc[2 * n] += (x * v.gainLeft) >> 14;
            acc[2 * n + 1] += (x * v.gainRight) >> 14;
            position += v.step;
        }
        v.position = position;
    }
}

void MusicMixer::Mix(int16_t* out, std::size_t frames) {
    if (track_.parts.empty()) {
        std::fill(out, out + frames * 2, int16_t{0});
        return;
    }
    while (frames > 0) {
        const std::size_t n = std::min(frames, kBlock);
        std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(n * 2), 0);
        for (std::size_t done = 0; done < n;) {
            const MusicTrack::Part& p = track_.parts[part_];
            while (nextNote_ < p.notes.size() && p.notes[nextNote_].frame <= position_) Trigger(p.notes[nextNote_++]);
            // Mixes up to the nearest event: the block's end, the part's end, the next note or,
            // with a change waiting, the next bar line. With bars of 1000 frames and position 2300
            // that last limit is 700. Due notes have already been triggered, so each limit is at
            // least 1 and the loop advances.
            std::size_t until = std::min(n - done, p.frames - position_);
            if (nextNote_ < p.notes.size()) until = std::min(until, p.notes[nextNote_].frame - position_);
            const std::size_t bar = p.barFrames > 0 ? p.barFrames : p.frames;
            if (pending_ != kNone) until = std::min(until, bar - position_ % bar);
            MixVoices(acc_.data() + done * 2, until);
            done += until;
            position_ += until;
            // Only the position and note index restart; the voices are left alone, so notes still
            // sounding ring on into the next pass or part.
            if (position_ >= p.frames || (pending_ != kNone && position_ % bar == 0)) {
                if (pending_ != kNone) part_ = pending_;
                pending_ = kNone;
                position_ = 0;
                nextNote_ = 0;
            }
        }
        for (std::size_t i = 0; i < n * 2; ++i) out[i] = Bend(acc_[i], track_.ceiling);
        out += n * 2;
        frames -= n;
    }
}

}  // namespace engine::audio::detail
