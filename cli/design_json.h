// The JSON object of one design: the input texts as given, then either
//   "results": {name: text, ...}, "values": {name: number, ...}
// (texts as ResultText writes them; numbers round-trip to the same double),
// with --allow also "allowable": {name: {"allowable", "margin", "over"}}
// for the stresses that have one (margin null for a zero stress), or
//   "error": {"class": "EZeroDivide", "message": "Floating point division by zero"}.
#pragma once

#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "calc/errors.h"
#include "calc/root_stresses.h"
#include "cli/output_options.h"

namespace firtree::cli {

struct GivenText {
  std::string_view name;
  std::string_view text;
};

nlohmann::ordered_json SucceededDesignJson(std::span<const GivenText> inputs,
                                           const RootStresses& stresses,
                                           const OutputOptions& options);

nlohmann::ordered_json FailedDesignJson(std::span<const GivenText> inputs,
                                        const Exception& failure);

// One line of JSON; bytes that are not UTF-8 become U+FFFD.
std::string JsonLine(const nlohmann::ordered_json& object);

}  // namespace firtree::cli
