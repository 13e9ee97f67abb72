/*
 * Fills buffers from bcrypt.dll's generator, looked up at run time on the first fill; realRandom
 * hands out one shared instance that is never destroyed.
 */
#include <windows.h>

#include "core/random.h"
#include "core/sysdll_win.h"
#include "core/win_error.h"

namespace darvia {

namespace {

using BCryptGenRandomFn = LONG(WINAPI*)(void*, unsigned char*, ULONG, ULONG);
constexpr ULONG kUseSystemPreferredRng = 0x00000002;

class WinRandom final : public RandomSource {
 public:
  Error fill(std::span<unsigned char> out) override {
    static const auto gen = win::systemProc<BCryptGenRandomFn>(L"bcrypt.dll", "BCryptGenRandom");
    if (gen == nullptr) return windowsError(ERROR_PROC_NOT_FOUND);
    std::size_t done = 0;
    while (done < out.size()) {
      // ULONG has 32 bits, so large buffers go in pieces of at most 1 MiB: 2.5 MiB takes three
      // calls.
      const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1u << 20));
      const LONG status = gen(nullptr, out.data() + done, chunk, kUseSystemPreferredRng);
      // Negative NTSTATUS values are failures; the buffer may be partly filled by then.
      if (status < 0) return windowsError(static_cast<std::uint32_t>(status));
      done += chunk;
    }
    return {};
  }
};

}  // namespace

RandomSource& realRandom() {
  static auto* r = new WinRandom();
  return *r;
}

}  // namespace darvia
