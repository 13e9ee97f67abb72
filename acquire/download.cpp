#include "acquire/download.h"

#include <algorithm>
#include <vector>

#include "acquire/hash.h"
#include "acquire/installer_folder.h"
#include "acquire/progress_reader.h"
#include "acquire/release.h"
#include "acquire/write_behind.h"
#include "core/format.h"
#include "core/text.h"

namespace darvia {

namespace {

// GitHub's latest-release document is tens of kilobytes. Decoded, a document costs up to about 90
// times its size in memory (measured with empty assets, the cheapest text per element:
// scripts/bench-release-memory.sh): 16 MiB took 1.3 GiB, 1 MiB 92 MiB. At 512 KiB the peak stays
// under 64 MiB; an answer beyond that is not GitHub's.
constexpr std::size_t kMaxDocument = 512u << 10;
constexpr std::size_t kCopyBuffer = 64u << 10;
// The installer's pieces: read into while the previous ones are written; 1 MiB in all.
constexpr std::size_t kPiece = 256u << 10;
constexpr std::size_t kPieces = 4;

Result<std::string> readDocument(HttpBody& body) {
  std::string text;
  std::vector<char> buf(kCopyBuffer);
  for (;;) {
    auto got = body.read(buf);
    text.append(buf.data(), got.value);
    if (!got.ok()) return got.err;
    if (got.value == 0) return text;
    if (text.size() > kMaxDocument) return Error::msg("la risposta supera 512 KiB");
  }
}

Result<ghAsset> latestInstallerAsset(const DownloadEnv& env) {
  auto release = fetchRelease(env.http, env.apiUrl);
  if (!release.ok()) return release.err;
  const ghAsset* asset = chooseAsset(release.value, env.downloadPrefix);
  if (asset == nullptr)
    return Error::msg("nell'ultima versione di RustDesk non trovo l'installer per Windows 64 bit");
  return *asset;
}

// Once `limit` bytes have arrived: an error when the body goes on, none when it ends there (the
// read that says so is a read like the others, progress report included).
Error bodyEndsAt(progressReader& reader, std::int64_t size, std::int64_t limit) {
  char extra[1];
  auto more = reader.Read(extra);
  if (!more.ok()) return more.err;
  if (more.value == 0) return {};
  if (size > 0) return errorf("il server manda più dei %d byte dichiarati", size);
  return errorf("il file supera il limite di %d byte", limit);
}

// Passes each piece to the file and, once the file has taken it whole, to the hash: the digest is
// that of the bytes the file holds, in their order. Runs on the writer's thread, so the hash costs
// the reading nothing.
class HashedWrites final : public TargetFile {
 public:
  HashedWrites(TargetFile& file, Sha256& hash) : file_(file), hash_(hash) {}
  Error write(std::span<const char> bytes) override {
    if (Error e = file_.write(bytes)) return e;
    return hash_.update(bytes);
  }
  Result<FileIdentity> identity() const override { return file_.identity(); }

 private:
  TargetFile& file_;
  Sha256& hash_;
};

// Reads into buf until it is full or the body ends (got.value 0) or fails; value: the bytes read.
// A body arrives in small reads (what WinHTTP holds at the moment): a piece is filled by many, so
// that the writer gets whole pieces and the two threads meet once per piece, not once per read.
Result<std::size_t> fill(progressReader& reader, std::span<char> buf, bool& ended) {
  std::size_t filled = 0;
  while (filled < buf.size()) {
    auto got = reader.Read(buf.subspan(filled));
    filled += got.value;
    if (!got.ok()) return Result<std::size_t>(filled, got.err);
    if (got.value == 0) {
      ended = true;
      break;
    }
  }
  return filled;
}

// Streams the body into the file through the progress reporter: this thread reads the next piece
// while the writer's thread writes the one before (acquire/write_behind.h), with kPieces buffers of
// kPiece bytes between them. A write's failure stops the reading at the next piece; when both
// fail, the write's error is the one returned, as it came first. Reads never go past the stated
// size (or, without one, the cap): a body that goes on beyond it is an error, and none of its
// surplus reaches the file.
Result<std::int64_t> copyBody(const DownloadEnv& env, HttpBody& body, std::int64_t size, TargetFile& file) {
  const std::int64_t limit = size > 0 ? size : env.maxInstaller;
  progressReader reader{body, size, 0, 0, env.reportPrep};
  std::int64_t read = 0;
  WriteBehind writer(file, kPiece, kPieces);
  for (;;) {
    if (read == limit) {
      if (Error e = writer.finish()) return e;
      if (Error e = bodyEndsAt(reader, size, limit)) return e;
      return read;
    }
    std::span<char> buf = writer.buffer();
    if (buf.empty()) break;  // a write failed
    buf = buf.first(static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buf.size()), limit - read)));
    bool ended = false;
    auto got = fill(reader, buf, ended);
    writer.push(got.value);
    read += static_cast<std::int64_t>(got.value);
    if (!got.ok()) {
      if (Error e = writer.finish()) return e;
      return got.err;
    }
    if (ended) break;
  }
  if (Error e = writer.finish()) return e;
  return read;
}

}  // namespace

