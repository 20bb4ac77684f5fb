// Every seed and every kept regression input of the fuzz targets, replayed through the
// same bodies libFuzzer runs: a crash found once stays mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "fuzz/targets.h"

namespace fs = std::filesystem;

namespace {

// Lists the seed and regression files of each fuzz target, then feeds their bytes to the target's
// body, one test per target. A missing folder gives an empty list, which fails for seeds but is
// accepted for regressions.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::is_directory(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path().string());
    // Directory iteration has no fixed order; sorting makes each replay run in the same one.
    std::sort(out.begin(), out.end());
    return out;
}

class FuzzReplay : public ::testing::TestWithParam<fuzz::Target> {
protected:
    // Puts the log's limit back and empties it, so what a body did to the log does not carry over
    // to later tests in this process.
    ~FuzzReplay() override {
        engine::log::SetMemoryLimit(engine::log::kDefaultMemoryLimit);
        engine::log::Clear();
    }
};

TEST_P(FuzzReplay, SeedsAndRegressionInputsPass) {
    const fuzz::Target& target = GetParam();
    const fs::path root = PRISM_FUZZ_DIR;
    const auto seeds = FilesIn(root / "corpus" / target.name);
    EXPECT_FALSE(seeds.empty()) << "no seeds in fuzz/corpus/" << target.name;
    auto inputs = seeds;
    const auto regressions = FilesIn(root / "regressions" / target.name);
    inputs.insert(inputs.end(), regressions.begin(), regressions.end());
    for (const std::string& path : inputs) {
        SCOPED_TRACE(path);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(engine::platform::ReadFile(path, bytes));
        // Zero is the value a libFuzzer body returns for an input it handled normally.
        EXPECT_EQ(target.body(bytes.data(), bytes.size()), 0);
    }
    // An empty input is always one of libFuzzer's first.
    const uint8_t none = 0;
    // The address of a real byte gives the body a non-null pointer with size 0.
    EXPECT_EQ(target.body(&none, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(fuzz::Targets()),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) { return std::string(info.param.name); });

}  // namespace
