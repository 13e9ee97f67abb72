// Windows' trust verification (wintrust.dll) and the certificate functions (crypt32.dll), both
// bound at run time from the system folder.
#include <windows.h>

#include <wincrypt.h>

#include <cstddef>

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
using CryptQueryObjectFn = decltype(&CryptQueryObject);
using CertEnumCertificatesInStoreFn = decltype(&CertEnumCertificatesInStore);
using CertGetNameStringWFn = decltype(&CertGetNameStringW);
using CertCloseStoreFn = decltype(&CertCloseStore);

// CertGetNameStringW into 256 characters: the count includes the closing NUL, so 0 or 1 is empty
// and a longer name arrives cut to 255 characters.
std::string certName(CertGetNameStringWFn getName, PCCERT_CONTEXT cert, DWORD flags) {
  wchar_t buf[256];
  const DWORD n = getName(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, buf, 256);
  if (n <= 1) return {};
  return win::narrow(std::wstring_view(buf, n - 1));
}

class WinTrust final : public Trust {
 public:
  Error verifyPass(const std::u16string& path, bool revocation) override {
    static const auto verify = win::systemProc<WinVerifyTrustExFn>(L"wintrust.dll", "WinVerifyTrustEx");
    if (verify == nullptr) return windowsError(ERROR_PROC_NOT_FOUND);
    const std::wstring wpath(path.begin(), path.end());
    FileInfo file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = wpath.c_str();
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
    data.dwStateAction = kStateActionClose;
    (void)verify(noWindow, &action, &data);
    if (status == 0) return {};
    return windowsError(static_cast<std::uint32_t>(status));
  }

  std::string signerName(const std::u16string& path) override {
    constexpr const wchar_t* dll = L"crypt32.dll";
    static const auto query = win::systemProc<CryptQueryObjectFn>(dll, "CryptQueryObject");
    static const auto enumCerts =
        win::systemProc<CertEnumCertificatesInStoreFn>(dll, "CertEnumCertificatesInStore");
    static const auto getName = win::systemProc<CertGetNameStringWFn>(dll, "CertGetNameStringW");
    static const auto closeStore = win::systemProc<CertCloseStoreFn>(dll, "CertCloseStore");
    if (!query || !enumCerts || !getName || !closeStore) return {};

    const std::wstring wpath(path.begin(), path.end());
    HCERTSTORE store = nullptr;
    if (!query(CERT_QUERY_OBJECT_FILE, wpath.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
               CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, nullptr, nullptr) ||
        store == nullptr) {
      return {};
    }
    win::ScopeExit closing([&] { closeStore(store, 0); });
    std::vector<std::pair<std::string, std::string>> names;
    for (PCCERT_CONTEXT cert = enumCerts(store, nullptr); cert != nullptr; cert = enumCerts(store, cert)) {
      names.emplace_back(certName(getName, cert, 0), certName(getName, cert, CERT_NAME_ISSUER_FLAG));
    }
    return chooseSigner(names);
  }
};

}  // namespace

Trust& realTrust() {
  static auto* trust = new WinTrust();
  return *trust;
}

}  // namespace darvia
