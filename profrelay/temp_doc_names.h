// The rules of profrelay's temporary file names, without any system state:
// "<directory>\<prefix><nnnn><extension>", where the prefix has at most
// three characters, the number runs from 1 to 9999 in four digits, and the
// extension is a period and up to three characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/function_ref.h"

namespace temp_doc_names {

inline constexpr int kFirstNumber = 1;
inline constexpr int kLastNumber = 9999;
inline constexpr size_t kPrefixSize = 4;     // three characters and the zero
inline constexpr size_t kDottedExtensionSize = 5;  // the period, three characters, the zero
inline constexpr char kDefaultPrefix[] = "ABC";
inline constexpr char kDefaultExtension[] = ".tmp";
// Numbers whose file could not be created for a passing reason (another
// process holds or locks it, or made it meanwhile) are skipped this often
// in one search; the next such number ends the search.
inline constexpr int kMaxPassingFailures = 1000;

// Where the directory comes from, by the value of TEMP.
enum class DirectorySource {
  kTempValue,         // TEMP has a colon as its second character: its full path
  kSystemTemp,        // TEMP set otherwise: the system's temporary path
  kWindowsDirectory,  // TEMP missing or empty: the Windows directory's TEMP
};
DirectorySource ChooseDirectorySource(const char* tempValue);

// "<prefix><nnnn><extension>" appended to directory (which ends in a
// backslash) into out; false, and out "", when it does not fit `size` bytes.
bool FormatPath(const char* directory, const char* prefix, int number, const char* extension,
                char* out, size_t size);

// What a try of one number found.
enum class Probe {
  kClaimed,  // the file was free and is ours
  kTaken,    // a file of that name exists
  kPassing,  // creating it failed for a passing reason
  kFailed,   // creating it failed otherwise: the search ends
};

// The first number from `start` (0 means the first) that probe claims, or 0
// when none does: the numbers end at kLastNumber, a failure ends the search,
// and so does the passing failure after kMaxPassingFailures of them.
int FindFreeNumber(int start, FunctionRef<Probe(int number)> probe);

}  // namespace temp_doc_names
