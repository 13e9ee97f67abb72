// Peak memory of reading a hostile latest-release document: `size` bytes of assets that are empty
// objects, the cheapest text per decoded element. Prints the peak resident size in MiB.
// Built and run by scripts/bench-release-memory.sh.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "acquire/download.h"
#include "tests/acquire/fake_download.h"
#include "tests/support/fake_system.h"

int main(int argc, char** argv) {
  using namespace darvia;
  const std::size_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : (16u << 20);
  testing::FakeHttpClient http;
  testing::FakeAnswer answer;
  std::string doc = "{\"assets\": [";
  while (doc.size() + 7 < size) doc += "{},";
  doc += "{}]}";
  if (doc.size() < size) doc += std::string(size - doc.size(), ' ');  // exactly `size` bytes
  // Delivered in 64 KiB pieces, as the network would.
  for (std::size_t at = 0; at < doc.size(); at += 64u << 10)
    answer.chunks.push_back(doc.substr(at, 64u << 10));
  std::string().swap(doc);
  const std::string api = "https://api.github.com/repos/rustdesk/rustdesk/releases/latest";
  http.answers[api] = answer;
  answer = {};
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  testing::FakeSystem sys;
  Log log(sys);
  testing::CountingRandom random;
  testing::FakeDownloadFiles files;
  const DownloadEnv env{.http = http, .random = random, .log = log, .reportPrep = nullptr, .files = files};
  auto r = downloadInstaller(env);
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  std::printf("document %zu bytes: peak %.1f MiB (before reading %.1f MiB): %s\n", size,
              static_cast<double>(after.ru_maxrss) / 1024.0, static_cast<double>(before.ru_maxrss) / 1024.0,
              r.ok() ? "accepted" : r.err.message().c_str());
  return 0;
}
