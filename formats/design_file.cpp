/*
 * Reads a design file, TOML text with five known tables, into a DesignFile, and writes a
 * DesignFile back as text. ReadDesignFile loads the bytes and hands them to ParseDesignFile, which
 * checks table names, header keys and kinds of value but leaves the meaning of entry texts alone.
 * Values are kept as text with their line and column, so that messages can point at them and the
 * file's order can be restored. Trouble in reading throws DesignFileError, while WriteDesignFile
 * returns the problem as text, empty on success. ValueTextInUnit stands apart: it turns a double
 * into decimal text for a unit by moving the point, not by dividing.
 */
#include "formats/design_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <utility>

#include <toml++/toml.h>

#include "formats/exact_text.h"
#include "formats/visible_text.h"

namespace firtree::formats {

namespace {

// A name added here also needs its own arm in ParseDesignFile's choice of entries, whose last arm
// takes whatever is left as vary.
constexpr std::array<std::string_view, 5> kTables = {"design", "inputs", "allowables", "tolerances",
                                                     "vary"};

// The keys of [design], in the order a saved file writes them, decimal_mark
// (which a saved file always has) last.
constexpr std::array<std::pair<std::string_view, std::string DesignHeader::*>, 6> kHeaderKeys = {{
    {"title", &DesignHeader::title},
    {"project", &DesignHeader::project},
    {"part", &DesignHeader::part},
    {"revision", &DesignHeader::revision},
    {"author", &DesignHeader::author},
    {"decimal_mark", &DesignHeader::decimalMark},
}};

// The file's name as messages give it: the path as named, without control
// characters.
std::string Named(const std::string& path) { return VisibleText(path); }

// Gives "d.toml:3: [inputs] b: problem"; an empty key is left out. The table goes in as it is
// because callers pass one of kTables, while the path and key come from outside and go through
// VisibleText.
[[noreturn]] void Fail(const std::string& path, long line, std::string_view table,
                       std::string_view key, const std::string& problem) {
  std::string text = Named(path) + ":" + std::to_string(line) + ": [" + std::string(table) + "]";
  if (!key.empty()) text += " " + VisibleText(key);
  throw DesignFileError(text + ": " + problem);
}

long LineOf(const toml::node& node) { return static_cast<long>(node.source().begin.line); }

// The phrases are worded to follow "not " in a message. Integers and floating-point values share
// one, since a design makes no difference between them.
std::string_view KindName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::boolean: return "a true or false";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date and time";
    case toml::node_type::string: return "a text";
    case toml::node_type::integer:
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::none: break;
  }
  return "no value";
}

// The lines of the file, to take a number's text from where it stands.
std::vector<std::string_view> LinesOf(std::string_view text) {
  // The views point into text, which must outlive them. Text ending in a line feed gives one more,
  // empty line, and empty text gives a single empty line, so the parser's line n is at index n -
  // 1.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The text of a number as the file writes it, without the digit separators
// TOML allows ("1_000.5" -> "1000.5"). The parser's columns count characters
// of the line, not bytes.
std::string NumberText(const toml::node& node, const std::vector<std::string_view>& lines) {
  // Positions count from 1, so 0 means the node has no place in the file. The empty result makes
  // EntryOf refuse the value.
  const toml::source_position where = node.source().begin;
  if (where.line == 0 || where.line > lines.size() || where.column == 0) return {};
  const std::string_view line = lines[where.line - 1];
  std::size_t at = 0;
  // Steps one character per column, passing over UTF-8 continuation bytes (10xxxxxx). In the line
  // "é" = 1.5, quotes included, the number is at column 7 but at byte offset 7, not 6, because é
  // takes two bytes.
  for (std::size_t column = 1; column < where.column && at < line.size(); ++column) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  std::string number;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    // Ends at the first byte that cannot belong to a TOML float, such as a space, comma, bracket
    // or #. The letters of inf and nan are let through so that EntryOf can name them when it
    // refuses them.
    if (std::string_view("0123456789+-.eEinfa_").find(c) == std::string_view::npos) break;
    if (c != '_') number += c;
  }
  return number;
}

