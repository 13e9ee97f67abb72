// Windows' trust verification (wintrust.dll) and the certificate name function (crypt32.dll),
// both bound at run time from the system folder.
#include <windows.h>

#include <wincrypt.h>
#include <wintrust.h>

#include <cstddef>

#include "acquire/machine_root_win.h"
#include "acquire/signature.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {

// The records of one verification pass, laid out as Windows defines them. The trust data record
// is given up to and including pSignatureSettings (some SDK headers stop before it).
struct FileInfo {
  DWORD cbStruct;
  LPCWSTR pcwszFilePath;
  HANDLE hFile;
  GUID* pgKnownSubject;
};

struct TrustData {
  DWORD cbStruct;
  void* pPolicyCallbackData;
  void* pSIPClientData;
  DWORD dwUIChoice;
  DWORD fdwRevocationChecks;
  DWORD dwUnionChoice;
  FileInfo* pFile;
  DWORD dwStateAction;
  HANDLE hWVTStateData;
  WCHAR* pwszURLReference;
  DWORD dwProvFlags;
  DWORD dwUIContext;
  void* pSignatureSettings;
};

#if defined(_WIN64)
static_assert(sizeof(FileInfo) == 32);
static_assert(sizeof(TrustData) == 88);
static_assert(offsetof(TrustData, pFile) == 40 && offsetof(TrustData, dwStateAction) == 48);
#endif

constexpr DWORD kUiNone = 2;             // WTD_UI_NONE
constexpr DWORD kChoiceFile = 1;         // WTD_CHOICE_FILE
constexpr DWORD kStateActionVerify = 1;  // WTD_STATEACTION_VERIFY
constexpr DWORD kStateActionClose = 2;   // WTD_STATEACTION_CLOSE

using WinVerifyTrustExFn = LONG(WINAPI*)(HWND, GUID*, TrustData*);
using ProvDataFromStateDataFn = decltype(&WTHelperProvDataFromStateData);
using ProvSignerFromChainFn = decltype(&WTHelperGetProvSignerFromChain);
using CertGetNameStringWFn = decltype(&CertGetNameStringW);
using CertGetPropertyFn = decltype(&CertGetCertificateContextProperty);

std::string subjectName(PCCERT_CONTEXT cert) {
  static const auto getName = win::systemProc<CertGetNameStringWFn>(L"crypt32.dll", "CertGetNameStringW");
  if (getName == nullptr) return {};
  // 256 characters: the count includes the closing NUL, so 0 or 1 is empty and a longer name
  // arrives cut to 255 characters.
  wchar_t buf[256];
  const DWORD n = getName(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, buf, 256);
  if (n <= 1) return {};
  return win::narrow(std::wstring_view(buf, n - 1));
}

// The certificate's SHA-1 thumbprint as 40 uppercase hex digits; empty when it can't be read.
std::string thumbprint(PCCERT_CONTEXT cert) {
  static const auto getProperty =
      win::systemProc<CertGetPropertyFn>(L"crypt32.dll", "CertGetCertificateContextProperty");
  BYTE hash[20];
  DWORD n = sizeof hash;
  if (getProperty == nullptr || !getProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &n) || n != sizeof hash)
    return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const BYTE b : hash) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// What a verification left in its state data about the certificate that made the signature: the
// first signer's chain as the trust provider built it from the signature it checked. The signer is
// the subject's simple display name of the chain's first certificate.
void readSignerChain(HANDLE state, Trust::Pass& pass) {
  static const auto provData =
      win::systemProc<ProvDataFromStateDataFn>(L"wintrust.dll", "WTHelperProvDataFromStateData");
  static const auto signerFromChain =
      win::systemProc<ProvSignerFromChainFn>(L"wintrust.dll", "WTHelperGetProvSignerFromChain");
  if (!provData || !signerFromChain || state == nullptr) return;
  CRYPT_PROVIDER_DATA* data = provData(state);
  if (data == nullptr) return;
  CRYPT_PROVIDER_SGNR* signer = signerFromChain(data, 0, FALSE, 0);
  if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return;
  if (signer->pasCertChain[0].pCert == nullptr) return;
  pass.signer = subjectName(signer->pasCertChain[0].pCert);
  if (signer->csCertChain > 1 && signer->pasCertChain[1].pCert != nullptr)
    pass.issuer = subjectName(signer->pasCertChain[1].pCert);
  PCCERT_CONTEXT last = nullptr;
  for (DWORD i = 0; i < signer->csCertChain; ++i) {
    PCCERT_CONTEXT cert = signer->pasCertChain[i].pCert;
    if (cert == nullptr) break;
    pass.chain.push_back(thumbprint(cert));
    last = cert;
  }
  pass.machineRoot = last != nullptr && inMachineRoot(last);
}

class WinTrust final : public Trust {
 public:
  Pass verifyPass(const InstallerFile& held, bool revocation) override {
    static const auto verify = win::systemProc<WinVerifyTrustExFn>(L"wintrust.dll", "WinVerifyTrustEx");
    if (verify == nullptr) return {windowsError(ERROR_PROC_NOT_FOUND), {}};
    // The handle is what is read, from its first byte whatever read it before; the path only tells
    // the provider the file's kind.
    if (!SetFilePointerEx(static_cast<HANDLE>(held.nativeHandle()), LARGE_INTEGER{}, nullptr, FILE_BEGIN))
      return {lastWindowsError(), {}};
    const std::wstring wpath = win::wide(held.finalPath());
    FileInfo file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = wpath.c_str();
    file.hFile = static_cast<HANDLE>(held.nativeHandle());
    TrustData data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = kUiNone;
    data.fdwRevocationChecks = revocationChecks(revocation);
    data.dwUnionChoice = kChoiceFile;
    data.pFile = &file;
    data.dwStateAction = kStateActionVerify;
    GUID action = {0x00aac56b, 0xcd44, 0x11d0, {0x8c, 0xc2, 0x00, 0xc0, 0x4f, 0xc2, 0x95, 0xee}};
    // No interactive user: INVALID_HANDLE_VALUE means no window is ever shown.
    const HWND noWindow = reinterpret_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG status = verify(noWindow, &action, &data);
    Pass pass;
    readSignerChain(data.hWVTStateData, pass);
    data.dwStateAction = kStateActionClose;
    (void)verify(noWindow, &action, &data);
    if (status != 0) pass.err = windowsError(static_cast<std::uint32_t>(status));
    return pass;
  }
};

}  // namespace

Trust& realTrust() {
  static auto* trust = new WinTrust();
  return *trust;
}

}  // namespace darvia
