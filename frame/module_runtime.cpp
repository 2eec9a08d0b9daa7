// What the link modules take of the C++ runtime in place of its throwing
// parts. The module code is compiled without exceptions; the library's own
// operator new and its std::__throw_* helpers would throw all the same and
// bring the runtime's exception objects, unwinder and thread support into
// the module. Linked into the modules only: the tests keep the runtime's own.
//
// Every allocation whose failure the modules handle asks for it with
// new (std::nothrow). The plain forms are left to the standard containers;
// as in any build without exceptions, what would have thrown ends the
// process (abort), for no handler could ever catch it.
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void Unrecoverable() { std::abort(); }

// operator new may not return null, and malloc(0) may.
void* Allocate(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  Unrecoverable();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// The helpers that std::string, std::vector and std::function call where
// they would throw.
namespace std {

void __throw_bad_alloc() { Unrecoverable(); }
void __throw_bad_array_new_length() { Unrecoverable(); }
void __throw_length_error(const char*) { Unrecoverable(); }
void __throw_logic_error(const char*) { Unrecoverable(); }
void __throw_out_of_range(const char*) { Unrecoverable(); }
void __throw_out_of_range_fmt(const char*, ...) { Unrecoverable(); }
void __throw_bad_function_call() { Unrecoverable(); }

}  // namespace std
