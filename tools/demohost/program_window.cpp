#include "tools/demohost/program_window.h"

#include "frame/unique_handle.h"

namespace demo {
namespace {

constexpr DWORD kPollMs = 50;
// A box whose button was pressed may take a moment to go; it is not
// answered twice within this time.
constexpr DWORD kAnswerGapMs = 500;
constexpr char kDialogClass[] = "#32770";

DWORD ProcessOf(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId;
}

std::string ClassOf(HWND window) {
  char name[128] = {};
  int length = GetClassNameA(window, name, sizeof(name));
  return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t length = strlen(prefix);
  return text.size() >= length && _strnicmp(text.c_str(), prefix, length) == 0;
}

struct WindowSearch {
  DWORD processId;
  const char* classPrefix;
  std::vector<HWND> found;
};

BOOL CALLBACK NoteWindowOfProcess(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  if (ProcessOf(window) == search->processId && IsWindowVisible(window)) {
    search->found.push_back(window);
  }
  return TRUE;
}

BOOL CALLBACK NoteWindowOfClass(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  if (StartsWithNoCase(ClassOf(window), search->classPrefix)) search->found.push_back(window);
  return TRUE;
}

// The visible top-level windows of a process, in z order.
std::vector<HWND> TopLevelWindowsOf(DWORD processId) {
  WindowSearch search{processId, nullptr, {}};
  EnumWindows(NoteWindowOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Every child at any depth whose class name begins with the prefix.
std::vector<HWND> ChildrenOfClass(HWND parent, const char* classPrefix) {
  WindowSearch search{0, classPrefix, {}};
  EnumChildWindows(parent, NoteWindowOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool HasEnded(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

// A menu item's or button's label as it reads: without its mnemonic marks
// and without the shortcut after the tab ("&Save\tCtrl+S" reads "Save").
std::string ReadableLabel(const char* label) {
  std::string readable;
  for (const char* c = label; *c != '\0' && *c != '\t'; ++c) {
    if (*c != '&') readable += *c;
  }
  return readable;
}

std::string ItemLabel(HMENU menu, int position) {
  char label[128] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), label, sizeof(label), MF_BYPOSITION);
  return ReadableLabel(label);
}

// The position of the item labelled `label` in the menu; -1 when none.
int ItemNamed(HMENU menu, const char* label) {
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (lstrcmpiA(ItemLabel(menu, position).c_str(), label) == 0) return position;
  }
  return -1;
}

struct MenuSearch {
  const char* popup;
  const char* item;
  UINT command = 0;
};

BOOL CALLBACK SearchMenuResource(HMODULE module, LPCSTR, LPSTR name, LONG_PTR data) {
  auto* search = reinterpret_cast<MenuSearch*>(data);
  UniqueMenu menu(LoadMenuA(module, name));
  if (!menu) return TRUE;
  int popup = ItemNamed(menu.get(), search->popup);
  HMENU items = popup >= 0 ? GetSubMenu(menu.get(), popup) : nullptr;
  int item = items ? ItemNamed(items, search->item) : -1;
  if (item < 0) return TRUE;
  UINT command = GetMenuItemID(items, item);
  if (command == static_cast<UINT>(-1)) return TRUE;
  search->command = command;
  return FALSE;
}

FILETIME LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return FILETIME{};
  return data.ftLastWriteTime;
}

uint64_t Ticks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A box's question: the longest text among its static controls (the icon
// is a static control too).
std::string QuestionText(HWND box) {
  std::string longest;
  for (HWND control : ChildrenOfClass(box, "Static")) {
    std::string text = WindowText(control);
    if (text.size() > longest.size()) longest = text;
  }
  return longest;
}

// Presses the first of the wanted buttons that a question box of the process
// offers, as a click on it would. False when no box is open.
bool AnswerOpenQuestion(DWORD processId, std::span<const int> answers, QuestionLog* asked) {
  for (HWND window : TopLevelWindowsOf(processId)) {
    if (ClassOf(window) != kDialogClass) continue;
    Question question{WindowText(window), QuestionText(window), ""};
    for (int id : answers) {
      HWND button = GetDlgItem(window, id);
      if (button == nullptr || !IsWindowEnabled(button)) continue;
      question.answer = ReadableLabel(WindowText(button).c_str());
      PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
      break;
    }
    if (asked) asked->push_back(question);
    if (question.answer.empty()) PostMessageA(window, WM_CLOSE, 0, 0);
    return true;
  }
  return false;
}

// Waits until `done` holds, answering question boxes meanwhile.
template <typename Done>
bool WaitAnswering(DWORD processId, std::span<const int> answers, QuestionLog* asked,
                   DWORD timeoutMs, Done done) {
  DWORD start = GetTickCount();
  DWORD lastAnswer = start - kAnswerGapMs;
  while (!done()) {
    DWORD now = GetTickCount();
    if (now - start >= timeoutMs) return false;
    if (now - lastAnswer >= kAnswerGapMs && AnswerOpenQuestion(processId, answers, asked)) {
      lastAnswer = now;
    }
    Sleep(kPollMs);
  }
  return true;
}

}  // namespace

std::string WindowText(HWND window) {
  char text[512] = {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, kMessageWaitMs, &length)) {
    return "";
  }
  return std::string(text, std::min<size_t>(length, sizeof(text) - 1));
}

HWND WaitForMainWindow(DWORD processId, HANDLE process, const char* titlePart, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs && !HasEnded(process)) {
    for (HWND window : TopLevelWindowsOf(processId)) {
      if (GetWindow(window, GW_OWNER) != nullptr || ClassOf(window) == kDialogClass) continue;
      if (WindowText(window).find(titlePart) != std::string::npos) return window;
    }
    Sleep(kPollMs);
  }
  return nullptr;
}

