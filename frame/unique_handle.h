// One move-only owner for every kind of system handle. The invalid value is
// part of the type, because the APIs disagree (CreateFile fails with
// INVALID_HANDLE_VALUE, most others with null). Closing keeps the thread's
// last error, so cleanup never hides the error being reported.
#pragma once

#include "frame/platform.h"

// Traits name the handle type, its invalid value and how it is closed.
template <typename Traits>
class UniqueAny {
 public:
  using T = typename Traits::Type;

  UniqueAny() = default;
  explicit UniqueAny(T value) : value_(value) {}
  ~UniqueAny() { reset(); }

  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;
  UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  T get() const { return value_; }
  bool valid() const { return value_ != Traits::Invalid(); }
  explicit operator bool() const { return valid(); }

  // For APIs that return the handle through an out parameter.
  T* put() {
    reset();
    return &value_;
  }

  T release() {
    T value = value_;
    value_ = Traits::Invalid();
    return value;
  }

  void reset(T value = Traits::Invalid()) {
    if (value_ != Traits::Invalid()) {
      DWORD error = GetLastError();
      Traits::Close(value_);
      SetLastError(error);
    }
    value_ = value;
  }

 private:
  T value_ = Traits::Invalid();
};

template <typename HandleType, auto CloseFunction>
struct NullInvalidTraits {
  using Type = HandleType;
  static Type Invalid() { return Type{}; }
  static void Close(Type value) { CloseFunction(value); }
};

struct FileHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type value) { CloseHandle(value); }
};

namespace handle_detail {
inline void CloseKey(HKEY key) { RegCloseKey(key); }
inline void CloseModule(HMODULE module) { FreeLibrary(module); }
inline void CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }
inline void CloseGlobal(HGLOBAL block) { GlobalFree(block); }
inline void CloseIcon(HICON icon) { DestroyIcon(icon); }
inline void CloseGdiObject(HGDIOBJ object) { DeleteObject(object); }
inline void CloseMenu(HMENU menu) { DestroyMenu(menu); }
inline void CloseThreadTimer(UINT_PTR timer) { KillTimer(nullptr, timer); }
}  // namespace handle_detail

using UniqueKey = UniqueAny<NullInvalidTraits<HKEY, handle_detail::CloseKey>>;
using UniqueModule = UniqueAny<NullInvalidTraits<HMODULE, handle_detail::CloseModule>>;
using UniqueHandle = UniqueAny<NullInvalidTraits<HANDLE, handle_detail::CloseKernelHandle>>;
using UniqueFile = UniqueAny<FileHandleTraits>;
using UniqueGlobal = UniqueAny<NullInvalidTraits<HGLOBAL, handle_detail::CloseGlobal>>;
using UniqueIcon = UniqueAny<NullInvalidTraits<HICON, handle_detail::CloseIcon>>;
using UniqueGdiObject = UniqueAny<NullInvalidTraits<HGDIOBJ, handle_detail::CloseGdiObject>>;
using UniqueMenu = UniqueAny<NullInvalidTraits<HMENU, handle_detail::CloseMenu>>;
using UniqueThreadTimer = UniqueAny<NullInvalidTraits<UINT_PTR, handle_detail::CloseThreadTimer>>;

// A lock on a movable global block, released with the owner.
class ScopedGlobalLock {
 public:
  explicit ScopedGlobalLock(HGLOBAL block) : block_(block), data_(block ? GlobalLock(block) : nullptr) {}
  ~ScopedGlobalLock() {
    if (data_) GlobalUnlock(block_);
  }
  ScopedGlobalLock(const ScopedGlobalLock&) = delete;
  ScopedGlobalLock& operator=(const ScopedGlobalLock&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL block_;
  void* data_;
};
