#include "acquire/machine_root_win.h"

#include "core/sysdll_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {

template <typename Fn>
Fn crypt32(const char* name) {
  return win::systemProc<Fn>(L"crypt32.dll", name);
}

}  // namespace

bool inMachineRoot(PCCERT_CONTEXT root) {
  static const auto openStore = crypt32<decltype(&CertOpenStore)>("CertOpenStore");
  static const auto closeStore = crypt32<decltype(&CertCloseStore)>("CertCloseStore");
  static const auto find = crypt32<decltype(&CertFindCertificateInStore)>("CertFindCertificateInStore");
  static const auto release = crypt32<decltype(&CertFreeCertificateContext)>("CertFreeCertificateContext");
  if (!openStore || !closeStore || !find || !release || root == nullptr) return false;
  HCERTSTORE store = openStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0,
      CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG, L"Root");
  if (store == nullptr) return false;
  win::ScopeExit closing([&] { closeStore(store, 0); });
  PCCERT_CONTEXT found =
      find(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_EXISTING, root, nullptr);
  if (found == nullptr) return false;
  release(found);
  return true;
}

Error chainOnMachineRoots(PCCERT_CONTEXT cert, HCERTSTORE extra) {
  static const auto getChain = crypt32<decltype(&CertGetCertificateChain)>("CertGetCertificateChain");
  static const auto freeChain = crypt32<decltype(&CertFreeCertificateChain)>("CertFreeCertificateChain");
  if (!getChain || !freeChain) return windowsError(ERROR_PROC_NOT_FOUND);
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // HCCE_LOCAL_MACHINE: the machine's chain engine, which looks at none of the user's stores.
  if (!getChain(HCCE_LOCAL_MACHINE, cert, nullptr, extra, &para, 0, nullptr, &chain) || chain == nullptr)
    return lastWindowsError();
  win::ScopeExit freeing([&] { freeChain(chain); });
  constexpr DWORD kRevocation =
      CERT_TRUST_IS_REVOKED | CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
  const CERT_SIMPLE_CHAIN* simple = chain->cChain > 0 ? chain->rgpChain[0] : nullptr;
  const bool faultless = (chain->TrustStatus.dwErrorStatus & ~kRevocation) == 0;
  if (!faultless || simple == nullptr || simple->cElement == 0 ||
      !inMachineRoot(simple->rgpElement[simple->cElement - 1]->pCertContext))
    return Error::msg("il certificato del server non porta a una radice di cui si fida il computer");
  return {};
}

}  // namespace darvia
