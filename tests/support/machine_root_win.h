#pragma once
// Trusting a test root for the machine (the LOCAL_MACHINE Root store of the test prefix), or taking
// it out again. (Wine keeps a certificate's registry entry when it is deleted from a store: take a
// root out only where nothing later in the same prefix depends on its absence.)
#include <windows.h>

#include <wincrypt.h>

#include <string>

#include "tests/rustdesk/rdsim_win.h"

namespace darvia::testing {

inline bool trustForTheMachine(const std::string& derFile, bool add = true) {
  const std::string der = rdtest::readText(derFile);
  if (der.empty()) return false;
  PCCERT_CONTEXT cert = CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
  if (cert == nullptr) return false;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  bool ok = store != nullptr;
  if (ok && add) {
    ok = CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != 0;
  } else if (ok) {
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr);
    if (found != nullptr) ok = CertDeleteCertificateFromStore(found) != 0;  // frees found
  }
  if (store != nullptr) CertCloseStore(store, 0);
  CertFreeCertificateContext(cert);
  return ok;
}

}  // namespace darvia::testing
