/*
 * Creates a bitmap whose pixels GDI and the program share, and saves it as a .bmp file. The
 * constructor builds header_ and creates the bitmap from it; WriteBmp later writes that same
 * header_ before the pixels, so the file describes them as they lie in memory.
 */
#include "tools/pictures/picture_file.h"

#include <cstddef>

#include "icons/icon_bytes.h"

namespace pictures {
namespace {

// The layout of a .bmp file as every reader takes it.
static_assert(sizeof(BITMAPFILEHEADER) == kBmpFileHeaderSize);
// Holds only with two-byte packing; natural alignment would move bfSize to offset 4.
static_assert(offsetof(BITMAPFILEHEADER, bfSize) == 2);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(sizeof(BITMAPINFOHEADER) == 40);

constexpr WORD kBmpSignature = 0x4D42;  // "BM"
constexpr WORD kBitsPerPixel = 24;

// Each row of a device-independent bitmap fills whole 32-bit words.
DWORD RowBytes(int width) { return ((static_cast<DWORD>(width) * kBitsPerPixel + 31) / 32) * 4; }

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

Picture::Picture(int width, int height) {
  header_.biSize = sizeof(header_);
  header_.biWidth = width;
  header_.biHeight = height;  // positive: bottom up, as the file keeps its rows
  header_.biPlanes = 1;
  header_.biBitCount = kBitsPerPixel;
  header_.biCompression = BI_RGB;
  // At 33 by 2 pixels, a row's 99 bytes are padded to 100, giving 200.
  header_.biSizeImage = RowBytes(width) * static_cast<DWORD>(height);
  BITMAPINFO info{};
  info.bmiHeader = header_;
  // The pixels belong to the bitmap and go with it, so bits_ is not freed separately.
  bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
}

bool Picture::WriteBmp(const std::string& path) const {
  if (!valid()) return false;
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = kBmpSignature;
  // No colour table at 24 bits: pixels start at 14 + 40 = 54.
  fileHeader.bfOffBits = sizeof(fileHeader) + sizeof(header_);
  fileHeader.bfSize = fileHeader.bfOffBits + header_.biSizeImage;
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && WriteAll(file.get(), &fileHeader, sizeof(fileHeader)) &&
         WriteAll(file.get(), &header_, sizeof(header_)) &&
         WriteAll(file.get(), bits_, header_.biSizeImage);
}

}  // namespace pictures