// A value of [inputs], [allowables] or [tolerances]: a text or a number;
// [vary]: a text.
DesignEntry EntryOf(const std::string& path, std::string_view table, std::string_view key,
                    const toml::node& node, const std::vector<std::string_view>& lines,
                    bool numbers) {
  DesignEntry entry{
      std::string(key), {}, LineOf(node), static_cast<long>(node.source().begin.column)};
  // A text is taken for every table as it stands, even when it looks like a number; entry.number
  // is set just for the unquoted numbers below.
  if (const auto* text = node.as_string()) {
    entry.text = text->get();
    return entry;
  }
  if (numbers) {
    if (const auto* whole = node.as_integer()) {
      // Decimal, hexadecimal, octal or binary in the file: its value in digits.
      entry.text = std::to_string(whole->get());
      entry.number = true;
      return entry;
    }
    // The file's own digits are kept, not the double's: 0.10 stays "0.10", with no rounding from a
    // trip through binary.
    if (node.is_floating_point()) {
      entry.text = NumberText(node, lines);
      entry.number = true;
      const double value = node.as_floating_point()->get();
      // NaN is the one value unequal to itself, and an infinity minus itself is NaN, which differs
      // from 0. Finite values pass both tests.
      if (entry.text.empty() || value != value || value - value != 0) {
        Fail(path, entry.line, table, key,
             "a number a design can have, not " +
                 VisibleText(entry.text.empty() ? "this" : entry.text));
      }
      return entry;
    }
  }
  Fail(path, entry.line, table, key,
       std::string(numbers ? "a text or a number" : "a text such as \"0.1:0.2\"") + ", not " +
           std::string(KindName(node)));
}

void ReadHeader(const std::string& path, const toml::table& table, DesignHeader& header) {
  for (const auto& [key, node] : table) {
    std::string* target = nullptr;
    for (const auto& [name, member] : kHeaderKeys) {
      // The member pointer turns the key into the field to fill, so a new header key needs just a
      // new row in kHeaderKeys, placed before decimal_mark, and its name in the message below.
      if (key.str() == name) target = &(header.*member);
    }
    if (target == nullptr) {
      Fail(path, LineOf(node), "design", key.str(),
           "unknown key (title, project, part, revision, author, decimal_mark)");
    }
    const auto* text = node.as_string();
    if (text == nullptr)
      Fail(path, LineOf(node), "design", key.str(), "a text, not " + std::string(KindName(node)));
    *target = text->get();
  }
  // An empty mark is accepted and stands for "."; DesignFileText writes it so.
  if (!header.decimalMark.empty() && header.decimalMark != "." && header.decimalMark != ",") {
    Fail(path, LineOf(*table.get("decimal_mark")), "design", "decimal_mark",
         "\".\" or \",\", not \"" + VisibleText(header.decimalMark) + "\"");
  }
}

}  // namespace

// Stops at the first error. Repeated keys and tables need no check of their own: TOML forbids
// them, so toml::parse throws.
DesignFile ParseDesignFile(std::string_view text, const std::string& path) {
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& error) {
    throw DesignFileError(Named(path) + ":" + std::to_string(error.source().begin.line) + ":" +
                          std::to_string(error.source().begin.column) +
                          ": not TOML: " + std::string(error.description()));
  }
  // Must be cut from the same text that was parsed, or the nodes' lines and columns would point
  // NumberText at the wrong bytes.
  const std::vector<std::string_view> lines = LinesOf(text);
  DesignFile design;
  design.path = path;
  for (const auto& [key, node] : root) {
    bool known = false;
    for (std::string_view table : kTables) known = known || key.str() == table;
    if (!known) {
      throw DesignFileError(Named(path) + ":" + std::to_string(LineOf(node)) + ": " +
                            (node.is_table() ? "[" + VisibleText(key.str()) + "]: unknown table"
                                             : VisibleText(key.str()) + ": unknown key") +
                            " (the tables are [design], [inputs], [allowables], [tolerances] "
                            "and [vary])");
    }
    // A known name can still hold something else: "inputs = 3" gives a number here, and [[inputs]]
    // an array.
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      throw DesignFileError(Named(path) + ":" + std::to_string(LineOf(node)) + ": " +
                            VisibleText(key.str()) + ": a table [" + VisibleText(key.str()) +
                            "], not " + std::string(KindName(node)));
    }
    if (key.str() == "design") {
      ReadHeader(path, *table, design.header);
      continue;
    }
    // The last arm can only mean vary: unknown names have thrown above, and design has been dealt
    // with.
    std::vector<DesignEntry>& entries = key.str() == "inputs"       ? design.inputs
                                        : key.str() == "allowables" ? design.allowables
                                        : key.str() == "tolerances" ? design.tolerances
                                                                    : design.vary;
    for (const auto& [name, value] : *table) {
      entries.push_back(EntryOf(path, key.str(), name.str(), value, lines, key.str() != "vary"));
    }
  }
  // toml++ keeps a table's keys sorted; the file's order is the order a
  // reader expects its messages and its saved copy in.
  for (std::vector<DesignEntry>* entries :
       {&design.inputs, &design.allowables, &design.tolerances, &design.vary}) {
    std::stable_sort(entries->begin(), entries->end(),
                     [](const DesignEntry& a, const DesignEntry& b) {
                       // The column settles entries on one line, as in inputs = { b = 1, a = 2 }:
                       // the parser gives a before b, and the columns put b first again.
                       return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
  }
  return design;
}

DesignFile ReadDesignFile(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk, so that positions and messages match the
  // file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw DesignFileError(Named(path) + ": cannot be opened: " + std::strerror(errno));
  }
  std::ostringstream text;
  // An empty file is no error: nothing is inserted, text.str() is empty, and the result is a
  // design without entries.
  text << in.rdbuf();
  if (in.bad()) throw DesignFileError(Named(path) + ": cannot be read: " + std::strerror(errno));
  return ParseDesignFile(text.str(), path);
}

