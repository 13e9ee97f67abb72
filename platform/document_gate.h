#pragma once
// Holds a page back until the engine has put in place every document-creation script handed to
// it: such a script applies only to documents created after its completion is reported, and the
// page's first document must already have its host functions.
#include <optional>
#include <string>

namespace darvia {

class DocumentGate {
 public:
  // A script was handed to the engine; its completion is awaited.
  void scriptPending();
  // A script's completion arrived, successful or not. Gives the held page when no other script is
  // awaited, to be loaded now.
  std::optional<std::string> scriptSettled();
  // A page to load: given back to be loaded now, or held (nothing) while scripts are awaited. A
  // later page replaces a held one.
  std::optional<std::string> load(std::string html);

 private:
  int pending_ = 0;
  std::optional<std::string> held_;
};

}  // namespace darvia
