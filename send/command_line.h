// The command line that starts a word processor on a file. Only standard
// headers: this builds natively too.
#pragma once

#include <cstddef>

// Between the program and the file: the line is "%s %s".
inline constexpr char kCommandLineSeparator[] = " ";

// "<program> <file>". A program that is a path to an existing file and holds
// a blank is put in double quotes, and so is a file path with a blank:
// unquoted, the system would try "C:\Program.exe" before the program meant,
// and the word processor would get the file as several arguments. A program
// text that is not such a path (a typed command with its own arguments, or
// one already quoted) stays as it is. False when the line does not fit.
bool BuildCommandLine(const char* program, bool programIsFile, const char* file, char* out,
                      size_t capacity);
