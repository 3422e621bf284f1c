// Tests of the string helpers and the date and time printers.
#include "support/strings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/utility.h"
#include "tests/support/captured_output.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;

// Bytes above 0x7F belong to UTF-8 names and stay.
TEST(Strings, InPlaceTrimsCutAsciiControlsAndBlanksOnly) {
  struct Case {
    const char* text;
    const char* trimmed;
    const char* rightTrimmed;
  };
  // Characters up to the blank are cut, so \r and \x01 go, while \x7f stays although it is a
  // control character. Where char is signed, bytes such as \xc3 are negative, and a plain signed
  // comparison with the blank would cut them too.
  const Case cases[] = {
      {"  a b \t\n", "a b", "  a b"},
      {"    ", "", ""},
      {"", "", ""},
      {"x", "x", "x"},
      {"\r\x01z\x7f", "z\x7f", "\r\x01z\x7f"},
      {"\xe9" "a\xc3\xa9", "\xe9" "a\xc3\xa9", "\xe9" "a\xc3\xa9"},
      {" mod\xc3\xa8le_\xc3\xa9.pdb\r\n", "mod\xc3\xa8le_\xc3\xa9.pdb",
       " mod\xc3\xa8le_\xc3\xa9.pdb"},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text;
    // The result points into the buffer given, which must be writable and outlive it. For text
    // that is all blank it may point at the terminating zero, hence the inclusive upper bound.
    const char* kept = TrimInPlace(&buffer[0]);
    EXPECT_STREQ(kept, c.trimmed) << "'" << c.text << "'";
    EXPECT_LE(buffer.data(), kept);
    EXPECT_LE(kept, buffer.data() + buffer.size());

    // This needs a fresh copy because the call above may already have changed the buffer. The cut
    // is a zero byte written into the text; std::string keeps its old size, so the result is read
    // through c_str().
    std::string right = c.text;
    TrimRightInPlace(&right[0]);
    EXPECT_STREQ(right.c_str(), c.rightTrimmed) << "'" << c.text << "'";

    // The copy is separate memory that belongs to the caller and is released with std::free, not
    // delete.
    char* copy = TrimCopy(c.text);
    EXPECT_STREQ(copy, c.trimmed);
    std::free(copy);
  }
}

TEST(Strings, ObjectTrimsDropOnlyTabsAndBlanks) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;
    const char* both;
  };
  // Unlike the in-place trims, these keep line ends: "\na\n" comes back whole.
  const Case cases[] = {
      {" \ta b\t ", "a b\t ", " \ta b", "a b"},
      {" \t ", "", "", ""},
      {"", "", "", ""},
      {"\na\n", "\na\n", "\na\n", "\na\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimLeft(c.text), c.left);
    EXPECT_EQ(TrimRight(c.text), c.right);
    EXPECT_EQ(Trim(c.text), c.both);
  }
}

TEST(Strings, ReplaceStringOwnsACopy) {
  // The pointer must start as null or hold text from an earlier ReplaceString, since the call
  // takes it by reference and replaces what it finds there.
  char* owned = nullptr;
  std::string source = "first";
  ReplaceString(owned, source.c_str());
  source[0] = 'X';
  EXPECT_STREQ(owned, "first");
  ReplaceString(owned, "second");
  EXPECT_STREQ(owned, "second");
  ReplaceString(owned, nullptr);
  EXPECT_EQ(owned, nullptr);
}

// A file name replaced by its own base name, or by itself: the new text lies
// inside the array being replaced.
TEST(Strings, ReplaceStringFromItsOwnText) {
  char* owned = nullptr;
  ReplaceString(owned, "models/run1/model_7.pdb");
  // BaseName points 12 characters into the array that is about to be replaced, so the new copy has
  // to be made before the old array is released.
  ReplaceString(owned, BaseName(owned));
  EXPECT_STREQ(owned, "model_7.pdb");
  ReplaceString(owned, owned);
  EXPECT_STREQ(owned, "model_7.pdb");
  ReplaceString(owned, nullptr);
}

TEST(Strings, OpenFailureReasons) {
  EXPECT_STREQ(UnknownErrorText(), "Unknown error.");
  EXPECT_STREQ(SystemErrorText(ENOENT), std::strerror(ENOENT));
  EXPECT_STREQ(SystemErrorText(EISDIR), std::strerror(EISDIR));
  // Without an error number nothing better is known.
  EXPECT_STREQ(SystemErrorText(0), "Unknown error.");
}

TEST(Strings, LocalTimeIsAdjustedAndPrinted) {
  // Against the C library's own broken-down time, read before and after
  // (the day may turn between the two).
  const std::time_t first = std::time(nullptr);
  std::tm before{};
  ASSERT_NE(localtime_r(&first, &before), nullptr);
  // The returned fields are ready to print: January 2000, held by the C library as month 0 and
  // year 100, is expected as 1 and 2000.
  const std::tm* adjusted = CurrentLocalTime();
  ASSERT_NE(adjusted, nullptr);
  // Taken by value, so the checks do not depend on how long the storage behind the pointer keeps
  // this time.
  const std::tm now = *adjusted;
  const std::time_t last = std::time(nullptr);
  std::tm after{};
  ASSERT_NE(localtime_r(&last, &after), nullptr);
  auto sameDay = [&now](const std::tm& plain) {
    return now.tm_mday == plain.tm_mday && now.tm_mon == plain.tm_mon + 1 &&
           now.tm_year == plain.tm_year + 1900;
  };
  EXPECT_TRUE(sameDay(before) || sameDay(after))
      << now.tm_mday << "/" << now.tm_mon << "/" << now.tm_year;

  // The three printers write to stderr, so their text is collected as one block: one line of date
  // and time, nine of fields and one of compile date, 11 in all.
  CapturedOutput err(stderr);
  const int printed = PrintDateTime();
  const std::time_t calendar = PrintTimeFields();
  PrintCompileDate();
  const std::string text = err.Release();

  EXPECT_EQ(printed, 1);
  EXPECT_NE(calendar, static_cast<std::time_t>(-1));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A fatal check, because the lines are indexed up to 10 below.
  ASSERT_EQ(lines.size(), 11u) << text;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d/\d\d/\d{4} - \d\d:\d\d:\d\d)")))
      << lines[0];
  // Nine fields, each a number in eight columns and a label padded to 30.
  const char* labels[] = {"seconds",        "minutes",         "hours",
                          "day of month",   "months since Jan", "years from 1900",
                          "days since Sunday", "days since Jan 1", "Daylight Saving Time indicator"};
  // Eight columns of number, one blank and 30 of label make 39 characters, so the label starts at
  // offset 9. The minus sign is allowed because the daylight saving field is negative when
  // unknown.
  for (int i = 0; i < 9; ++i) {
    const std::string& line = lines[i + 1];
    EXPECT_EQ(line.size(), 39u) << line;
    EXPECT_TRUE(std::regex_match(line.substr(0, 9), std::regex(R"( *-?\d+ )"))) << line;
    EXPECT_EQ(line.substr(9, std::string(labels[i]).size()), labels[i]);
  }
  EXPECT_TRUE(std::regex_match(lines[10],
                               std::regex(R"(Compiled on \w{3} [ \d]\d \d{4} at \d\d:\d\d:\d\d)")))
      << lines[10];
}

}  // namespace
}  // namespace pelorvaine
