#pragma once
// What the program did to its own folders that the log must tell (a folder a standard user could
// have prepared, moved aside and made afresh). The first folder of all is the log's own, so notes
// are kept until a sink takes them: the log sets itself as the sink once it is open, and gets the
// notes kept until then first.
#include <functional>
#include <string>

namespace darvia {

using FolderNoteSink = std::function<void(const std::string& note)>;

// Hands the note to the sink, or keeps it until there is one. Any thread.
void addFolderNote(std::string note);
// Sets the sink for `owner`; notes kept so far go to it at once. The sink is called with no lock of
// this module held.
void setFolderNoteSink(const void* owner, FolderNoteSink sink);
// Clears the sink when `owner` set it last; notes are kept again.
void clearFolderNoteSink(const void* owner);

}  // namespace darvia
