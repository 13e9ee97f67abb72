// Native builds have no RustDesk: its pipe is never there.
#include "rustdesk/query_pipe.h"

namespace darvia {

namespace {
class NoPipe final : public PipeProbe {
 public:
  PipeServerFacts look() override { return {}; }
};
}  // namespace

PipeProbe& realPipeProbe() {
  static NoPipe probe;
  return probe;
}

}  // namespace darvia
