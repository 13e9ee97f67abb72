// The test root of the signed simulator installer (made at build time by sign_installer.sh) is
// trusted in the machine's own Root store of this prefix while the suite runs, and taken out again
// at its end: the program accepts a signature only when its chain ends in a root of the machine.
// Each shard of the suite runs in a prefix of its own, so each trusts the root itself.
#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/rustdesk/rdsim_win.h"

namespace darvia::rdtest {
namespace {

class MachineRootForTheSuite : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(change(true)) << "cannot trust " << rootFile() << " for the machine"; }
  void TearDown() override { EXPECT_TRUE(change(false)) << "cannot take " << rootFile() << " out again"; }

 private:
  static std::string rootFile() { return testBinDir() + "\\..\\pipeline-signing\\root.der"; }

  static bool change(bool add) {
    std::ifstream in(rootFile(), std::ios::binary);
    const std::vector<char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (der.empty()) return false;
    PCCERT_CONTEXT cert = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
    if (cert == nullptr) return false;
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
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
};

const ::testing::Environment* const kMachineRoot =
    ::testing::AddGlobalTestEnvironment(new MachineRootForTheSuite);

}  // namespace
}  // namespace darvia::rdtest
