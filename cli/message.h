// Every message firtree-calc writes to standard error has one form:
//
//   firtree-calc: WHAT IS WRONG (WHAT TO DO)
//
// with the part in parentheses wherever there is more to do than to mend the
// value or the line that the message names:
//
//   firtree-calc: unknown option --fromat (the options are listed by --help)
//   firtree-calc: input B2: '0,15' is not a valid floating point value
//   firtree-calc: rows.csv: line 3: row has 2 cells, the header has 3
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace firtree::cli {

inline std::string MessageText(std::string_view what, std::string_view whatToDo = {}) {
  std::string text = "firtree-calc: ";
  text += what;
  if (!whatToDo.empty()) {
    text += " (";
    text += whatToDo;
    text += ')';
  }
  return text;
}

// "LEAD NAME: MESSAGE", where a message that names its input itself ("B2:
// \"MPa\" is no unit of a length ...") is not named twice:
//   ("input ", "B2", "'x' is not ...")       -> "input B2: 'x' is not ..."
//   ("input ", "B2", "B2: \"MPa\" is no ...") -> "input B2: \"MPa\" is no ..."
inline std::string NamedMessage(std::string_view lead, std::string_view name,
                                std::string_view message) {
  std::string text(lead);
  text += name;
  text += ": ";
  if (message.starts_with(text.substr(lead.size()))) message.remove_prefix(name.size() + 2);
  text += message;
  return text;
}

// Writes one message, as one line.
inline void WriteMessage(std::ostream& err, std::string_view what, std::string_view whatToDo = {}) {
  err << MessageText(what, whatToDo) << '\n';
}

}  // namespace firtree::cli
