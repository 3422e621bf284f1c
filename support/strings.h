// String helpers: owned-array replacement, white-space trims, the reason
// texts of open failures, and small date and time printers.
#ifndef PELORVAINE_SUPPORT_STRINGS_H
#define PELORVAINE_SUPPORT_STRINGS_H

#include <ctime>
#include <string>

namespace pelorvaine {

// Stores a new copy of text, or null when text is null, and frees the old
// array (array delete); text may point into the old array.
void ReplaceString(char*& target, const char* text);

// The in-place trims treat the blank and the ASCII control characters (byte
// values 1 to 32) as white space; bytes above 0x7F belong to the text, as in
// UTF-8 names.
// Returns the first kept character; trailing white space becomes terminators.
char* TrimInPlace(char* text);
void TrimRightInPlace(char* text);
// A trimmed copy made with strdup; release it with free.
char* TrimCopy(const char* text);

// The string-object trims drop tabs and blanks only.
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);

// "Unknown error.": the reason of an open failure when nothing better is
// known.
const char* UnknownErrorText();
// The system's reason for an error number (errno right after the failed
// call), or UnknownErrorText for 0.
const char* SystemErrorText(int errorNumber);

// The local time now, with the month as 1 to 12 and the full year stored in
// the record; null when the calendar time is not available. The record is
// the C library's shared one and is overwritten by the next call.
std::tm* CurrentLocalTime();
// "dd/mm/yyyy - hh:mm:ss" on standard error; 1, or 0 without a time.
int PrintDateTime();
// The nine broken-down time fields, unadjusted, on standard error; returns
// the calendar time, or -1 (and prints nothing) when it is not available.
std::time_t PrintTimeFields();
// "Compiled on <date> at <time>" of this module on standard error.
void PrintCompileDate();

}  // namespace pelorvaine

#endif
