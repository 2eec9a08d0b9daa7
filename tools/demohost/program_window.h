// The demo plays the user of a word processor that a link started: it waits
// for the program's window, types into it, saves through its menu, answers
// its question boxes and closes it, all by window messages to the other
// process. Every wait has a bound, so a program that does not behave makes
// the demo say so and go on, never hang.
#pragma once

#include "frame/platform.h"

#include <span>

namespace demo {

// How long the demo gives the program for each step.
inline constexpr DWORD kWindowWaitMs = 20000;
inline constexpr DWORD kMessageWaitMs = 3000;

// A question box of the program and the button the demo pressed in it.
struct Question {
  std::string caption;
  std::string text;
  std::string answer;  // the button's text; "" when none of the wanted ones was there
};
using QuestionLog = std::vector<Question>;

// The program's main window once its title holds `titlePart` (the file it
// opened): a visible top-level window of the process that no other window
// owns. Null when none appeared within the time, or the process ended first.
HWND WaitForMainWindow(DWORD processId, HANDLE process, const char* titlePart, DWORD timeoutMs);

std::string WindowText(HWND window);

// The first child (at any depth) whose class name begins with `classPrefix`,
// compared without case; null when none.
HWND FindChildOfClass(HWND parent, const char* classPrefix);

// Puts the caret at the start of the edit control and types the text there,
// key by key (a line break as Enter). False when the control stopped answering.
bool TypeAtStart(HWND edit, const char* text);

// The command number of item `item` of popup `popup` in a menu of program
// file `programPath`, read from the program's resources: another process's
// menu handle cannot be read. 0 when no menu has it.
UINT MenuCommandOf(const char* programPath, const char* popup, const char* item);

// The program file of a running process; "" when it cannot be had.
std::string ProcessProgramPath(HANDLE process);

// Gives the window the menu command and waits until the file's last-write
// time has changed and the program has finished the command, answering
// question boxes on the way with the first of `answers` that the box offers.
// False when the file did not change within the time.
bool RunCommandUntilFileChanges(HWND window, DWORD processId, UINT command,
                                const std::string& path, std::span<const int> answers,
                                QuestionLog* asked);

// Closes the window as its close box does, and waits until the process has
// ended, answering question boxes on the way. False when it still runs.
bool CloseAndWaitForEnd(HWND window, DWORD processId, HANDLE process,
                        std::span<const int> answers, QuestionLog* asked);


}  // namespace demo
