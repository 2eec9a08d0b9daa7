/*
 * Runs a program of the bin directory with its standard output and error sent to files, and gives
 * both back as text with LF line ends. RunDllink goes through RunProgram, which numbers its files
 * with a static counter and lets RunWithOutput start the process and wait for it. Apart from that,
 * KeptKeyTree takes a registry key's tree with ReadKeyTree before it empties the key, and its
 * destructor writes that tree back. ParseJson copies a parsed document into plain Json values,
 * whose lookups give a shared null value for what is absent.
 */
#include "tests/tools/dllink/dllink_run.h"

#include "devkit/paths.h"
#include "devkit/registry_lists.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "frame/unique_handle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace dllinktest {
namespace {

// One argument as the C run-time splits a command line: in quotes, a quote
// inside as \", and the backslashes before a quote, the closing one too,
// doubled. Other backslashes stay as they are.
std::string Quoted(const std::string& text) {
  // For the text a\"b the quote follows 1 backslash, so 2 * 1 + 1 = 3 backslashes go before it. In
  // C:\dir the backslash comes before a letter and stays single.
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

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

UniqueFile InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable. Without it the child process could not use the handle as a
  // standard stream.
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
  // The blank after the name keeps "Pad" from matching the line of "Padding".
  std::string start = "  ";
  start += name;
  start += ' ';
  for (const std::string& line : Lines()) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return {};
}

namespace {

// The process's exit code, -1 when it did not start, -2 when it had to be
// ended.
int RunWithOutput(const char* program, const std::vector<std::string>& arguments, HANDLE out,
                  HANDLE err, DWORD seconds = 60) {
  UniqueFile in = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string command = Quoted(devkit::BinPath(program));
  for (const std::string& argument : arguments) {
    command += ' ';
    command += Quoted(argument);
  }
  PROCESS_INFORMATION process{};
  // With no application name given, Windows takes the program from the first quoted word of the
  // command. Handle inheritance has to be on for the three standard handles to reach the child.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, seconds * 1000) != WAIT_OBJECT_0) {
    // TerminateProcess returns before the process is gone. The second wait makes sure its handles
    // on the output files are closed when the caller reads and deletes them.
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    return -2;
  }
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
    // RunWithOutput is called directly: RunProgram would come back into this function while its
    // static is still being initialized.
    return RunWithOutput("dllink.exe", {"--help"}, null.get(), null.get()) == 0;
  }();
  (void)started;
}

}  // namespace

RunResult RunDllink(const std::vector<std::string>& arguments,
                    const devkit::ScratchDirectory& scratch) {
  return RunProgram("dllink.exe", arguments, scratch);
}

RunResult RunProgram(const char* program, const std::vector<std::string>& arguments,
                     const devkit::ScratchDirectory& scratch, DWORD seconds) {
  static int runs = 0;
  RunResult result;
  // The result still has its defaults here, exit code -1 and two empty texts, as for a program
  // that did not start.
  if (!scratch.valid()) return result;
  StartWinesDesktopOnce();
  const std::string run = std::to_string(++runs);
  const std::string outPath = scratch.Path("out" + run + ".txt");
  const std::string errPath = scratch.Path("err" + run + ".txt");
  {
    // Both handles close at the end of this block. They share no delete access, so DeleteFileA
    // below would fail while they are open.
    UniqueFile out = InheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    UniqueFile err = InheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    result.exitCode = RunWithOutput(program, arguments, out.get(), err.get(), seconds);
  }
  // The console streams end their lines with CR LF; compared here as LF.
  result.out = WithoutCarriageReturns(devkit::FileContents(outPath).value_or(""));
  result.err = WithoutCarriageReturns(devkit::FileContents(errPath).value_or(""));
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
  for (devkit::RegistryValue& value : devkit::KeyValues(key.get())) {
    node.values[value.name] = {value.type, std::move(value.data)};
  }
  for (const std::string& name : devkit::SubkeyNames(key.get())) {
    // A subkey that can't be opened is left out of the tree, and the rest is still read.
    if (auto child = ReadKeyTree(root, path + '\\' + name)) node.subkeys[name] = std::move(*child);
  }
  return node;
}

namespace {

// Adds to what the key holds and removes nothing, so the caller deletes the key first. A key that
// can't be created is skipped with all its subkeys.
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
  // Only for a key that was missing: tries longer and longer prefixes. For A\B\C with only A
  // present, A is found and A\B becomes firstMissing_. The last prefix is the whole path, since
  // find then gives npos.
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
  // Comes last because WriteTree or the test may have created keys on the way down. The name is
  // empty when the key existed at the start.
  if (!firstMissing_.empty()) devkit::DeleteKeyTree(root_, firstMissing_);
}

// ---------------------------------------------------------------------------

namespace {

// Returned by reference for absent names and indexes, so a chain such as
// doc["modules"][0]["module"] ends in a null value instead of failing.
const Json kNoValue;

Json FromParsed(const nlohmann::json& value) {
  Json out;
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      out.kind = Json::Kind::kBool;
      out.boolean = value.get<bool>();
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      out.kind = Json::Kind::kNumber;
      out.number = value.get<long long>();
      break;
    case nlohmann::json::value_t::string:
      out.kind = Json::Kind::kString;
      out.text = value.get<std::string>();
      break;
    case nlohmann::json::value_t::array:
      out.kind = Json::Kind::kArray;
      for (const auto& item : value) out.items.push_back(FromParsed(item));
      break;
    case nlohmann::json::value_t::object:
      out.kind = Json::Kind::kObject;
      for (const auto& [name, field] : value.items()) out.fields[name] = FromParsed(field);
      break;
    // Null and floating-point numbers stay kNull.
    default:
      break;
  }
  return out;
}

}  // namespace

const Json& Json::operator[](const std::string& name) const {
  auto it = fields.find(name);
  return it == fields.end() ? kNoValue : it->second;
}

const Json& Json::operator[](size_t index) const {
  return index < items.size() ? items[index] : kNoValue;
}

std::optional<Json> ParseJson(const std::string& text) {
  // One document: parse refuses anything after it, and a text that is not
  // UTF-8.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  // With exceptions turned off, a parse error comes back as a discarded value.
  if (parsed.is_discarded()) return std::nullopt;
  return FromParsed(parsed);
}

}  // namespace dllinktest