// Only an unquoted number has its point replaced: 1.5 becomes "1,5" for mark ','. A quoted text is
// left as its author typed it, since a '.' in it need not be a decimal point.
std::string MarkedText(const DesignEntry& entry, char mark) {
  std::string text = entry.text;
  if (entry.number && mark != '.') std::replace(text.begin(), text.end(), '.', mark);
  return text;
}

// The same form as the start of Fail's messages, for problems found in an entry after parsing.
std::string DesignEntryPlace(const DesignFile& file, std::string_view table,
                             const DesignEntry& entry) {
  return Named(file.path) + ":" + std::to_string(entry.line) + ": [" + std::string(table) + "] " +
         VisibleText(entry.key);
}

namespace {

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& text) {
  std::string value = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': value += "\\\""; break;
      case '\\': value += "\\\\"; break;
      case '\t': value += "\\t"; break;
      case '\n': value += "\\n"; break;
      case '\r': value += "\\r"; break;
      default:
        // Compared as an unsigned byte: where char is signed, the bytes of UTF-8 characters are
        // negative and would count as below 0x20. They are copied unchanged instead.
        if (byte < 0x20 || byte == 0x7F) {
          std::array<char, 8> code{};
          std::snprintf(code.data(), code.size(), "\\u%04X", byte);
          value += code.data();
        } else {
          value += c;
        }
    }
  }
  return value + "\"";
}

}  // namespace

std::string DesignFileText(const DesignFile& design) {
  std::ostringstream out;
  // TOML takes a key unquoted only if it is made of ASCII letters, digits, '_' and '-' and is not
  // empty; "b w" has to be quoted.
  auto bare = [&](const std::string& key) {
    for (char c : key) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
      if (!plain) return Quoted(key);
    }
    return key.empty() ? Quoted(key) : key;
  };
  out << "[design]\n";
  const DesignHeader& header = design.header;
  // Leaves out the last pair, decimal_mark, which is written below even when the header has none.
  // That key must therefore stay last in kHeaderKeys.
  for (const auto& [key, member] : std::span(kHeaderKeys).first<kHeaderKeys.size() - 1>()) {
    const std::string& text = header.*member;
    if (!text.empty()) out << key << " = " << Quoted(text) << '\n';
  }
  out << "decimal_mark = " << Quoted(header.decimalMark.empty() ? "." : header.decimalMark) << '\n';
  for (const auto& [name, entries] :
       std::array<std::pair<const char*, const std::vector<DesignEntry>*>, 4>{{
           {"inputs", &design.inputs},
           {"allowables", &design.allowables},
           {"tolerances", &design.tolerances},
           {"vary", &design.vary},
       }}) {
    // A table left out reads back as one without entries, so nothing is lost.
    if (entries->empty()) continue;
    out << "\n[" << name << "]\n";
    for (const DesignEntry& entry : *entries) {
      // Each value goes out as a quoted text, whatever entry.number says, and without a change of
      // decimal mark.
      out << bare(entry.key) << " = " << Quoted(entry.text) << '\n';
    }
  }
  return out.str();
}

