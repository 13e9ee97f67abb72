// run-windows-tests.exe on a tiny kit of its own (tests/fixtures/windows_kit/kit_sample.exe): a
// pass, a fail, a skip, a program that hangs past its limit, one that ends without a report, a
// fixture the kit does not know, and one whose test root must be trusted while it runs and
// gone afterwards.
#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/text.h"
#include "core/wide_win.h"
#include "rustdesk/process_runner.h"

namespace darvia {
namespace {

namespace fs = std::filesystem;

fs::path binDir() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return fs::path(path).parent_path();
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string lastLine(std::string_view text) {
  text = trimSpace(text);
  const std::size_t nl = text.find_last_of('\n');
  return std::string(trimSpace(nl == std::string_view::npos ? text : text.substr(nl + 1)));
}

bool machineTrusts(const std::string& der) {
  PCCERT_CONTEXT cert = CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
  if (cert == nullptr) return false;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  PCCERT_CONTEXT found =
      store ? CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr)
            : nullptr;
  if (found != nullptr) CertFreeCertificateContext(found);
  if (store != nullptr) CertCloseStore(store, 0);
  CertFreeCertificateContext(cert);
  return found != nullptr;
}

class KitRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    kit = fs::path(temp) / ("darvia-kit-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(kit, ec);
    fs::create_directories(kit / "bin", ec);
    fs::create_directories(kit / "fixtures" / "release", ec);
    const fs::path built = binDir() / "windows-kit";
    fs::copy_file(built / "run-windows-tests.exe", kit / "run-windows-tests.exe", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy_file(built / "kit_sample.exe", kit / "bin" / "kit_sample.exe", ec);
    ASSERT_FALSE(ec) << ec.message();
    // Any root will do: the one the pipeline's signed installer is made with.
    fs::copy_file(binDir().parent_path() / "pipeline-signing" / "root.der",
                  kit / "fixtures" / "release" / "ca.der", ec);
    ASSERT_FALSE(ec) << ec.message();
    root = slurp(kit / "fixtures" / "release" / "ca.der");
  }
  void TearDown() override { fs::remove_all(kit, ec); }

  void manifest(const std::string& text) {
    std::ofstream(kit / "kit-manifest.txt", std::ios::binary) << text;
  }

  ProcessOutcome run(const std::vector<std::string>& args) {
    return realProcessRunner().run(win::narrow((kit / "run-windows-tests.exe").wstring()), args,
                                   std::chrono::seconds(120));
  }

  fs::path kit;
  std::string root;
  std::error_code ec;
};

TEST_F(KitRunner, RunsEveryProgramAndReportsEachCaseOnce) {
  ASSERT_FALSE(machineTrusts(root)) << "the test root is trusted before the run";
  manifest(
      "pass|kit_sample.exe|60|wine_common|--gtest_filter=Sample.Passes\n"
      "mixed|kit_sample.exe|60||--gtest_filter=Sample.Passes:Sample.Fails:Sample.Skips\n"
      "hang|kit_sample.exe|2||--gtest_filter=Sample.Hangs\n"
      "noreport|kit_sample.exe|60||--exit-without-report\n"
      "mystery|kit_sample.exe|60|release_signing,mystery_fixture|--gtest_filter=Sample.Passes\n"
      "signed|kit_sample.exe|60|release_signing|--gtest_filter=Sample.FindsTheReleaseRootTrusted\n");
  const ProcessOutcome out = run({"--disposable-machine"});
  EXPECT_TRUE(out.err) << "something failed, and the exit status says so";
  EXPECT_EQ(lastLine(out.output), "3 passed, 4 failed, 1 skipped") << out.output;
  EXPECT_NE(out.output.find("hang: 0 passed, 1 failed, 0 skipped"), std::string::npos) << out.output;
  EXPECT_FALSE(machineTrusts(root)) << "the test root is still trusted after the run";

  const std::string xml = slurp(kit / "results" / "junit.xml");
  EXPECT_NE(xml.find("<testsuites tests=\"8\" failures=\"4\" skipped=\"1\">"), std::string::npos) << xml;
  for (const char* part :
       {"<testcase classname=\"Sample\" name=\"Passes\"", "<skipped message=\"tests/fixtures/windows_kit/",
        "the &lt;sample&gt; &amp; its &quot;failure&quot;", "still running at its time limit of 2 s: killed",
        "exit status 3 (see noreport.log); no report", "the kit cannot prepare the fixture mystery_fixture",
        "<testcase classname=\"Sample\" name=\"FindsTheReleaseRootTrusted\""}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  }
  EXPECT_NE(xml.find("<testsuite name=\"signed\" tests=\"1\" failures=\"0\""), std::string::npos) << xml;
}

TEST_F(KitRunner, NothingFailedIsExitStatusZero) {
  manifest("pass|kit_sample.exe|60||--gtest_filter=Sample.Passes:Sample.Skips\n");
  const ProcessOutcome out = run({"--disposable-machine", "--junit", win::narrow((kit / "j.xml").wstring())});
  EXPECT_FALSE(out.err) << out.err.message() << "\n" << out.output;
  EXPECT_EQ(lastLine(out.output), "1 passed, 0 failed, 1 skipped") << out.output;
  EXPECT_NE(slurp(kit / "j.xml").find("<testsuites tests=\"2\" failures=\"0\" skipped=\"1\">"),
            std::string::npos);
}

TEST_F(KitRunner, RefusesAMachineNotSaidToBeDisposable) {
  manifest("pass|kit_sample.exe|60||--gtest_filter=Sample.Passes\n");
  for (const auto& args : {std::vector<std::string>{}, {"--junit", "x.xml"}, {"--disposable"}}) {
    const ProcessOutcome out = run(args);
    EXPECT_TRUE(out.err);
    EXPECT_EQ(out.output.find("passed"), std::string::npos) << out.output;
  }
  EXPECT_NE(run({}).output.find("throw-away virtual machine"), std::string::npos);
  EXPECT_FALSE(fs::exists(kit / "results")) << "it ran something";
}

TEST_F(KitRunner, ABrokenManifestRunsNothing) {
  manifest("pass|kit_sample.exe|sixty||\n");
  const ProcessOutcome out = run({"--disposable-machine"});
  EXPECT_TRUE(out.err);
  EXPECT_NE(out.output.find("line 1: the time limit"), std::string::npos) << out.output;
  EXPECT_FALSE(fs::exists(kit / "results" / "junit.xml"));
}

}  // namespace
}  // namespace darvia
