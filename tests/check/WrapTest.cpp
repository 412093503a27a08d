#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/check/Wrap.h"

namespace {

// Long lines fold to the width, between words where there are blanks and
// between characters where there are none, each continuation indented past
// the line's own indentation; colour sequences take no room.
TEST(Wrap, FoldsToTheWidthKeepingTheIndentation) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string folded;
  };
  const Case cases[] = {
      {"  - one two three four\n", 14, "  - one two\n    three four\n"},
      {"short\n", 14, "short\n"},
      {"  - one two three four\n", 0, "  - one two three four\n"},
      {"\x1b[1mProblem:\x1b[0m one two\n", 12, "\x1b[1mProblem:\x1b[0m one\n  two\n"},
      // Japanese: two columns a character, no blanks.
      {"  あいうえおかきく\n", 10, "  あいうえ\n    おかき\n    く\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check::Wrapped(c.text, c.width), c.folded) << c.text;
    std::istringstream lines(check::Wrapped(c.text, c.width));
    for (std::string line; std::getline(lines, line);) {
      if (c.width > 0) {
        EXPECT_LE(check::DisplayWidth(line), c.width) << line;
      }
    }
  }
}

}  // namespace
