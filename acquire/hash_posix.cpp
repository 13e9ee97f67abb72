// SHA-256 by OpenSSL's EVP interface, for native builds (which run the tests).
#include <openssl/err.h>
#include <openssl/evp.h>

#include "acquire/hash.h"

namespace darvia {

namespace {

struct ContextFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// The call that failed and OpenSSL's own description of the first queued error.
Error openSslError(const char* call) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[256] = "no error queued";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  return Error::msg(std::string("SHA-256 di OpenSSL: ") + call + " non riuscita (" + text + ")");
}

class OpenSslSha256 final : public Sha256 {
 public:
  explicit OpenSslSha256(Context ctx) : ctx_(std::move(ctx)) {}

  Error update(std::span<const char> bytes) override {
    if (!ctx_) return spent();
    if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1)
      return openSslError("EVP_DigestUpdate");
    return {};
  }

  Result<std::array<std::uint8_t, 32>> finish() override {
    if (!ctx_) return spent();
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    const int ok = EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length);
    ctx_.reset();  // finished or failed, the context can't be fed again
    if (ok != 1) return openSslError("EVP_DigestFinal_ex");
    if (length != digest.size()) return Error::msg("SHA-256 di OpenSSL: impronta di lunghezza inattesa");
    return digest;
  }

 private:
  Context ctx_;
};

}  // namespace

Result<std::unique_ptr<Sha256>> newSha256() {
  Context ctx(EVP_MD_CTX_new());
  if (!ctx) return openSslError("EVP_MD_CTX_new");
  if (EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return openSslError("EVP_DigestInit_ex");
  return std::unique_ptr<Sha256>(std::make_unique<OpenSslSha256>(std::move(ctx)));
}

}  // namespace darvia