Result<ghRelease> fetchRelease(HttpClient& http, const std::string& url) {
  const HttpHeaders headers = {{"User-Agent", "Darvia-Assistenza"},
                               {"Accept", "application/vnd.github+json"}};
  auto resp = http.get(url, headers);
  if (!resp.ok()) return errorf("non riesco a contattare GitHub: %w", resp.err);
  if (resp.value.status != 200) return errorf("GitHub ha risposto %s", resp.value.statusText());
  auto text = readDocument(*resp.value.body);
  if (!text.ok()) return errorf("risposta di GitHub non leggibile: %w", text.err);
  auto release = decodeRelease(text.value);
  if (!release.ok()) return errorf("risposta di GitHub non leggibile: %w", release.err);
  return release;
}

Result<std::unique_ptr<InstallerFile>> downloadInstaller(const DownloadEnv& env) {
  auto chosen = latestInstallerAsset(env);
  if (!chosen.ok()) return chosen.err;
  const ghAsset& asset = chosen.value;
  env.log.logf("download %s (%d byte) da %s", asset.Name, asset.Size, asset.URL);
  if (asset.Size > env.maxInstaller)
    return errorf("l'installer dichiara %d byte, oltre il limite di %d", asset.Size, env.maxInstaller);

  auto folder = newInstallerFolder(env.files, env.random);
  if (!folder.ok()) return folder.err;
  // The name matched installerPattern, so it holds no folder separator.
  const std::string target = joinPath({folder.value, asset.Name});

  auto resp = env.http.get(asset.URL, {});
  if (!resp.ok()) return errorf("download non riuscito: %w", resp.err);
  if (resp.value.status != 200) return errorf("download non riuscito: %s", resp.value.statusText());

  // With a published digest the bytes are hashed as the file takes them (HashedWrites), and they
  // are the bytes that run: the file is created in a folder made new for this run that only SYSTEM
  // and administrators can write, through a handle shared with nobody, the only one ever opened
  // for writing it; once that is closed the file is held (no writer, deleter or rename admitted
  // until it has run), and the held file must be the very file written, of the length written.
  const std::string published = sha256OfDigest(asset.Digest);
  std::unique_ptr<Sha256> hash;
  if (!published.empty()) {
    auto made = newSha256();
    if (!made.ok()) return made.err;
    hash = std::move(made.value);
  }
  Result<std::int64_t> copied;
  Result<FileIdentity> written;
  {
    auto file = env.files.createFile(target);
    if (!file.ok()) return file.err;
    if (hash) {
      HashedWrites hashed(*file.value, *hash);
      copied = copyBody(env, *resp.value.body, asset.Size, hashed);
    } else {
      copied = copyBody(env, *resp.value.body, asset.Size, *file.value);
    }
    if (copied.ok()) written = file.value->identity();
  }  // the file is closed here, whatever the copy gave
  if (!copied.ok()) return errorf("download interrotto: %w", copied.err);

  if (asset.Size > 0 && copied.value != asset.Size) {
    return errorf("file scaricato incompleto (%d di %d byte)", copied.value, asset.Size);
  }
  if (!written.ok()) return written.err;
  auto held = env.files.holdInstaller(target);
  if (!held.ok()) return held.err;
  auto now = held.value->identity();
  if (!now.ok()) return now.err;
  if (now.value != written.value || now.value.size != static_cast<std::uint64_t>(copied.value))
    return Error::msg("il file scaricato è cambiato prima del controllo");
  if (hash) {
    auto digest = hash->finishHex();
    if (!digest.ok()) return digest.err;
    if (digest.value != published)
      return Error::msg("il file scaricato non corrisponde all'impronta SHA-256 pubblicata da GitHub");
    if (env.digestCompared != nullptr) *env.digestCompared = true;
  }
  return held;
}

}  // namespace darvia
