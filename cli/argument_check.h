// Checks of option values that speak in firtree-calc's own words. CLI11 runs
// them as validators; the one that refuses a value keeps its message here, and
// the command line writes that message as it stands, never CLI11's text.
//
//   --format xml       ->  --format takes text, csv or json, got "xml"
//   --jobs 0x10        ->  --jobs takes a whole number from 1 to 1024, got "0x10"
//
// A value quoted in a message is shown as formats::VisibleText shows it: its
// control characters escaped and, when long, cut with the cut marked.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace firtree::cli {

// A check: the message of a refused value, or "" for a good one.
using ValueCheck = std::function<std::string(const std::string&)>;

// The validator of option's values that runs check. A message that does not
// name the option itself is written after "OPTION: ".
CLI::Validator HouseCheck(std::string option, ValueCheck check);

// The message of the last value a HouseCheck refused on this thread, or "";
// taking it clears it.
std::string TakeRefusedValue();

// A count: decimal digits alone ("0x10", "1e3", "+4", " 4" and "" are
// refused) of a value from min to max. With a limit above max, a value up to
// the limit passes too, for a later check to name the range in its own words.
CLI::Validator CountCheck(std::string option, unsigned long long min, unsigned long long max,
                          unsigned long long limit = 0);

// Why separator cannot part the cells of a CSV of numbers: it can be part of
// a number text (a digit, a sign, E or e); "" when it can.
std::string NumberSeparatorProblem(char separator);

// The problem of a NAME that is no input name, with the nearest input name
// where one is near: "unknown input name \"b2\"; did you mean \"B2\"? (input
// names are listed by --help)".
std::string UnknownInputName(std::string_view name);

// One of names: "--format takes text, csv or json, got \"xml\"".
CLI::Validator ChoiceCheck(std::string option, std::vector<std::string> names);

}  // namespace firtree::cli
