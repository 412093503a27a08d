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

// A marked span (a path, a command to copy) is never broken: the line
// breaks before it, and a span wider than the line stands alone and
// overflows. The marks never show.
TEST(Wrap, NeverBreaksInsideAMarkedSpan) {
  const std::string path = std::string(1, check::kKeepTogether) + "/opt/a b/HALVOR ONA" + check::kKeepTogetherEnd;
  EXPECT_EQ(check::Wrapped("  - see " + path + " now\n", 24), "  - see\n    /opt/a b/HALVOR ONA\n    now\n");
  EXPECT_EQ(check::Wrapped("  - see " + path + "\n", 12), "  - see\n    /opt/a b/HALVOR ONA\n");
  EXPECT_EQ(check::Wrapped("x " + path + "\n", 0), "x /opt/a b/HALVOR ONA\n");
  EXPECT_EQ(check::Wrapped("x " + path + "\n", 80), "x /opt/a b/HALVOR ONA\n");
}

}  // namespace
