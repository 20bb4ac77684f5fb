// The fuzz targets: one per parser of outside input. Each takes one input as bytes, runs
// it through the parser as the game does, and aborts (after a line on standard error) when
// a rule every result must keep is broken; crashes and sanitizer reports are failures too.
//
// libFuzzer drives them from fuzz/main.cpp (./scripts/fuzz); the normal tests replay every
// seed and every kept regression input through the same functions (tests/fuzz_replay_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

using Body = int (*)(const uint8_t* data, std::size_t size);

int LevelImage(const uint8_t* data, std::size_t size);    // PNG bytes -> pixels -> tiles and pads
int SaveRecord(const uint8_t* data, std::size_t size);    // the save file's record, and its writer
int LevelList(const uint8_t* data, std::size_t size);     // levels.txt against a small levels folder
int RemoteConfig(const uint8_t* data, std::size_t size);  // the remote configuration text
int InputScript(const uint8_t* data, std::size_t size);   // the headless program's input scripts
int KeyValueStore(const uint8_t* data, std::size_t size); // the key-value store's file
int LevelCheck(const uint8_t* data, std::size_t size);    // a designer's picture: refused, or checked and mapped

struct Target {
    const char* name;  // the folder names under fuzz/corpus and fuzz/regressions
    Body body;
};
const std::vector<Target>& Targets();

// The bytes with every PNG chunk's CRC set right. Mutations almost always break a chunk's
// CRC, and the decoder refuses those before it looks further; done here, not in the
// decoder, so the fuzzer reaches the pixels and a kept input means the same in every build.
// (The CRC refusal itself is a unit test.)
std::vector<unsigned char> WithGoodChecksums(const uint8_t* data, std::size_t size);

// Aborts with the message when `ok` is false.
void Check(bool ok, const char* what);
// Every body holds one for its run: the log is quiet and small, and empty again at the
// end, so that a run leaves nothing allocated behind (libFuzzer runs a full leak check
// after every input that does, which slows fuzzing a hundredfold).
struct QuietLog {
    QuietLog();
    ~QuietLog();
};

}  // namespace fuzz
