#include "platform/com_handler_win.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/webview2_abi_win.h"

namespace darvia {
namespace {

using namespace webview2;

// The handler keeps its function (and what the function holds) exactly as long as COM references
// to it exist, answers QueryInterface for IUnknown and its own interface only, and forwards Invoke.
TEST(ComHandler, ReferenceCountingAndQueryInterface) {
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  HRESULT seen = S_OK;
  ICoreWebView2ExecuteScriptCompletedHandler* raw = nullptr;
  {
    auto handler = win::makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
        [held, &seen](HRESULT hr, LPCWSTR result) {
          seen = (result != nullptr && result[0] == L'7') ? hr : E_FAIL;
        });
    held.reset();
    raw = handler.Get();
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);

    void* out = nullptr;
    ASSERT_EQ(raw->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(raw));
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);
    ASSERT_EQ(raw->QueryInterface(IID_ICoreWebView2ExecuteScriptCompletedHandler, &out), S_OK);
    EXPECT_EQ(out, raw);
    EXPECT_EQ(raw->Release(), 1u);
    out = raw;
    EXPECT_EQ(raw->QueryInterface(IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, &out),
              E_NOINTERFACE);  // same Invoke signature, another interface
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(raw->QueryInterface(IID_ICoreWebView2, &out), E_NOINTERFACE);
    EXPECT_EQ(raw->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    EXPECT_EQ(raw->Invoke(S_FALSE, L"7"), S_OK);
    EXPECT_EQ(seen, S_FALSE);

    raw->AddRef();  // the engine keeps a reference of its own
  }
  EXPECT_FALSE(watch.expired()) << "released while a reference was still held";
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_TRUE(watch.expired()) << "not freed with its last reference";
}

TEST(ComHandler, InvokeReturnsTheFunctionsResult) {
  auto handler = win::makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [](HRESULT hr, ICoreWebView2Environment* environment) { return environment == nullptr ? hr : S_OK; });
  EXPECT_EQ(handler->Invoke(E_ABORT, nullptr), E_ABORT);
}

}  // namespace
}  // namespace darvia
