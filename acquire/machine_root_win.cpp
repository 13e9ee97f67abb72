/*
 * Judges certificates by the local machine's Root store, through crypt32.dll functions looked up
 * at run time. chainOnMachineRoots has Windows build a chain, then hands the chain's last
 * certificate to inMachineRoot, which searches the store for it. Both share one table of function
 * pointers and refuse when it has a gap, so a missing function ends in failure and not in
 * acceptance.
 */
#include "acquire/machine_root_win.h"

#include "core/sysdll_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {

struct Crypt32 {
  decltype(&CertOpenStore) openStore;
  decltype(&CertCloseStore) closeStore;
  decltype(&CertFindCertificateInStore) find;
  decltype(&CertFreeCertificateContext) release;
  decltype(&CertGetCertificateChain) getChain;
  decltype(&CertFreeCertificateChain) freeChain;
  bool complete() const { return openStore && closeStore && find && release && getChain && freeChain; }
};

// Filled on the first call and shared from then on. A library or function that isn't found leaves
// null pointers, so callers test before they call. The initializers are positional: their order
// must follow the fields of Crypt32.
const Crypt32& crypt32() {
  static const Crypt32 loaded = [] {
    HMODULE m = win::systemLibrary(L"crypt32.dll");
    const auto proc = [m](const char* name) {
      return m == nullptr ? nullptr : reinterpret_cast<void*>(GetProcAddress(m, name));
    };
    return Crypt32{
        reinterpret_cast<decltype(&CertOpenStore)>(proc("CertOpenStore")),
        reinterpret_cast<decltype(&CertCloseStore)>(proc("CertCloseStore")),
        reinterpret_cast<decltype(&CertFindCertificateInStore)>(proc("CertFindCertificateInStore")),
        reinterpret_cast<decltype(&CertFreeCertificateContext)>(proc("CertFreeCertificateContext")),
        reinterpret_cast<decltype(&CertGetCertificateChain)>(proc("CertGetCertificateChain")),
        reinterpret_cast<decltype(&CertFreeCertificateChain)>(proc("CertFreeCertificateChain"))};
  }();
  return loaded;
}

}  // namespace

void freeCertificate(PCCERT_CONTEXT cert) {
  if (cert != nullptr && crypt32().release != nullptr) crypt32().release(cert);
}

bool inMachineRoot(PCCERT_CONTEXT root) {
  const Crypt32& c = crypt32();
  if (!c.complete() || root == nullptr) return false;
  HCERTSTORE store = c.openStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0,
      CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG, L"Root");
  if (store == nullptr) return false;
  // Looks for this exact certificate, not for one of the same name. A hit is a context that has to
  // be released; afterwards only whether it was null still counts.
  PCCERT_CONTEXT found =
      c.find(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_EXISTING, root, nullptr);
  freeCertificate(found);
  c.closeStore(store, 0);
  return found != nullptr;
}

Error chainOnMachineRoots(PCCERT_CONTEXT cert, HCERTSTORE extra) {
  const Crypt32& c = crypt32();
  if (!c.complete()) return windowsError(ERROR_PROC_NOT_FOUND);
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // HCCE_LOCAL_MACHINE: the machine's chain engine, which looks at none of the user's stores.
  if (!c.getChain(HCCE_LOCAL_MACHINE, cert, nullptr, extra, &para, 0, nullptr, &chain) || chain == nullptr)
    return lastWindowsError();
  // Masked out of the error status below: an unknown revocation status alone (0x40) leaves 0 and
  // passes, while an untrusted root (0x20) remains and fails.
  constexpr DWORD kRevocation =
      CERT_TRUST_IS_REVOKED | CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
  const CERT_SIMPLE_CHAIN* simple = chain->cChain > 0 ? chain->rgpChain[0] : nullptr;
  // The element count is tested before the index, since cElement - 1 would wrap round at 0. The
  // root's context belongs to the chain, so this must run before freeChain.
  const bool trusted = (chain->TrustStatus.dwErrorStatus & ~kRevocation) == 0 && simple != nullptr &&
                       simple->cElement > 0 &&
                       inMachineRoot(simple->rgpElement[simple->cElement - 1]->pCertContext);
  c.freeChain(chain);
  if (!trusted)
    return Error::msg("il certificato del server non porta a una radice di cui si fida il computer");
  return {};
}

}  // namespace darvia
