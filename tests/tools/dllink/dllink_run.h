// What the dllink tests share: dllink.exe run as a real process with its
// output captured, the saved definitions' registry key kept and put back as
// it was, and a small JSON reader for the tool's --json documents.
#pragma once

#include "frame/platform.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devkit/scratch_files.h"

namespace dllinktest {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  // The lines of out, without their line ends.
  std::vector<std::string> Lines() const;
  // The first line of out that begins with "  " + name + a blank; "" when none.
  std::string LineOf(const std::string& name) const;
};

// bin/dllink.exe with the arguments (each quoted), waited for. Its output
// goes through files in `scratch`, removed again before this returns.
RunResult RunDllink(const std::vector<std::string>& arguments,
                    const devkit::ScratchDirectory& scratch);
// The same for another program of bin; one that has not ended after
// `seconds` is ended, and its exit code is -2: no run may hang a test.
RunResult RunProgram(const char* program, const std::vector<std::string>& arguments,
                     const devkit::ScratchDirectory& scratch, DWORD seconds = 60);

// A registry key's whole tree (values with their types and bytes, subkeys),
// taken when the object is made and put back when it goes; a key that did
// not exist is removed again, with the keys above it that did not exist
// either. The key starts out empty.
class KeptKeyTree {
 public:
  KeptKeyTree(HKEY root, std::string path);
  ~KeptKeyTree();
  KeptKeyTree(const KeptKeyTree&) = delete;
  KeptKeyTree& operator=(const KeptKeyTree&) = delete;

  struct Node {
    struct Value {
      DWORD type;
      std::vector<BYTE> data;
      bool operator==(const Value&) const = default;
    };
    std::map<std::string, Value> values;
    std::map<std::string, Node> subkeys;
    bool operator==(const Node&) const = default;
  };

 private:
  HKEY root_;
  std::string path_;
  std::optional<Node> original_;
  std::string firstMissing_;  // the highest key of the path that was missing
};

// A key's tree as KeptKeyTree keeps it; nullopt when the key is missing.
std::optional<KeptKeyTree::Node> ReadKeyTree(HKEY root, const std::string& path);

// A JSON value as the tool writes them: objects, arrays, strings (UTF-8),
// whole numbers and the three names.
struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  long long number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  const Json& operator[](const std::string& name) const;
  const Json& operator[](size_t index) const;
};
// The document, or nullopt when it is not exactly one JSON value (read by
// the nlohmann-json package, with nothing after it).
std::optional<Json> ParseJson(const std::string& text);

}  // namespace dllinktest
