/*
 * Tests conversion between UTF-8 and the narrow character set that OpenTextConvertersFor selects,
 * and the path helpers that must step over two-byte characters whose second byte equals a
 * backslash. The converters are process-wide state, so the fixture's TearDown reopens UTF-8 after
 * each test.
 */
#include <gtest/gtest.h>

#include "platform/NarrowText.h"
#include "platform/NativePath.h"
#include "platform/TextEncoding.h"

namespace {

class TextEncodingTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::OpenTextConvertersFor("UTF-8"); }
};

TEST_F(TextEncodingTest, Utf8IsCopiedExactly) {
  ASSERT_TRUE(platform::OpenTextConvertersFor("UTF-8"));
  // The trailing 0xFF is not valid UTF-8, yet under UTF-8 it passes through unchanged both ways.
  const std::string text = "Lumora モニター\xff";
  EXPECT_EQ(platform::Utf8ToNarrow(text), text);
  EXPECT_EQ(platform::NarrowToUtf8(text), text);
  ASSERT_TRUE(platform::OpenTextConvertersFor("ANSI_X3.4-1968"));
  // Opening the plain-ASCII set succeeds, but the narrow set is still reported as UTF-8.
  EXPECT_EQ(platform::NarrowCharacterSet(), "UTF-8");
}

TEST_F(TextEncodingTest, UnrepresentableCharactersBecomeQuestionMarks) {
  ASSERT_TRUE(platform::OpenTextConvertersFor("ISO-8859-1"));
  // The accented letter becomes one Latin-1 byte, while the three-byte character after the space
  // has no Latin-1 byte and collapses to a single '?'.
  EXPECT_EQ(platform::Utf8ToNarrow("caf\xc3\xa9 \xe4\xb8\xad!"), "caf\xe9 ?!");
  EXPECT_EQ(platform::NarrowToUtf8("caf\xe9"), "caf\xc3\xa9");
  ASSERT_TRUE(platform::OpenTextConvertersFor("SHIFT_JIS"));
  EXPECT_EQ(platform::Utf8ToNarrow("\xe3\x83\xa2"), "\x83\x82");  // katakana MO
  EXPECT_EQ(platform::NarrowToUtf8("\x83\x82"), "\xe3\x83\xa2");
  EXPECT_EQ(platform::Utf8ToNarrow("a\xc3"), "a?");  // cut-off sequence
}

TEST_F(TextEncodingTest, UnknownCharacterSetCannotStart) {
  EXPECT_FALSE(platform::OpenTextConvertersFor("NO-SUCH-CHARSET-42"));
  // After a failed open, conversion still returns the ASCII text as it was.
  EXPECT_EQ(platform::Utf8ToNarrow("x"), "x");
}

TEST_F(TextEncodingTest, SecondBytesOfTwoByteCharactersAreNeitherSeparatorsNorMatchStarts) {
  // Katakana SO in Shift_JIS and a Big5 ideograph both end in 0x5C.
  for (const auto& [set, character] : {std::pair{"SHIFT_JIS", "\x83\x5c"}, std::pair{"BIG5", "\xa5\x5c"}}) {
    SCOPED_TRACE(set);
    ASSERT_TRUE(platform::OpenTextConvertersFor(set));
    const std::string path = std::string(character) + "\\x";
    // Only the standalone backslash at byte 2 becomes a slash. FindSeparator returns 2, and
    // FindText never starts a match at the character's second byte.
    EXPECT_EQ(platform::NativePath(path), std::string(character) + "/x");
    EXPECT_EQ(platform::FindSeparator(path), 2u);
    EXPECT_EQ(platform::FindText(std::string(character) + "\\CAP", "\\CAP"), 2u);
    EXPECT_EQ(platform::FindText(std::string(character) + "CAP", "\\CAP"), std::string::npos);
  }
  ASSERT_TRUE(platform::OpenTextConvertersFor("UTF-8"));
  // Under UTF-8 these bytes are not one character, so the 0x5C byte becomes a slash.
  EXPECT_EQ(platform::NativePath("\x83\x5c"), "\x83/");
}

TEST(NativePathTest, BackslashesBecomeSlashes) {
  // Backslashes are replaced one for one and existing slashes are kept, so a backslash followed by
  // a slash gives two slashes.
  EXPECT_EQ(platform::NativePath("C:\\a\\/b"), "C:/a//b");
  EXPECT_EQ(platform::NativePath(""), "");
}

}  // namespace
