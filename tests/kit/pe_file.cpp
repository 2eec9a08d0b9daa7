#include "tests/kit/pe_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace testkit {
namespace {

class PeImage {
 public:
  explicit PeImage(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  template <typename T>
  bool ReadAt(size_t offset, T* out) const {
    // Comparing the bytes left avoids the wraparound that offset + sizeof(T) could have. In a file
    // of 100 bytes, a 4-byte read passes at offset 96 and fails at 97.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return false;
    // Copied rather than cast, since an offset in the file need not be aligned for T.
    memcpy(out, bytes_.data() + offset, sizeof(T));
    return true;
  }

  // The text at a file offset, bounded by the file.
  bool TextAt(size_t offset, std::string* out) const {
    if (offset >= bytes_.size()) return false;
    const char* start = reinterpret_cast<const char*>(bytes_.data() + offset);
    size_t length = strnlen(start, bytes_.size() - offset);
    if (length == bytes_.size() - offset) return false;  // not terminated
    out->assign(start, length);
    return true;
  }

  void SetSections(std::vector<IMAGE_SECTION_HEADER> sections) { sections_ = std::move(sections); }

  // File offset of a relative virtual address; false when no section has it.
  bool Offset(uint32_t rva, size_t* offset) const {
    for (const IMAGE_SECTION_HEADER& s : sections_) {
      // Either size can be the larger one: raw data is padded to the file alignment, while
      // uninitialized data takes room only in memory.
      uint32_t extent = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < extent) {
        uint32_t delta = rva - s.VirtualAddress;
        // This part of the section has no bytes in the file. With VirtualAddress 0x1000,
        // VirtualSize 0x300 and SizeOfRawData 0x200, address 0x1250 fails here, while 0x1150 maps
        // to PointerToRawData + 0x150.
        if (delta >= s.SizeOfRawData) return false;
        *offset = s.PointerToRawData + delta;
        return true;
      }
    }
    return false;
  }

  bool TextAtRva(uint32_t rva, std::string* out) const {
    size_t offset = 0;
    return Offset(rva, &offset) && TextAt(offset, out);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  std::vector<IMAGE_SECTION_HEADER> sections_;
};

// Takes the summary as filled so far, so that the machine, magic and names read before the failure
// still reach the caller.
PeSummary Fail(PeSummary summary, const char* error) {
  summary.ok = false;
  summary.error = error;
  return summary;
}

bool ReadExports(const PeImage& image, const IMAGE_DATA_DIRECTORY& dir, PeSummary* summary) {
  if (dir.VirtualAddress == 0) return true;
  size_t offset = 0;
  IMAGE_EXPORT_DIRECTORY exports{};
  if (!image.Offset(dir.VirtualAddress, &offset) || !image.ReadAt(offset, &exports)) return false;
  size_t names = 0;
  if (exports.NumberOfNames > 0 && !image.Offset(exports.AddressOfNames, &names)) return false;
  for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
    uint32_t nameRva = 0;
    std::string name;
    if (!image.ReadAt(names + 4 * i, &nameRva) || !image.TextAtRva(nameRva, &name)) return false;
    summary->exportNames.push_back(name);
  }
  return true;
}

// The functions of one library: a null-ended list of words, each an ordinal
// (high bit set) or the address of a hint and a name.
bool ReadImportedFunctions(const PeImage& image, uint32_t listRva, PeSummary* summary) {
  size_t offset = 0;
  if (!image.Offset(listRva, &offset)) return false;
  for (;; offset += sizeof(uint32_t)) {
    uint32_t entry = 0;
    if (!image.ReadAt(offset, &entry)) return false;
    if (entry == 0) return true;
    std::string name;
    if (entry & IMAGE_ORDINAL_FLAG32) {
      name = "#";
      name += std::to_string(IMAGE_ORDINAL32(entry));
    } else if (!image.TextAtRva(entry + sizeof(uint16_t), &name)) {
      return false;
    }
    summary->importedFunctions.push_back(name);
  }
}

bool ReadImports(const PeImage& image, const IMAGE_DATA_DIRECTORY& dir, PeSummary* summary) {
  if (dir.VirtualAddress == 0) return true;
  size_t offset = 0;
  if (!image.Offset(dir.VirtualAddress, &offset)) return false;
  for (;; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR descriptor{};
    if (!image.ReadAt(offset, &descriptor)) return false;
    if (descriptor.Name == 0) return true;
    std::string name;
    if (!image.TextAtRva(descriptor.Name, &name)) return false;
    summary->importedDlls.push_back(name);
    const uint32_t list =
        descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
    if (!ReadImportedFunctions(image, list, summary)) return false;
  }
}

}  // namespace

PeSummary ReadPeImage(const std::vector<uint8_t>& bytes) {
  PeSummary summary;
  PeImage image(bytes);
  IMAGE_DOS_HEADER dos{};
  if (!image.ReadAt(0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
    return Fail(summary, "no DOS header");
  }
  size_t nt = static_cast<size_t>(static_cast<uint32_t>(dos.e_lfanew));
  DWORD signature = 0;
  IMAGE_FILE_HEADER file{};
  if (!image.ReadAt(nt, &signature) || signature != IMAGE_NT_SIGNATURE ||
      !image.ReadAt(nt + 4, &file)) {
    return Fail(summary, "no PE header");
  }
  summary.machine = file.Machine;
  summary.characteristics = file.Characteristics;
  size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
  if (!image.ReadAt(optional, &summary.optionalMagic)) return Fail(summary, "no optional header");
  if (summary.optionalMagic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return Fail(summary, "not PE32");
  IMAGE_OPTIONAL_HEADER32 header{};
  if (file.SizeOfOptionalHeader < sizeof(header) || !image.ReadAt(optional, &header)) {
    return Fail(summary, "short optional header");
  }

  std::vector<IMAGE_SECTION_HEADER> sections(file.NumberOfSections);
  size_t sectionTable = optional + file.SizeOfOptionalHeader;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (!image.ReadAt(sectionTable + i * sizeof(IMAGE_SECTION_HEADER), &sections[i])) {
      return Fail(summary, "short section table");
    }
  }
  image.SetSections(std::move(sections));

  if (header.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) {
    return Fail(summary, "no data directories");
  }
  if (!ReadExports(image, header.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT], &summary)) {
    return Fail(summary, "damaged export table");
  }
  if (!ReadImports(image, header.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT], &summary)) {
    return Fail(summary, "damaged import table");
  }
  summary.ok = true;
  return summary;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  // Files that are empty or have 64 MiB (67108864 bytes) or more are not read and give an empty
  // result.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size()) {
      // A partial read is dropped, so callers get the whole file or nothing.
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

}  // namespace testkit
