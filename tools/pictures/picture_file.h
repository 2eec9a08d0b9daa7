// A picture drawn in memory: a 24-bit device-independent bitmap that GDI
// draws into and that is written out as a .bmp file.
#pragma once

#include "frame/platform.h"

#include "frame/unique_handle.h"

namespace pictures {

class Picture {
 public:
  Picture(int width, int height);

  bool valid() const { return bitmap_.valid() && bits_ != nullptr; }
  // To select into a memory device context.
  HGDIOBJ bitmap() const { return bitmap_.get(); }
  // The file header, the information header and the bits, rows bottom up.
  bool WriteBmp(const std::string& path) const;

 private:
  BITMAPINFOHEADER header_{};
  UniqueGdiObject bitmap_;
  void* bits_ = nullptr;
};

}  // namespace pictures
