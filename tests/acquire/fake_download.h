#pragma once
// Fakes for the download's seams: an HTTP client answering from a table of URLs, and an in-memory
// file system for the installer folders, the target file and the held installer.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "acquire/download_files.h"
#include "acquire/hash.h"
#include "acquire/http_client.h"
#include "acquire/installer_folder.h"
#include "core/random.h"

namespace darvia::testing {

// What the fake server answers for one URL.
struct FakeAnswer {
  Error requestError;  // the request itself fails
  int status = 200;
  std::string reason = "OK";
  std::vector<std::string> chunks;  // one per read (cut further to the reader's buffer)
  Error readError;                  // delivered after the chunks instead of the end of the body
};

class FakeHttpClient final : public HttpClient {
 public:
  std::map<std::string, FakeAnswer> answers;
  struct Request {
    std::string url;
    HttpHeaders headers;
  };
  std::vector<Request> requests;
  int openBodies = 0;  // bodies handed out and not yet destroyed

  Result<HttpResponse> get(const std::string& url, const HttpHeaders& headers) override {
    requests.push_back({url, headers});
    auto it = answers.find(url);
    if (it == answers.end()) return Error::msg("host sconosciuto: " + url);
    if (it->second.requestError) return it->second.requestError;
    HttpResponse resp;
    resp.status = it->second.status;
    resp.reason = it->second.reason;
    resp.body = std::make_unique<Body>(it->second, openBodies);
    return resp;
  }

 private:
  class Body final : public HttpBody {
   public:
    Body(FakeAnswer answer, int& open) : answer_(std::move(answer)), open_(open) { ++open_; }
    ~Body() override { --open_; }
    Result<std::size_t> read(std::span<char> buf) override {
      while (next_ < answer_.chunks.size() && offset_ == answer_.chunks[next_].size()) {
        ++next_;
        offset_ = 0;
      }
      if (next_ == answer_.chunks.size()) {
        if (answer_.readError) return Result<std::size_t>(std::size_t{0}, answer_.readError);
        return std::size_t{0};
      }
      const std::string& chunk = answer_.chunks[next_];
      const std::size_t n = std::min(buf.size(), chunk.size() - offset_);
      std::copy_n(chunk.data() + offset_, n, buf.data());
      offset_ += n;
      return n;
    }

   private:
    FakeAnswer answer_;
    int& open_;
    std::size_t next_ = 0, offset_ = 0;
  };
};

// A held installer: its content as the fake file system had it when it was held.
class FakeInstallerFile final : public InstallerFile {
 public:
  FakeInstallerFile(std::string path, std::string finalPath, std::string content, int* holds = nullptr,
                    std::uint64_t index = 0)
      : path_(std::move(path)),
        final_(std::move(finalPath)),
        content_(std::move(content)),
        holds_(holds),
        index_(index) {
    if (holds_) ++*holds_;
  }
  ~FakeInstallerFile() override {
    if (holds_) --*holds_;
  }
  const std::string& path() const override { return path_; }
  const std::string& finalPath() const override { return final_; }
  Result<std::string> sha256Hex() override { return darvia::sha256Hex(content_); }
  void* nativeHandle() const override { return nullptr; }
  Result<FileIdentity> identity() const override { return FileIdentity{1, index_, content_.size()}; }

 private:
  std::string path_, final_, content_;
  int* holds_;
  std::uint64_t index_;
};

class FakeDownloadFiles final : public DownloadFiles {
 public:
  std::string parent = "C:\\ProgramData\\Darvia";
  std::set<std::string> folders;
  std::map<std::string, std::string> files;  // path → content
  std::vector<std::string> touched;          // every path created or written, in order
  Error parentError, folderError, createError, copyError, holdError;
  std::size_t failWriteAfter = SIZE_MAX;  // bytes accepted before writes fail
  std::vector<std::size_t> writes;        // the size of every write, in order
  // Content that a held file has instead of what was written: another file took its place
  // (swapped), or the same file was written again (rewritten).
  std::map<std::string, std::string> swapped, rewritten;
  std::map<std::string, std::uint64_t> indexes;  // path → the file's number, new at each creation
  std::uint64_t lastIndex = 0;
  int holds = 0;  // held files not yet released

