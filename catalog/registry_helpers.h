// Registry, file-association and path helpers beneath the application
// locator and the icon code. Stateless; every buffer belongs to the caller,
// and every key a helper opens is closed before it returns.
#pragma once

#include "frame/platform.h"

inline constexpr char kFlowLinksKeyPath[] = "SOFTWARE\\Brightmoor\\PersistentData\\FlowLinks";
inline constexpr char kTextCategory[] = "Text";
inline constexpr size_t kFlowLinkKeyPathSize = 255;

// What differs in profrelay's forms of the helpers.
struct PathRules {
  bool shortenProgramPath;  // FindAssociatedProgram turns the program into its 8.3 form
  bool closeOpenQuote;      // TrimAfterExe appends a missing closing quote
  bool directoriesExist;    // FileExists counts a directory as existing
};
inline constexpr PathRules kOcrRelayPathRules{true, true, true};
inline constexpr PathRules kProfRelayPathRules{false, false, false};

// kFlowLinksKeyPath\category\name into out; 0 without writing when an
// argument is null or the path is longer than size - 2.
int FlowLinkKeyPath(const char* category, const char* name, char* out, size_t size);
// The value (or the default when it cannot be read) in out; its length.
size_t ReadLinkString(const char* keyPath, const char* valueName, const char* defaultText,
                      char* out, size_t size);
int ReadLinkInt(const char* keyPath, const char* valueName, int defaultValue);
int ReadRegString(const char* subkey, const char* name, char* out, size_t size);
int WriteRegString(HKEY root, const char* subkey, const char* name, const char* text);
int DeleteRegValue(HKEY root, const char* subkey, const char* name);
// A double-null list of the subkeys, sorted case-insensitively: the count,
// -1 when they do not fit, 0 on failure.
int EnumSubkeysSorted(HKEY root, const char* subkey, char* out, size_t size);
int FindAssociatedProgram(const char* className, char* out, size_t size,
                          const PathRules& rules = kOcrRelayPathRules);
// text lives in a buffer of capacity bytes.
void TrimAfterExe(char* text, size_t capacity, const PathRules& rules = kOcrRelayPathRules);
void ToShortPath(char* text, size_t capacity);
int FileExists(const char* path, const PathRules& rules = kOcrRelayPathRules);
void CutToDirectory(char* path);
