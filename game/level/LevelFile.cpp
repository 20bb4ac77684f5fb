/*
 * Turns a PNG, read from a path or handed over in memory, into a shared level picture, and
 * replaces the current one only after each check has passed. Load stamps the file, checks the
 * path, reads the bytes, compares the stamp again and passes the bytes to Decode, which LoadBytes
 * also uses. Changed compares a fresh stamp with the one Load stored, so a caller can poll it and
 * call Load when it reports true.
 */
#include "game/level/LevelFile.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/log/log.h"
#include "engine/platform/platform.h"

namespace game {

namespace {

// A bare name such as "a.png" has an empty parent path; "." stands in for it, so the link check in
// Load gets a real folder.
std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

// path_ is declared before shownName_, so it is already filled when the name is cut from it; the
// parameter has been moved from by then.
LevelFile::LevelFile(std::string path)
    : path_(std::move(path)), shownName_(engine::log::Excerpt(std::filesystem::path(path_).filename().string())) {}

// Uses error codes instead of exceptions. A status that fails gives the same default stamp as a
// missing file, and a folder exists with size and time 0.
LevelFile::Stamp LevelFile::ReadStamp() const {
    Stamp s;
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    if (ec || !std::filesystem::exists(status)) return s;
    s.exists = true;
    if (std::filesystem::is_regular_file(status)) {
        s.size = std::filesystem::file_size(path_, ec);
        if (ec) s.size = 0;
        const auto time = std::filesystem::last_write_time(path_, ec);
        if (!ec) s.modified = static_cast<long long>(time.time_since_epoch().count());
    }
    return s;
}

bool LevelFile::Changed() const { return ReadStamp() != seen_; }

bool LevelFile::Load() {
    // Taken before the checks, so a file that fails one of them does not count as changed until it
    // differs again.
    seen_ = ReadStamp();
    const std::string what = "Level image '" + shownName_ + "' ";
    auto fail = [&](const std::string& why) {
        error_ = what + why;
        return false;
    };
    if (!engine::platform::PathExists(path_)) return fail("is missing");
    if (engine::platform::DirectoryExists(path_)) return fail("is a folder, not a picture");
    if (!engine::platform::ResolvesInside(path_, FolderOf(path_))) return fail("is refused: it is a link that leads out of its folder");
    // Comes before the read, so something that exists but is not a regular file is not opened.
    if (!engine::platform::FileExists(path_)) return fail("is not a file");

    std::vector<unsigned char> bytes;
    switch (engine::platform::ReadFileAtMost(path_, kLevelImageLimits.maxFileBytes, bytes)) {
        case engine::platform::ReadStatus::Ok: break;
        case engine::platform::ReadStatus::TooLarge:
            return fail("is too large: over " + std::to_string(kLevelImageLimits.maxFileBytes >> 20) + " MiB");
        case engine::platform::ReadStatus::Failed: return fail("cannot be read");
    }
    // Saved again while it was read: what is in hand may be half of one and half of the other.
    if (ReadStamp() != seen_) {
        // The default stamp equals that of a missing file, so Changed returns true for as long as
        // the file exists.
        seen_ = {};
        return fail("changed while it was read; it is read again at its next save");
    }
    return Decode(bytes.data(), bytes.size());
}

// Leaves path_ and seen_ alone, so Changed still refers to the file on disk.
bool LevelFile::LoadBytes(const unsigned char* data, std::size_t size, const std::string& shownName) {
    shownName_ = engine::log::Excerpt(shownName);
    if (size > kLevelImageLimits.maxFileBytes) {
        error_ = "Level image '" + shownName_ + "' is too large: over " + std::to_string(kLevelImageLimits.maxFileBytes >> 20) + " MiB";
        return false;
    }
    return Decode(data, size);
}

bool LevelFile::Decode(const unsigned char* data, std::size_t size) {
    const std::string what = "Level image '" + shownName_ + "' ";
    auto fail = [&](const std::string& why) {
        error_ = what + why;
        return false;
    };
    engine::image::LoadResult decoded = engine::image::DecodePng(data, size, kLevelImageLimits);
    switch (decoded.error) {
        case engine::image::LoadError::None: break;
        case engine::image::LoadError::NotPng: return fail("is not a PNG file");
        case engine::image::LoadError::TooLarge: return fail("is too large: " + decoded.detail);
        case engine::image::LoadError::Missing:
        case engine::image::LoadError::Unreadable:
        case engine::image::LoadError::Corrupt: return fail("is corrupt (or not completely saved): " + decoded.detail);
    }
    const LevelImage& image = decoded.image;
    if (image.width() < kLevelImageWidth) {
        return fail("is narrower than 32 pixels (" + std::to_string(image.width()) + "): the four sides take 8 columns each");
    }
    // Integer division drops a partial section: 7 rows give 0 and are refused, 20 rows give 2.
    if (SectionCount(image) < 1) {
        return fail("has no whole section: it is " + std::to_string(image.height()) + " rows high and a section takes 8");
    }
    // Moves the pixels out of decoded, so `image` must not be read after this. Holders of the
    // previous picture keep it through their own pointers.
    image_ = std::make_shared<const LevelImage>(std::move(decoded.image));
    error_.clear();
    return true;
}

}  // namespace game
