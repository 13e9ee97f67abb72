// SHA-256 by Windows' CNG: bcrypt.dll is not one of the KnownDLLs, so it is bound at run time
// from the system folder.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "acquire/hash.h"
#include "core/number_text.h"
#include "core/sysdll_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {

struct CngApi {
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithm = nullptr;
  decltype(&BCryptCloseAlgorithmProvider) closeAlgorithm = nullptr;
  decltype(&BCryptCreateHash) createHash = nullptr;
  decltype(&BCryptHashData) hashData = nullptr;
  decltype(&BCryptFinishHash) finishHash = nullptr;
  decltype(&BCryptDestroyHash) destroyHash = nullptr;

  bool complete() const {
    return openAlgorithm && closeAlgorithm && createHash && hashData && finishHash && destroyHash;
  }
};

const CngApi& api() {
  static const CngApi loaded = [] {
    constexpr const wchar_t* dll = L"bcrypt.dll";
    CngApi a;
    a.openAlgorithm = win::systemProc<decltype(a.openAlgorithm)>(dll, "BCryptOpenAlgorithmProvider");
    a.closeAlgorithm = win::systemProc<decltype(a.closeAlgorithm)>(dll, "BCryptCloseAlgorithmProvider");
    a.createHash = win::systemProc<decltype(a.createHash)>(dll, "BCryptCreateHash");
    a.hashData = win::systemProc<decltype(a.hashData)>(dll, "BCryptHashData");
    a.finishHash = win::systemProc<decltype(a.finishHash)>(dll, "BCryptFinishHash");
    a.destroyHash = win::systemProc<decltype(a.destroyHash)>(dll, "BCryptDestroyHash");
    return a;
  }();
  return loaded;
}

struct AlgorithmTraits {
  using type = BCRYPT_ALG_HANDLE;
  static type empty() { return nullptr; }
  static void close(type h) { api().closeAlgorithm(h, 0); }
};
struct HashTraits {
  using type = BCRYPT_HASH_HANDLE;
  static type empty() { return nullptr; }
  static void close(type h) { api().destroyHash(h); }
};
using Algorithm = win::UniqueHandle<AlgorithmTraits>;
using Hash = win::UniqueHandle<HashTraits>;

// CNG reports NTSTATUS values, which the system's message table does not describe: the message
// names the call and the status.
Error cngError(const char* call, NTSTATUS status) {
  return Error::msg(std::string("SHA-256 di Windows: ") + call + " non riuscita (NTSTATUS 0x" +
                    hexPadded(static_cast<std::uint32_t>(status), 8, true) + ")");
}

class CngSha256 final : public Sha256 {
 public:
  CngSha256(Algorithm algorithm, Hash hash) : algorithm_(std::move(algorithm)), hash_(std::move(hash)) {}

  Error update(std::span<const char> bytes) override {
    if (!hash_) return spent();
    while (!bytes.empty()) {
      const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
      // CNG only reads the input, though its parameter is not const.
      auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
      const NTSTATUS status = api().hashData(hash_.get(), data, chunk, 0);
      if (!BCRYPT_SUCCESS(status)) return cngError("BCryptHashData", status);
      bytes = bytes.subspan(chunk);
    }
    return {};
  }

  Result<std::array<std::uint8_t, 32>> finish() override {
    if (!hash_) return spent();
    std::array<std::uint8_t, 32> digest{};
    const NTSTATUS status =
        api().finishHash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
    hash_.reset();  // finished or failed, the hash object can't be fed again
    if (!BCRYPT_SUCCESS(status)) return cngError("BCryptFinishHash", status);
    return digest;
  }

 private:
  // Declared first, destroyed last: the hash object belongs to the algorithm provider.
  Algorithm algorithm_;
  Hash hash_;
};

}  // namespace

Result<std::unique_ptr<Sha256>> newSha256() {
  if (!api().complete()) return windowsError(ERROR_PROC_NOT_FOUND);
  Algorithm algorithm;
  NTSTATUS status = api().openAlgorithm(algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) return cngError("BCryptOpenAlgorithmProvider", status);
  // No object buffer: CNG keeps the hash object itself.
  Hash hash;
  status = api().createHash(algorithm.get(), hash.put(), nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return cngError("BCryptCreateHash", status);
  return std::unique_ptr<Sha256>(std::make_unique<CngSha256>(std::move(algorithm), std::move(hash)));
}

}  // namespace darvia
