/*
 * Builds a child's variable list and then its UTF-16 block. The places go in first and claim their
 * names, the machine's variables fill in only names still unclaimed, and environmentBlock writes
 * the sorted result in the order it is given.
 */
#include "rustdesk/child_environment.h"

#include <algorithm>
#include <cctype>

#include "core/text.h"

namespace darvia {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::vector<EnvVar> childEnvironment(const std::vector<EnvVar>& machine, const ChildPlaces& p) {
  std::vector<EnvVar> vars;
  std::vector<std::string> set;  // upper-case names the places decide
  const auto add = [&vars, &set](const char* name, const std::string& value) {
    // Claimed even when the value is empty, so the later loop cannot bring in the machine's own
    // value for that name.
    set.push_back(upper(name));
    if (!value.empty()) vars.emplace_back(name, value);
  };
  add("SystemRoot", p.windows);
  add("windir", p.windows);
  // C:\Windows gives C:, while a path without a colon in second place gives no SystemDrive at all.
  add("SystemDrive", p.windows.size() >= 2 && p.windows[1] == ':' ? p.windows.substr(0, 2) : "");
  const bool system = !p.system32.empty() && !p.windows.empty();
  add("ComSpec", system ? joinPath({p.system32, "cmd.exe"}) : "");
  // Only the system's own folders: never the program's folder, the current one or the user's.
  add("Path", system ? p.system32 + ";" + p.windows + ";" + joinPath({p.system32, "Wbem"}) + ";" +
                           joinPath({p.system32, "WindowsPowerShell", "v1.0"})
                     : "");
  add("PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC");
  add("OS", "Windows_NT");
  add("ProgramFiles", p.programFiles);
  add("ProgramW6432", p.programFiles);
  add("ProgramFiles(x86)", p.programFilesX86);
  add("CommonProgramFiles", p.commonFiles);
  add("CommonProgramW6432", p.commonFiles);
  add("CommonProgramFiles(x86)", p.commonFilesX86);
  add("ProgramData", p.programData);
  add("ALLUSERSPROFILE", p.programData);
  add("PUBLIC", p.publicFolder);
  add("TEMP", p.temp);
  add("TMP", p.temp);
  add("COMPUTERNAME", p.computerName);
  add("PROCESSOR_ARCHITECTURE", p.processorArchitecture);
  add("NUMBER_OF_PROCESSORS", std::to_string(p.processors));
  for (const auto& [name, value] : machine) {
    const std::string key = upper(name);
    // Names beginning with = are the hidden per-drive current folders of Windows. Of machine names
    // that differ only in case, such as Foo and FOO, the first one stays.
    if (name.empty() || name.front() == '=' || std::find(set.begin(), set.end(), key) != set.end()) continue;
    set.push_back(key);
    vars.emplace_back(name, value);
  }
  std::sort(vars.begin(), vars.end(),
            [](const EnvVar& a, const EnvVar& b) { return upper(a.first) < upper(b.first); });
  return vars;
}

std::u16string environmentBlock(const std::vector<EnvVar>& vars) {
  std::u16string block;
  for (const auto& [name, value] : vars) {
    block += utf8ToUtf16(name + "=" + value).value;
    block += u'\0';
  }
  // Without variables the loop writes no terminator, so this one and the next make the two nulls
  // that end an empty block.
  if (block.empty()) block += u'\0';
  block += u'\0';
  return block;
}

}  // namespace darvia
