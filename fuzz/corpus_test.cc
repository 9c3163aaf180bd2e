// Replays the fuzz corpora (seeds and every input that once found a fault)
// through the same checks the fuzz targets run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/keysearch_check.h"
#include "fuzz/stackgen_check.h"

namespace {

// Replays every file of `dir` through `check` and returns how many there
// were. A failing check aborts, so each file is named on stderr before it
// runs: the last name printed is the failing one.
int Replay(const std::string& dir, void (*check)(const uint8_t*, size_t)) {
  int files = 0;
  if (!std::filesystem::is_directory(dir)) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s\n", entry.path().c_str());
    check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  return files;
}

TEST(CorpusTest, Keysearch) {
  EXPECT_GT(Replay(CORPUS_DIR "/keysearch", fuzzing::CheckKeysearch), 10);
  EXPECT_GT(Replay(REGRESSIONS_DIR "/keysearch", fuzzing::CheckKeysearch), 0);
}

TEST(CorpusTest, Stackgen) {
  EXPECT_GT(Replay(CORPUS_DIR "/stackgen", fuzzing::CheckStackgen), 10);
  EXPECT_GT(Replay(REGRESSIONS_DIR "/stackgen", fuzzing::CheckStackgen), 0);
}

}  // namespace
