// The edit check's stamp of a file (send/file_time.h) and its content hash
// (send/content_hash.h) as the modules are built: every form of the hash
// this processor runs gives the xxHash package's own value, however the
// content is cut into pieces; and a changed byte anywhere in a file, also in
// a piece past the first, makes it an edit when its time and size are put
// back.
#include <gtest/gtest.h>
#include <windows.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <string>
#include <vector>

#include "devkit/scratch_files.h"
#include "send/content_hash.h"
#include "send/file_time.h"

namespace {

// Bytes that differ from piece to piece, so a piece hashed twice or left
// out changes the value.
std::vector<unsigned char> Content(size_t size) {
  std::vector<unsigned char> bytes(size);
  uint32_t state = 2027;
  for (unsigned char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(state >> 24);
  }
  return bytes;
}

struct Form {
  const char* name;
  const ContentHash::Forms* forms;
  bool runs;
};

std::vector<Form> FormsOfThisProcessor() {
  return {{"plain", &kPlainContentHash, true},
          {"SSE2", &kVectorContentHash, ProcessorHasVectorHash()},
          {"AVX2", &kAvx2ContentHash, ProcessorHasAvx2Hash()}};
}

uint64_t InPieces(const ContentHash::Forms& forms, const std::vector<unsigned char>& bytes,
                  size_t piece) {
  alignas(64) unsigned char state[ContentHash::kStateSize];
  forms.reset(state);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    forms.update(state, bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  return forms.digest(state);
}

TEST(ContentHash, EveryFormThisProcessorRunsGivesThePackagesValue) {
  // Lengths around the hash's own steps (16, 128, 240 bytes, its 1 KiB
  // stripes and 64 KiB of input) and the stamp's 64 KiB pieces.
  const size_t lengths[] = {0, 1, 16, 17, 128, 129, 240, 241, 1024, 1025, 65535, 65536, 65537,
                            (1u << 20) + 7};
  const size_t pieces[] = {1, 7, 64, 1000, 65536, SIZE_MAX};
  for (size_t length : lengths) {
    const std::vector<unsigned char> bytes = Content(length);
    const uint64_t expected = XXH3_64bits(bytes.data(), bytes.size());
    for (const Form& form : FormsOfThisProcessor()) {
      if (!form.runs) continue;
      for (size_t piece : pieces) {
        if (piece < 64 && length > 4096) continue;  // the short pieces show it on short texts
        EXPECT_EQ(InPieces(*form.forms, bytes, piece), expected)
            << form.name << " form, " << length << " bytes in pieces of " << piece;
      }
    }
  }
  ContentHash chosen;
  const std::vector<unsigned char> bytes = Content(100000);
  chosen.Update(bytes.data(), bytes.size());
  EXPECT_EQ(chosen.Digest(), XXH3_64bits(bytes.data(), bytes.size()));
}

uint64_t LastWriteOf(HANDLE file) {
  FILETIME time{};
  GetFileTime(file, nullptr, nullptr, &time);
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Changes the byte at `offset` and puts the last-write time back, as an
// editor that keeps the size and the time would leave the file.
bool ChangeByteKeepingTime(const std::string& path, size_t offset) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const uint64_t before = LastWriteOf(file);
  unsigned char byte = 0;
  DWORD done = 0;
  SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN);
  bool ok = ReadFile(file, &byte, 1, &done, nullptr) && done == 1;
  byte ^= 0x20;
  SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN);
  ok = ok && WriteFile(file, &byte, 1, &done, nullptr) && done == 1;
  FILETIME time{static_cast<DWORD>(before), static_cast<DWORD>(before >> 32)};
  ok = ok && SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return ok;
}

TEST(FileStamp, ItsHashIsThatOfTheWholeFile) {
  devkit::ScratchDirectory directory;
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{3 * 65536 + 5}}) {
    const std::vector<unsigned char> bytes = Content(size);
    const std::string path = directory.WriteFile("whole.txt", bytes);
    const FileStamp stamp = TakeFileStamp(path.c_str());
    ASSERT_TRUE(stamp.taken) << size;
    EXPECT_EQ(stamp.size, size);
    EXPECT_EQ(stamp.contentHash, XXH3_64bits(bytes.data(), bytes.size())) << size << " bytes";
  }
}

TEST(FileStamp, AChangedByteAnywhereIsAnEdit) {
  devkit::ScratchDirectory directory;
  const struct {
    size_t size;
    size_t offset;
  } cases[] = {{1, 0},         {65536, 0},         {65536, 65535},          {65537, 65536},
               {200005, 70000}, {200005, 131072}, {200005, 200004}};
  for (const auto& c : cases) {
    const std::string path = directory.WriteFile("edited.txt", Content(c.size));
    const FileStamp stamp = TakeFileStamp(path.c_str());
    ASSERT_TRUE(ChangeByteKeepingTime(path, c.offset));
    EXPECT_EQ(DeleteUnlessModified(path.c_str(), stamp), FileFate::kKeptAsModified)
        << c.size << " bytes, changed at " << c.offset;
    // Changed back, the file is as the stamp has it again, and goes.
    ASSERT_TRUE(ChangeByteKeepingTime(path, c.offset));
    EXPECT_EQ(DeleteUnlessModified(path.c_str(), stamp), FileFate::kDeleted)
        << c.size << " bytes, changed back at " << c.offset;
  }
}

}  // namespace
