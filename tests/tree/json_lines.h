// A `--dump --json` document written again as the lines of `--dump --values`, to check that the
// two give the same tree.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace testing_dump {

// Appends the node and its subtree at depth (two spaces per level): label, offset, length, value.
inline void AppendJsonLines(const nlohmann::json& node, int depth, std::string& out) {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "\t0x%08X\t0x%X\t", node.at("offset").get<unsigned>(), node.at("length").get<unsigned>());
    out += std::string(2 * static_cast<std::size_t>(depth), ' ') + node.at("label").get<std::string>() + numbers +
           node.at("value").get<std::string>() + "\n";
    for (const nlohmann::json& child : node.at("children")) AppendJsonLines(child, depth + 1, out);
}

// The lines of a whole document's tree.
inline std::string JsonDocumentLines(const nlohmann::json& document) {
    std::string lines;
    for (const nlohmann::json& top : document.at("nodes")) AppendJsonLines(top, 0, lines);
    return lines;
}

}  // namespace testing_dump