HWND FindChildOfClass(HWND parent, const char* classPrefix) {
  std::vector<HWND> children = ChildrenOfClass(parent, classPrefix);
  return children.empty() ? nullptr : children.front();
}

bool TypeAtStart(HWND edit, const char* text) {
  DWORD_PTR result = 0;
  auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageTimeoutA(edit, message, wParam, lParam, SMTO_ABORTIFHUNG, kMessageWaitMs,
                               &result) != 0;
  };
  if (!send(EM_SETSEL, 0, 0)) return false;
  for (const char* c = text; *c != '\0'; ++c) {
    char key = *c == '\n' ? '\r' : *c;
    if (!send(WM_CHAR, static_cast<unsigned char>(key), 1)) return false;
  }
  return true;
}

UINT MenuCommandOf(const char* programPath, const char* popup, const char* item) {
  UniqueModule program(LoadLibraryExA(programPath, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!program) return 0;
  MenuSearch search{popup, item};
  EnumResourceNamesA(program.get(), RT_MENU, SearchMenuResource,
                     reinterpret_cast<LONG_PTR>(&search));
  return search.command;
}

std::string ProcessProgramPath(HANDLE process) {
  char path[MAX_PATH] = {};
  DWORD length = sizeof(path);
  if (!QueryFullProcessImageNameA(process, 0, path, &length)) return "";
  return std::string(path, length);
}

bool RunCommandUntilFileChanges(HWND window, DWORD processId, UINT command,
                                const std::string& path, std::span<const int> answers,
                                QuestionLog* asked) {
  uint64_t before = Ticks(LastWriteTime(path));
  // Posted, not sent: a question box would hold a sent message until it is
  // answered, and the demo is the one to answer it.
  if (!PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0)) return false;
  if (!WaitAnswering(processId, answers, asked, kWindowWaitMs,
                     [&] { return Ticks(LastWriteTime(path)) != before; })) {
    return false;
  }
  // The file may still be being written; the program answers this empty
  // message only once it has finished the command.
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kWindowWaitMs, &result);
  return true;
}

bool CloseAndWaitForEnd(HWND window, DWORD processId, HANDLE process,
                        std::span<const int> answers, QuestionLog* asked) {
  if (!PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0)) return HasEnded(process);
  return WaitAnswering(processId, answers, asked, kWindowWaitMs,
                       [&] { return HasEnded(process); });
}

}  // namespace demo
