// Parsing a data file's JSON text with the limits every loader wants: nesting no deeper than
// kMaxJsonDepth (values that deep would overflow the stack of whatever walks them), and every fault,
// including a number beyond the range of a double, as one message naming the file and where.
#pragma once

#include "platform/log/Result.h"

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrel {

inline constexpr int kMaxJsonDepth = 1000;

/// Parses `text`. On failure the error is "<label>: <JSON path>: <fault>" when the fault is in
/// a value (a number out of range, nesting too deep), "<label>: not valid JSON (at byte N): ..." for
/// broken syntax.
/// A JSON path ("/objects/2/position") from its parts; a very deep one shows its first and last
/// levels and how many were left out between them.
std::string jsonPathText(const std::vector<std::string>& parts);

Result<nlohmann::json> parseJsonText(std::string_view text, const std::string& label);

} // namespace kestrel
