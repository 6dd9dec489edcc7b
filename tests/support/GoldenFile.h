#pragma once

// A text compared byte for byte with a golden file kept in the source tree
// (a transcript of frames, say). On a mismatch the text of this run is
// written beside the golden file as <name>.actual, in the source tree, so that
// the two can be compared with diff and the new one copied over once it is
// judged right. With VANDREL_UPDATE_GOLDEN=1 in the environment the golden
// file is rewritten instead and the comparison passes.
//
//   EXPECT_TRUE(test::MatchesGoldenFile("tests/engine/golden/vote.txt", text));

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vandrel::test {

// relative: the golden file's path below the source tree.
::testing::AssertionResult MatchesGoldenFile(const std::filesystem::path& relative, const std::string& text);

// Whether VANDREL_UPDATE_GOLDEN asks for the golden files to be rewritten.
bool UpdatingGoldenFiles();

}  // namespace vandrel::test
