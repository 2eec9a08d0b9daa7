#include "tests/tools/dllink/dllink_run.h"

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "frame/unique_handle.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace dllinktest {
namespace {

// One argument as the C run-time splits a command line: in quotes, a quote
// inside as \", and the backslashes before a quote, the closing one too,
// doubled. Other backslashes stay as they are.
std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

UniqueFile InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  return UniqueFile(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::vector<std::string> RunResult::Lines() const {
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string RunResult::LineOf(const std::string& name) const {
  std::string start = "  ";
  start += name;
  start += ' ';
  for (const std::string& line : Lines()) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return {};
}

namespace {

// The process's exit code, -1 when it did not start.
int RunWithOutput(const std::vector<std::string>& arguments, HANDLE out, HANDLE err) {
  UniqueFile in = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string command = Quoted(devkit::BinPath("dllink.exe"));
  for (const std::string& argument : arguments) {
    command += ' ';
    command += Quoted(argument);
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

// The first program a test starts may start Wine's desktop process, which
// inherits the program's standard handles and keeps them long after: that
// first run writes to NUL, so no output file of a test stays open.
void StartWinesDesktopOnce() {
  static const bool started = [] {
    UniqueFile null = InheritableFile("NUL", GENERIC_WRITE, OPEN_EXISTING);
    return RunWithOutput({"--help"}, null.get(), null.get()) == 0;
  }();
  (void)started;
}

}  // namespace

RunResult RunDllink(const std::vector<std::string>& arguments,
                    const devkit::ScratchDirectory& scratch) {
  static int runs = 0;
  RunResult result;
  if (!scratch.valid()) return result;
  StartWinesDesktopOnce();
  const std::string run = std::to_string(++runs);
  const std::string outPath = scratch.Path("out" + run + ".txt");
  const std::string errPath = scratch.Path("err" + run + ".txt");
  {
    UniqueFile out = InheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    UniqueFile err = InheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    result.exitCode = RunWithOutput(arguments, out.get(), err.get());
  }
  // The console streams end their lines with CR LF; compared here as LF.
  result.out = WithoutCarriageReturns(ReadWholeFile(outPath));
  result.err = WithoutCarriageReturns(ReadWholeFile(errPath));
  DeleteFileA(outPath.c_str());
  DeleteFileA(errPath.c_str());
  return result;
}

// ---------------------------------------------------------------------------

std::optional<KeptKeyTree::Node> ReadKeyTree(HKEY root, const std::string& path) {
  UniqueKey key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  KeptKeyTree::Node node;
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD nameLength = sizeof(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueA(key.get(), index, name, &nameLength, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    std::vector<BYTE> data(size);
    nameLength = sizeof(name);
    RegEnumValueA(key.get(), index, name, &nameLength, nullptr, &type, data.data(), &size);
    data.resize(size);
    node.values[name] = {type, std::move(data)};
  }
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof(name);
    if (RegEnumKeyExA(key.get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    std::string subkey = path;
    subkey += '\\';
    subkey += name;
    if (auto child = ReadKeyTree(root, subkey)) node.subkeys[name] = std::move(*child);
  }
  return node;
}

namespace {

void WriteTree(HKEY root, const std::string& path, const KeptKeyTree::Node& node) {
  UniqueKey key;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  for (const auto& [name, value] : node.values) {
    RegSetValueExA(key.get(), name.c_str(), 0, value.type, value.data.data(),
                   static_cast<DWORD>(value.data.size()));
  }
  for (const auto& [name, child] : node.subkeys) {
    std::string subkey = path;
    subkey += '\\';
    subkey += name;
    WriteTree(root, subkey, child);
  }
}

}  // namespace

KeptKeyTree::KeptKeyTree(HKEY root, std::string path)
    : root_(root), path_(std::move(path)), original_(ReadKeyTree(root_, path_)) {
  for (size_t end = 0; end != std::string::npos && !original_;) {
    end = path_.find('\\', end + 1);
    std::string prefix = path_.substr(0, end);
    if (!devkit::KeyExists(root_, prefix)) {
      firstMissing_ = prefix;
      break;
    }
  }
  devkit::DeleteKeyTree(root_, path_);
}

KeptKeyTree::~KeptKeyTree() {
  devkit::DeleteKeyTree(root_, path_);
  if (original_) WriteTree(root_, path_, *original_);
  if (!firstMissing_.empty()) devkit::DeleteKeyTree(root_, firstMissing_);
}

// ---------------------------------------------------------------------------

namespace {

const Json kNoValue;

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}

  std::optional<Json> Document() {
    auto value = Value();
    SkipBlanks();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && strchr(" \t\r\n", text_[at_]) != nullptr) ++at_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool TakeWord(const char* word) {
    size_t length = strlen(word);
    if (text_.compare(at_, length, word) != 0) return false;
    at_ += length;
    return true;
  }

  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return std::nullopt;
          unsigned long code = std::stoul(text_.substr(at_, 4), nullptr, 16);
          at_ += 4;
          if (code > 0xff) return std::nullopt;  // the tool writes 8-bit texts only
          out += static_cast<char>(code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<Json> Value() {
    SkipBlanks();
    if (at_ >= text_.size()) return std::nullopt;
    Json value;
    char c = text_[at_];
    if (c == '"') {
      auto text = String();
      if (!text) return std::nullopt;
      value.kind = Json::Kind::kString;
      value.text = *text;
    } else if (c == '{') {
      ++at_;
      value.kind = Json::Kind::kObject;
      if (Take('}')) return value;
      do {
        auto name = String();
        if (!name || !Take(':')) return std::nullopt;
        auto field = Value();
        if (!field) return std::nullopt;
        value.fields[*name] = std::move(*field);
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    } else if (c == '[') {
      ++at_;
      value.kind = Json::Kind::kArray;
      if (Take(']')) return value;
      do {
        auto item = Value();
        if (!item) return std::nullopt;
        value.items.push_back(std::move(*item));
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t used = 0;
      value.kind = Json::Kind::kNumber;
      value.number = std::stoll(text_.substr(at_), &used);
      at_ += used;
    } else if (TakeWord("true")) {
      value.kind = Json::Kind::kBool;
      value.boolean = true;
    } else if (TakeWord("false")) {
      value.kind = Json::Kind::kBool;
    } else if (TakeWord("null")) {
      value.kind = Json::Kind::kNull;
    } else {
      return std::nullopt;
    }
    return value;
  }

  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

const Json& Json::operator[](const std::string& name) const {
  auto it = fields.find(name);
  return it == fields.end() ? kNoValue : it->second;
}

const Json& Json::operator[](size_t index) const {
  return index < items.size() ? items[index] : kNoValue;
}

std::optional<Json> ParseJson(const std::string& text) { return JsonReader(text).Document(); }

}  // namespace dllinktest
