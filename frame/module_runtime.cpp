// What the link modules take in place of the C and C++ runtimes' start-up
// and of the C++ runtime's throwing parts. Linked into the modules only:
// the tests keep the runtimes' own.
//
// The start-up: the modules are linked without the runtime's start files,
// whose library entry brings thread-local storage callbacks, critical
// sections and the run-time relocator into a module that uses none of them.
// The entry here runs the static constructors, then DllMain; at unload
// DllMain, then the functions registered with atexit.
//
// The throwing parts: the module code is compiled without exceptions; the
// library's own operator new and its std::__throw_* helpers would throw all
// the same and bring the runtime's exception objects, unwinder and thread
// support into the module. The module code allocates only with
// new (std::nothrow) and refuses the step whose memory it did not get; the
// plain forms and the helpers are here for a standard container that code
// may come to use, and as in any build without exceptions what would have
// thrown then ends the process (abort), for no handler could catch it.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "frame/banned_calls.h"

// GCC's runner of the static constructors (it registers their destructors
// with atexit), and the library entry point of link_exports.h.
extern "C" void __main();
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

// The functions registered with atexit, run in reverse at unload: the
// destructors of the static objects, a handful.
constexpr int kMaxExitFunctions = 32;
void (*exitFunctions[kMaxExitFunctions])();
int exitFunctionCount = 0;

void RunExitFunctions() {
  while (exitFunctionCount > 0) exitFunctions[--exitFunctionCount]();
}

[[noreturn]] void Unrecoverable() { std::abort(); }

// operator new may not return null, and malloc(0) may.
void* Allocate(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

}  // namespace

// The entry point the modules are linked with (-Wl,--entry).
extern "C" BOOL WINAPI LinkModuleEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) __main();
  const BOOL result = DllMain(instance, reason, reserved);
  if (reason == DLL_PROCESS_DETACH) RunExitFunctions();
  return result;
}

// Registered functions belong to this module and run when it is unloaded,
// not at the end of the host process, after the module is gone.
extern "C" int atexit(void (*function)()) {
  if (exitFunctionCount == kMaxExitFunctions) return -1;
  exitFunctions[exitFunctionCount++] = function;
  return 0;
}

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
