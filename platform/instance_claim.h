#pragma once
#include <optional>
#include <string>

namespace darvia {

// The outcome of claiming the one copy of the program in the session.
enum class InstanceClaim {
  First,           // this is the one copy
  OtherCopyShown,  // another copy runs; its window has been brought to the front
  Blocked,         // the claim is taken, but no window of another copy of ours is there
};

// The private namespace of the one-copy object: bound to the Administrators group (only a process
// whose token holds that group enabled, an elevated administrator's, can create or open it) and
// to the session (its boundary's name carries the session's number), so that no standard user's
// program can make the object first.
inline constexpr const char* kInstanceNamespace = "DarviaAssistenza";
inline constexpr const char* kInstanceObject = "Istanza";
// The session's ordinary name, for a system that has no private namespaces (Wine).
inline constexpr const char* kSessionInstanceName = "Local\\DarviaAssistenza-Istanza";

enum class PrivateNamespace {
  ready,        // made, or opened as another copy of ours made it
  unsupported,  // the system has no private namespaces
  failed,       // the system has them, but ours could neither be made nor opened
};

// The boundary's name for a session: "DarviaAssistenza-<session>".
std::string instanceBoundaryName(unsigned long session);

// The name to claim the one copy under: inside the private namespace when it is ready, the
// session's ordinary name only where the system has no private namespaces; none when it has them
// but ours failed (the claim then counts as held by something else: never the ordinary name, which
// anyone can take).
std::optional<std::string> instanceObjectName(PrivateNamespace ns);

}  // namespace darvia
