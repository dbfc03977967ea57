// Names that other programs and people put on disks: quotes, shell syntax,
// control characters, invalid UTF-8, wide and combining characters, names
// of the host's full length, wildcards and a backslash.  Each is a legal
// host name; every command must show, find and change exactly that entry
// and run nothing from it.
#pragma once

#include <string>
#include <vector>

namespace hostile_names {

struct HostileName {
  const char* what;
  std::string host;   // as it lies on the host
  bool typeable;      // whether a user can type it into a field
};

// The marker a command run from a name would leave: "touch PWNED".
inline constexpr const char* kMarker = "PWNED";

inline std::vector<HostileName> Table() {
  return {
      {"spaces", " two  spaces ", true},
      {"quotes", "it's \"quoted\"", true},
      {"command substitution", "$(touch PWNED)", true},
      {"backticks", "`touch PWNED`", true},
      {"semicolons", "a;touch PWNED;b", true},
      {"leading dash", "-rf", true},
      {"long option", "--help", true},
      {"newline", "new\nline", false},
      {"tab", "tab\there", false},
      {"carriage return", "cr\rhere", false},
      {"escape sequences", "esc\x1b[2J\x1b]0;title\x07", false},
      {"invalid UTF-8", "bad\xff\xfe\xc3(", false},
      {"CJK", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", true},
      {"combining", "e\xcc\x81" "t\xcc\x81" "e", true},
      {"emoji", "emoji \xf0\x9f\x98\x80\xf0\x9f\x8e\x89", true},
      {"255 bytes", std::string(250, 'L') + ".long", true},
      {"star", "star*", true},
      {"question mark", "quest?", true},
      {"backslash", "back\\slash", false},
      {"percent", "100% %s%n", true},
  };
}

// Plain names beside them that a wildcard or a cut could reach by mistake.
inline std::vector<std::string> Decoys() { return {"starlight", "quest!", "a", "b", "-r", "100"}; }

// The name the program shows for a host name: a backslash as "⧵".
inline std::string Shown(const std::string& host) {
  std::string shown;
  for (char c : host) shown += c == '\\' ? std::string("\xe2\xa7\xb5") : std::string(1, c);
  return shown;
}

}  // namespace hostile_names
