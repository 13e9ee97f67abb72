// The one-copy claim on Windows, where private namespaces exist (Wine has none: these cases skip
// themselves there). The claim lives in the program's namespace, bound to the Administrators
// group and the session: the session's ordinary name, which any program can take first, does not
// stop it, and a standard user's token can neither open the namespace nor make it first.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/wide_win.h"
#include "core/win_handle.h"
#include "platform/instance_claim.h"
#include "platform/single_instance_win.h"
#include "tests/support/windows_only_win.h"

namespace darvia {
namespace {

using CreateBoundaryFn = HANDLE(WINAPI*)(LPCWSTR, ULONG);
using AddSidFn = BOOL(WINAPI*)(HANDLE*, PSID);
using DeleteBoundaryFn = VOID(WINAPI*)(HANDLE);
using CreateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
using OpenNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
using CloseNamespaceFn = BOOLEAN(WINAPI*)(HANDLE, ULONG);

template <class F>
F kernel32(const char* name) {
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

std::string programBoundaryName() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return instanceBoundaryName(session);
}

// A boundary of that name bound to the Administrators group, as the program builds its own.
class Boundary {
 public:
  explicit Boundary(const std::string& name) {
    h_ = kernel32<CreateBoundaryFn>("CreateBoundaryDescriptorW")(win::wide(name).c_str(), 0);
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    if (h_ != nullptr && CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size)) {
      kernel32<AddSidFn>("AddSIDToBoundaryDescriptor")(&h_, admins);
    }
  }
  ~Boundary() {
    if (h_ != nullptr) kernel32<DeleteBoundaryFn>("DeleteBoundaryDescriptor")(h_);
  }
  Boundary(const Boundary&) = delete;
  Boundary& operator=(const Boundary&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// This thread runs as a standard user of the same account would: Administrators for denying only,
// no privileges, as the filtered token of an unelevated administrator has them.
class StandardUserThread {
 public:
  StandardUserThread() {
    win::Handle own;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_IMPERSONATE, own.put()))
      return;
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size)) return;
    SID_AND_ATTRIBUTES deny{admins, 0};
    win::Handle restricted;
    if (!CreateRestrictedToken(own.get(), DISABLE_MAX_PRIVILEGE, 1, &deny, 0, nullptr, 0, nullptr,
                               restricted.put())) {
      return;
    }
    win::Handle impersonation;
    if (!DuplicateToken(restricted.get(), SecurityImpersonation, impersonation.put())) return;
    active_ = SetThreadToken(nullptr, impersonation.get()) != 0;
  }
  ~StandardUserThread() {
    if (active_) RevertToSelf();
  }
  StandardUserThread(const StandardUserThread&) = delete;
  StandardUserThread& operator=(const StandardUserThread&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

TEST(PrivateNamespaceOnWindows, TheOrdinaryNameTakenFirstDoesNotStopTheClaim) {
  DARVIA_WINDOWS_ONLY("Wine has no private namespaces");
  // What any program of the session could do before ours starts.
  win::Handle squatter(CreateMutexW(nullptr, FALSE, win::wide(kSessionInstanceName).c_str()));
  ASSERT_TRUE(squatter);
  EXPECT_EQ(claimSingleInstance(), InstanceClaim::First);

  // The claim is the object inside the namespace, where another elevated copy finds it.
  Boundary boundary(programBoundaryName());
  ASSERT_NE(boundary.get(), nullptr);
  HANDLE ns = kernel32<OpenNamespaceFn>("OpenPrivateNamespaceW")(boundary.get(),
                                                                 win::wide(kInstanceNamespace).c_str());
  ASSERT_NE(ns, nullptr) << "the namespace is not there: " << GetLastError();
  win::Handle held(
      OpenMutexW(SYNCHRONIZE, FALSE, win::wide(*instanceObjectName(PrivateNamespace::ready)).c_str()));
  EXPECT_TRUE(held) << "no claim in the namespace: " << GetLastError();
  kernel32<CloseNamespaceFn>("ClosePrivateNamespace")(ns, 0);
}

TEST(PrivateNamespaceOnWindows, AStandardUsersTokenCanNeitherOpenNorMakeIt) {
  DARVIA_WINDOWS_ONLY("Wine has no private namespaces");
  ASSERT_EQ(claimSingleInstance(), InstanceClaim::First);  // the program's namespace exists
  const std::wstring alias = win::wide(kInstanceNamespace);
  Boundary program(programBoundaryName());
  // A namespace nobody has made yet, bound the same way: what a standard user's program would
  // have to make before ours starts.
  Boundary fresh("DarviaAssistenza-test-" + std::to_string(GetCurrentProcessId()));
  ASSERT_NE(program.get(), nullptr);
  ASSERT_NE(fresh.get(), nullptr);
  {
    StandardUserThread standard;
    ASSERT_TRUE(standard.active()) << GetLastError();
    HANDLE opened = kernel32<OpenNamespaceFn>("OpenPrivateNamespaceW")(program.get(), alias.c_str());
    EXPECT_EQ(opened, nullptr) << "a standard user opened the program's namespace";
    if (opened != nullptr) kernel32<CloseNamespaceFn>("ClosePrivateNamespace")(opened, 0);
    HANDLE made = kernel32<CreateNamespaceFn>("CreatePrivateNamespaceW")(nullptr, fresh.get(), alias.c_str());
    EXPECT_EQ(made, nullptr) << "a standard user made a namespace bound to the Administrators group";
    if (made != nullptr) kernel32<CloseNamespaceFn>("ClosePrivateNamespace")(made, 1);
  }
  // The same call elevated succeeds: the refusal above was the token's.
  HANDLE made = kernel32<CreateNamespaceFn>("CreatePrivateNamespaceW")(nullptr, fresh.get(), alias.c_str());
  EXPECT_NE(made, nullptr) << GetLastError();
  if (made != nullptr) kernel32<CloseNamespaceFn>("ClosePrivateNamespace")(made, 1);  // destroyed
}

}  // namespace
}  // namespace darvia
