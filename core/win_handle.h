#pragma once
// RAII for Win32 handles: one unique-handle template with a traits policy, one alias per kind.
// Closing preserves GetLastError, so an error code read after a failed call survives cleanup.
#include <windows.h>

#include <utility>

namespace darvia::win {

template <class Traits>
class UniqueHandle {
 public:
  using pointer = typename Traits::type;

  UniqueHandle() = default;
  explicit UniqueHandle(pointer h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  pointer get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::empty(); }
  pointer release() { return std::exchange(h_, Traits::empty()); }
  void reset(pointer h = Traits::empty()) {
    if (h_ != Traits::empty()) {
      const DWORD saved = GetLastError();
      Traits::close(h_);
      SetLastError(saved);
    }
    h_ = h;
  }
  // For Win32 out-parameters: releases the current handle and exposes the slot.
  pointer* put() {
    reset();
    return &h_;
  }

 private:
  pointer h_ = Traits::empty();
};

struct HandleTraits {  // kernel objects whose "none" is null: processes, threads, jobs, events
  using type = HANDLE;
  static type empty() { return nullptr; }
  static void close(type h) { CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFileW and friends: "none" is INVALID_HANDLE_VALUE
  using type = HANDLE;
  static type empty() { return INVALID_HANDLE_VALUE; }
  static void close(type h) { CloseHandle(h); }
};
struct ScHandleTraits {
  using type = SC_HANDLE;
  static type empty() { return nullptr; }
  static void close(type h) { CloseServiceHandle(h); }
};
struct ModuleTraits {
  using type = HMODULE;
  static type empty() { return nullptr; }
  static void close(type h) { FreeLibrary(h); }
};
struct RegKeyTraits {
  using type = HKEY;
  static type empty() { return nullptr; }
  static void close(type h) { RegCloseKey(h); }
};
struct LocalMemTraits {
  using type = HLOCAL;
  static type empty() { return nullptr; }
  static void close(type h) { LocalFree(h); }
};
struct FindHandleTraits {
  using type = HANDLE;
  static type empty() { return INVALID_HANDLE_VALUE; }
  static void close(type h) { FindClose(h); }
};

using Handle = UniqueHandle<HandleTraits>;
using FileHandle = UniqueHandle<FileHandleTraits>;
using ScHandle = UniqueHandle<ScHandleTraits>;
using Module = UniqueHandle<ModuleTraits>;
using RegKey = UniqueHandle<RegKeyTraits>;
using LocalMem = UniqueHandle<LocalMemTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;

// Runs a callable on scope exit unless dismissed.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() {
    if (active_) f_();
  }
  void dismiss() { active_ = false; }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
  bool active_ = true;
};

}  // namespace darvia::win
