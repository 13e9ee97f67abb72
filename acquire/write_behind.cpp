#include "acquire/write_behind.h"

namespace darvia {

WriteBehind::WriteBehind(TargetFile& file, std::size_t pieceSize, std::size_t pieces)
    : file_(file), pieces_(pieces == 0 ? 1 : pieces) {
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    pieces_[i].bytes.resize(pieceSize);
    free_.push_back(i);
  }
  writer_ = Thread([this] { run(); });
}

WriteBehind::~WriteBehind() { (void)finish(); }

std::span<char> WriteBehind::buffer() {
  UniqueLock lock(m_);
  cv_.wait(lock, [this] { return !free_.empty() || failed_ || closing_; });
  if (failed_ || closing_) return {};
  current_ = free_.front();
  free_.pop_front();
  return pieces_[current_].bytes;
}

void WriteBehind::push(std::size_t n) {
  std::lock_guard lock(m_);
  Piece& piece = pieces_[current_];
  // A count beyond the buffer is clamped: n 5000 with a pieceSize of 4096 queues 4096 bytes.
  piece.size = n < piece.bytes.size() ? n : piece.bytes.size();
  if (piece.size == 0 || failed_) {
    free_.push_back(current_);
  } else {
    queued_.push_back(current_);
  }
  cv_.notify_all();
}

Error WriteBehind::finish() {
  {
    std::lock_guard lock(m_);
    closing_ = true;
    cv_.notify_all();
  }
  if (writer_.joinable()) writer_.join();
  std::lock_guard lock(m_);
  return failed_;
}

void WriteBehind::run() {
  UniqueLock lock(m_);
  for (;;) {
    cv_.wait(lock, [this] { return !queued_.empty() || closing_; });
    if (queued_.empty()) return;  // closing, and everything is written
    const std::size_t index = queued_.front();
    queued_.pop_front();
    Error err;
    if (!failed_) {
      lock.unlock();
      const Piece& piece = pieces_[index];
      err = file_.write(std::span<const char>(piece.bytes.data(), piece.size));
      lock.lock();
    }
    if (err && !failed_) failed_ = std::move(err);
    free_.push_back(index);
    cv_.notify_all();
  }
}

}  // namespace darvia
