// String helpers: owned-array replacement, white-space trims, the reason
// texts of open failures, and small date and time printers.
#include "support/strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelorvaine {

namespace {

// The cast keeps bytes above 0x7F where plain char is signed: 0xC3 would compare as -61 and count
// as white space, but as unsigned it is 195. The terminator also passes this test, so the forward
// loops check for it first.
bool IsWhiteSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

constexpr const char* kTabAndBlank = "\t ";

}  // namespace

// The copy is made before the old array goes: text may point into it.
void ReplaceString(char*& target, const char* text) {
  char* copy = nullptr;
  if (text != nullptr) {
    const std::size_t length = std::strlen(text);
    // If this allocation throws, target still holds its old array, because nothing has been freed
    // yet.
    copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
  }
  delete[] target;
  target = copy;
}

// Stops at the start of the text, so an all-white string ends up empty.
void TrimRightInPlace(char* text) {
  char* end = text + std::strlen(text);
  while (end > text && IsWhiteSpace(end[-1])) *--end = '\0';
}

// The result may point past the start of the buffer ("  ab " gives text + 2), so an owner must
// keep the original pointer for freeing.
char* TrimInPlace(char* text) {
  while (*text != '\0' && IsWhiteSpace(*text)) ++text;
  TrimRightInPlace(text);
  return text;
}

char* TrimCopy(const char* text) {
  while (*text != '\0' && IsWhiteSpace(*text)) ++text;
  // Copying after the leading skip makes the result the start of its own allocation, as free
  // requires.
  char* copy = strdup(text);
  if (copy != nullptr) TrimRightInPlace(copy);
  return copy;
}

std::string TrimLeft(const std::string& text) {
  const std::size_t first = text.find_first_not_of(kTabAndBlank);
  // Without the npos test, substr would throw for an empty or all-blank text.
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRight(const std::string& text) {
  const std::size_t last = text.find_last_not_of(kTabAndBlank);
  // last is an index, so the length is one more: "ab\t" gives last 1 and length 2.
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string Trim(const std::string& text) { return TrimRight(TrimLeft(text)); }

const char* UnknownErrorText() { return "Unknown error."; }

const char* SystemErrorText(int errorNumber) {
  return errorNumber != 0 ? std::strerror(errorNumber) : UnknownErrorText();
}

std::tm* CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return nullptr;
  std::tm* t = std::localtime(&now);
  if (t != nullptr) {
    // Adjusted in the shared record, so it no longer suits mktime or strftime, which expect months
    // from 0 and years from 1900.
    t->tm_mon += 1;
    t->tm_year += 1900;
  }
  return t;
}

int PrintDateTime() {
  const std::tm* t = CurrentLocalTime();
  if (t == nullptr) return 0;
  std::fprintf(stderr, "%02d/%02d/%04d - %02d:%02d:%02d\n", t->tm_mday, t->tm_mon, t->tm_year,
               t->tm_hour, t->tm_min, t->tm_sec);
  return 1;
}

std::time_t PrintTimeFields() {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return now;
  // Calls localtime directly because CurrentLocalTime would shift the month and year.
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return now;
  std::fprintf(stderr, "%8d seconds                       \n", t->tm_sec);
  std::fprintf(stderr, "%8d minutes                       \n", t->tm_min);
  std::fprintf(stderr, "%8d hours                         \n", t->tm_hour);
  std::fprintf(stderr, "%8d day of month                  \n", t->tm_mday);
  std::fprintf(stderr, "%8d months since Jan              \n", t->tm_mon);
  std::fprintf(stderr, "%8d years from 1900               \n", t->tm_year);
  std::fprintf(stderr, "%8d days since Sunday             \n", t->tm_wday);
  std::fprintf(stderr, "%8d days since Jan 1              \n", t->tm_yday);
  std::fprintf(stderr, "%8d Daylight Saving Time indicator\n", t->tm_isdst);
  return now;
}

void PrintCompileDate() { std::fprintf(stderr, "Compiled on %s at %s\n", __DATE__, __TIME__); }

}  // namespace pelorvaine
