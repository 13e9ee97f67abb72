#pragma once
// Writing a stream into a file on a thread of its own, so that the next piece can be read while the
// previous one is written. A fixed number of buffers of a fixed size go round between the reader
// and the writer: the memory held never exceeds pieces × pieceSize, and a reader that gets ahead
// of the disk waits for a buffer to come back.
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "acquire/download_files.h"
#include "core/error.h"
#include "core/threads.h"

namespace darvia {

class WriteBehind {
 public:
  // Starts the writer thread; nothing is written until a piece is pushed.
  WriteBehind(TargetFile& file, std::size_t pieceSize, std::size_t pieces);
  // Writes what is still queued and stops the writer (as finish() does).
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // A free buffer of pieceSize bytes to read the next piece into, waiting while every buffer is
  // queued for writing. Empty once a write has failed: nothing more is written after that, and
  // finish() gives the error.
  std::span<char> buffer();
  // Queues the first n bytes of the buffer last handed out by buffer() for writing, in order; n 0
  // gives the buffer back unwritten.
  void push(std::size_t n);
  // Waits until every piece queued has been written (or a write has failed) and stops the writer.
  // The first write's error, if any. Calls after the first give the same answer.
  Error finish();

 private:
  struct Piece {
    std::vector<char> bytes;
    std::size_t size = 0;
  };
  void run();

  TargetFile& file_;
  Mutex m_;
  CondVar cv_;
  std::vector<Piece> pieces_;
  std::deque<std::size_t> free_;    // pieces ready to be read into
  std::deque<std::size_t> queued_;  // pieces waiting to be written, in order
  std::size_t current_ = 0;         // the piece handed out by buffer()
  bool closing_ = false;
  Error failed_;
  Thread writer_;
};

}  // namespace darvia
