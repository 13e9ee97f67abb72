#include "core/folder_notes.h"

#include <mutex>
#include <utility>
#include <vector>

#include "core/threads.h"

namespace darvia {

namespace {

struct Notes {
  Mutex mu;
  const void* owner = nullptr;
  FolderNoteSink sink;
  std::vector<std::string> kept;
};

Notes& notes() {
  static auto* n = new Notes();
  return *n;
}

}  // namespace

void addFolderNote(std::string note) {
  FolderNoteSink sink;
  {
    std::lock_guard lock(notes().mu);
    if (!notes().sink) {
      notes().kept.push_back(std::move(note));
      return;
    }
    sink = notes().sink;
  }
  sink(note);
}

void setFolderNoteSink(const void* owner, FolderNoteSink sink) {
  std::vector<std::string> kept;
  {
    std::lock_guard lock(notes().mu);
    notes().owner = owner;
    notes().sink = sink;
    kept.swap(notes().kept);
  }
  for (const std::string& note : kept) sink(note);
}

void clearFolderNoteSink(const void* owner) {
  std::lock_guard lock(notes().mu);
  if (notes().owner != owner) return;
  notes().owner = nullptr;
  notes().sink = nullptr;
}

}  // namespace darvia
