#include "rustdesk/command_line.h"

namespace darvia {

std::string quoteArgument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  // Inside quotes, backslashes are literal unless a run of them ends at a quote: 2n backslashes and
  // a quote give n backslashes and end the quoting; 2n+1 give n backslashes and a literal quote.
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // the closing quote follows
  out += '"';
  return out;
}

std::string buildCommandLine(std::string_view exe, const std::vector<std::string>& args) {
  // The first token is read up to the next quote with no escapes; a path holds no quotes, so any
  // found are dropped rather than allowed to end the token early.
  std::string line = "\"";
  for (char c : exe) {
    if (c != '"') line += c;
  }
  line += '"';
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteArgument(arg);
  }
  return line;
}

}  // namespace darvia
