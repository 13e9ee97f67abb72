#include "rustdesk/child_environment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace darvia {
namespace {

ChildPlaces places() {
  ChildPlaces p;
  p.windows = "C:\\Windows";
  p.system32 = "C:\\Windows\\system32";
  p.programFiles = "C:\\Program Files";
  p.programFilesX86 = "C:\\Program Files (x86)";
  p.commonFiles = "C:\\Program Files\\Common Files";
  p.commonFilesX86 = "C:\\Program Files (x86)\\Common Files";
  p.programData = "C:\\ProgramData";
  p.publicFolder = "C:\\Users\\Public";
  p.temp = "C:\\ProgramData\\Darvia\\temp";
  p.computerName = "PC-TEST";
  p.processorArchitecture = "AMD64";
  p.processors = 4;
  return p;
}

std::map<std::string, std::string> byName(const std::vector<EnvVar>& vars) {
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : vars) EXPECT_TRUE(out.emplace(name, value).second) << "twice: " << name;
  return out;
}

// RustDesk's installer takes its target from ProgramFiles and writes scripts it then runs elevated
// into TEMP: the places come from the system; the machine's variables fill in the rest and never
// win over a place; nothing of a user's is there.
TEST(ChildEnvironment, PlacesComeFromTheSystemAndOverrideTheMachinesVariables) {
  const std::vector<EnvVar> machine = {
      {"PATH", "C:\\Windows\\system32;C:\\Tools"},  // the machine's Path is not kept either
      {"TEMP", "C:\\Windows\\TEMP"},
      {"tmp", "C:\\Windows\\TEMP"},
      {"programfiles", "C:\\Altrove"},
      {"USERNAME", "SYSTEM"},
      {"DriverData", "C:\\Windows\\System32\\Drivers\\DriverData"},
      {"=C:", "C:\\"},
  };
  const auto vars = childEnvironment(machine, places());
  const auto got = byName(vars);
  const std::map<std::string, std::string> expected = {
      {"ALLUSERSPROFILE", "C:\\ProgramData"},
      {"COMPUTERNAME", "PC-TEST"},
      {"ComSpec", "C:\\Windows\\system32\\cmd.exe"},
      {"CommonProgramFiles", "C:\\Program Files\\Common Files"},
      {"CommonProgramFiles(x86)", "C:\\Program Files (x86)\\Common Files"},
      {"CommonProgramW6432", "C:\\Program Files\\Common Files"},
      {"DriverData", "C:\\Windows\\System32\\Drivers\\DriverData"},
      {"NUMBER_OF_PROCESSORS", "4"},
      {"OS", "Windows_NT"},
      {"PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
      {"PROCESSOR_ARCHITECTURE", "AMD64"},
      {"PUBLIC", "C:\\Users\\Public"},
      {"Path",
       "C:\\Windows\\system32;C:\\Windows;C:\\Windows\\system32\\Wbem;C:"
       "\\Windows\\system32\\WindowsPowerShell\\v1.0"},
      {"ProgramData", "C:\\ProgramData"},
      {"ProgramFiles", "C:\\Program Files"},
      {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
      {"ProgramW6432", "C:\\Program Files"},
      {"SystemDrive", "C:"},
      {"SystemRoot", "C:\\Windows"},
      {"TEMP", "C:\\ProgramData\\Darvia\\temp"},
      {"TMP", "C:\\ProgramData\\Darvia\\temp"},
      {"USERNAME", "SYSTEM"},
      {"windir", "C:\\Windows"},
  };
  EXPECT_EQ(got, expected);
  // Sorted as Windows keeps an environment: by name, without regard to case.
  for (std::size_t i = 1; i < vars.size(); ++i) {
    std::string a = vars[i - 1].first, b = vars[i].first;
    for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_LT(a, b);
  }
}

// A place the system could not give is left out (never "\RustDesk" or a relative path), and the
// machine's variable of that name does not stand in for it.
TEST(ChildEnvironment, AMissingPlaceIsLeftOut) {
  ChildPlaces p = places();
  p.programFiles.clear();
  p.temp.clear();
  p.system32.clear();
  const auto got = byName(childEnvironment({{"ProgramFiles", "C:\\Altrove"}, {"Temp", "C:\\T"}}, p));
  for (const char* name : {"ProgramFiles", "ProgramW6432", "TEMP", "TMP", "Temp", "Path", "ComSpec"}) {
    EXPECT_EQ(got.count(name), 0u) << name;
  }
  EXPECT_EQ(got.at("SystemRoot"), "C:\\Windows");
}

TEST(ChildEnvironment, BlockIsNameValuePairsEndingInTwoNulls) {
  EXPECT_EQ(environmentBlock({{"A", "1"}, {"B", "è"}}), std::u16string(u"A=1\0B=è\0\0", 9));
  EXPECT_EQ(environmentBlock({}), std::u16string(u"\0\0", 2));
}

}  // namespace
}  // namespace darvia