  Result<std::string> installerParent() override {
    if (parentError) return parentError;
    return parent;
  }

  Error createNewFolder(std::string_view path) override {
    touched.emplace_back(path);
    if (folderError) return folderError;
    if (!folders.insert(std::string(path)).second) return Error::msg("esiste già");
    return {};
  }

  Result<std::unique_ptr<TargetFile>> createFile(std::string_view path) override {
    touched.emplace_back(path);
    if (createError) return createError;
    files[std::string(path)].clear();
    indexes[std::string(path)] = ++lastIndex;
    return std::unique_ptr<TargetFile>(std::make_unique<File>(*this, std::string(path)));
  }

  Error copyFile(std::string_view from, std::string_view to) override {
    touched.emplace_back(to);
    if (copyError) return copyError;
    auto it = files.find(std::string(from));
    if (it == files.end()) return Error::msg("file non trovato");
    if (files.count(std::string(to))) return Error::msg("esiste già");
    files[std::string(to)] = it->second;
    return {};
  }

  // Folders removeInstallerFolder refused, with the refusal.
  std::map<std::string, Error> unremovable;
  std::vector<std::string> removed;  // names removeInstallerFolder was given, in order

  Result<std::vector<std::string>> installerFolders() override {
    if (parentError) return parentError;
    std::vector<std::string> names;
    for (const std::string& f : folders) {
      if (f.rfind(parent + "\\darvia-rustdesk-", 0) == 0) names.push_back(f.substr(parent.size() + 1));
    }
    return names;
  }

  Error removeInstallerFolder(std::string_view name) override {
    removed.emplace_back(name);
    if (!isInstallerFolderName(name)) return Error::msg("nome non valido");
    if (auto it = unremovable.find(std::string(name)); it != unremovable.end()) return it->second;
    const std::string folder = parent + "\\" + std::string(name);
    folders.erase(folder);
    for (auto it = files.begin(); it != files.end();) {
      it = it->first.rfind(folder + "\\", 0) == 0 ? files.erase(it) : std::next(it);
    }
    return {};
  }

  Result<std::unique_ptr<InstallerFile>> holdInstaller(std::string_view path) override {
    if (holdError) return holdError;
    const std::string p(path);
    auto it = files.find(p);
    if (it == files.end()) return Error::msg("file non trovato");
    std::string content = it->second;
    std::uint64_t index = indexes[p];
    if (swapped.count(p)) {
      content = swapped[p];
      index = ++lastIndex;
    } else if (rewritten.count(p)) {
      content = rewritten[p];
    }
    return std::unique_ptr<InstallerFile>(std::make_unique<FakeInstallerFile>(p, p, content, &holds, index));
  }

 private:
  class File final : public TargetFile {
   public:
    File(FakeDownloadFiles& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    Error write(std::span<const char> bytes) override {
      std::string& content = fs_.files[path_];
      if (content.size() + bytes.size() > fs_.failWriteAfter) return Error::msg("disco pieno");
      content.append(bytes.data(), bytes.size());
      fs_.writes.push_back(bytes.size());
      return {};
    }
    Result<FileIdentity> identity() const override {
      return FileIdentity{1, fs_.indexes[path_], fs_.files[path_].size()};
    }

   private:
    FakeDownloadFiles& fs_;
    std::string path_;
  };
};

// Counts up from a seed, so that two draws give different bytes.
class CountingRandom final : public RandomSource {
 public:
  unsigned char next = 0xa0;
  Error failure;
  Error fill(std::span<unsigned char> out) override {
    if (failure) return failure;
    for (auto& b : out) b = next++;
    return {};
  }
};

}  // namespace darvia::testing