namespace {

// The number text ("-1.25e-05", "180", "0.0095") of a value, as the text of
// value / 10^powerOfTen: its digits with the point moved.
std::string Shifted(const std::string& exact, int powerOfTen, char mark) {
  // sign, the digits without the point, and the power of ten of the point:
  // value = 0.DIGITS x 10^point.
  std::string_view text = exact;
  std::string sign;
  if (!text.empty() && text.front() == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  long exponent = 0;
  if (const std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
    exponent = std::strtol(std::string(text.substr(e + 1)).c_str(), nullptr, 10);
    text = text.substr(0, e);
  }
  std::string digits;
  // Without a '.', the point stands after the last digit of the mantissa; the exponent has been
  // cut off by now.
  long point = static_cast<long>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      point = static_cast<long>(i);
    } else {
      digits += text[i];
    }
  }
  // For "-1.25e-05" and powerOfTen -3, the digits are 125 and the point goes from 1 to 1 - 5 + 3 =
  // -1, which gives "-0.0125".
  point += exponent - powerOfTen;
  // Each leading zero removed moves the point one place left: "0.0095" has digits 00095 and point
  // 1, which become 95 and -2. With nothing but zeros, min turns npos into the full length and
  // digits ends up empty.
  const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
  digits.erase(0, lead);
  point -= static_cast<long>(lead);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // Zero has no digits left to place; a negative zero keeps its sign, "-0".
  if (digits.empty()) return sign + "0";
  const long count = static_cast<long>(digits.size());
  std::string out = sign;
  if (point > 21 || point < -5) {  // d.dddE+x, as a reader of numbers expects
    out += digits.substr(0, 1);
    if (count > 1) out += mark + digits.substr(1);
    // One digit stands before the mark, so the exponent is one less than point: digits 1 with
    // point 22 give "1E21".
    out += "E" + std::to_string(point - 1);
  } else if (point <= 0) {
    out += "0" + std::string(1, mark) + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= count) {
    // The point lies at or past the last digit, so zeros fill the gap: 18 with point 3 gives
    // "180".
    out += digits + std::string(static_cast<std::size_t>(point - count), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + mark +
           digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace

std::string ValueTextInUnit(double value, int powerOfTen, char mark) {
  // Moving the point in the text avoids the rounding a division would bring: 0.0095 with
  // powerOfTen -3 gives "9.5".
  return Shifted(ExactText(value), powerOfTen, mark);
}

std::string ValueTextInUnit(double value, int powerOfTen, char mark,
                            const std::function<bool(std::string_view)>& readsBack) {
  std::string text = ValueTextInUnit(value, powerOfTen, mark);
  // Tries the shifted text first, then 17 to 40 significant digits, each closer to the double's
  // exact binary value, until readsBack accepts one. The 40-digit text is returned without being
  // tested, so a caller that must be sure checks the result itself.
  for (int digits = 17; !readsBack(text) && digits <= 40; ++digits) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*e", digits - 1, value);
    text = Shifted(buffer.data(), powerOfTen, mark);
  }
  return text;
}

std::string WriteDesignFile(const std::string& path, const DesignFile& design) {
  const std::string text = DesignFileText(design);
  const std::size_t slash = path.find_last_of('/');
  // The temporary file goes in the target's own directory, because rename cannot cross file
  // systems. A path without a slash uses the current directory.
  std::string temporary =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".firtree-XXXXXX";
  // mkstemp writes the chosen name over the X's, so temporary names the real file from here on.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return std::strerror(errno);
  std::string problem;
  for (std::size_t written = 0; written < text.size() && problem.empty();) {
    const ssize_t count = write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    // A short write just moves the loop on. A count of 0 sets no errno and could repeat for ever,
    // so it is reported as EIO.
    if (count <= 0) {
      problem = std::strerror(count < 0 ? errno : EIO);
    } else {
      written += static_cast<std::size_t>(count);
    }
  }
  // The data must be on disk before the rename, or a crash could leave the name pointing at a file
  // whose contents were not yet written.
  if (problem.empty() && fsync(fd) != 0) problem = std::strerror(errno);
  // A design file is the user's own: readable as their other files are.
  if (problem.empty()) {
    // umask can only be read by setting it, so the old mask is put back at once. mkstemp creates
    // the file for its owner alone; with mask 022 it becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) problem = std::strerror(errno);
  }
  // Closes the file after a failure too, and reports an error of its own only if there was none
  // before, so the first cause is kept.
  if (close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
  // The step that replaces the old file, in one move: until it succeeds, whatever stood at path is
  // untouched.
  if (problem.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    problem = std::strerror(errno);
  }
  if (!problem.empty()) std::remove(temporary.c_str());
  return problem;
}

}  // namespace firtree::formats
