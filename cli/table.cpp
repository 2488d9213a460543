/*
 * Prints the rows as left-aligned columns padded to their widest cell, measured in UTF-8
 * characters, with a dashed rule under the first row, which holds the headings.
 */
#include "table.h"

#include <algorithm>

namespace qlm::cli {

namespace {
// Width on screen: UTF-8 continuation bytes take no column.
size_t displayWidth(const std::string& text) {
    // Bytes of the form 10xxxxxx are not counted, so each code point counts as one column,
    // including wide ones.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
}  // namespace

void Table::print(std::ostream& out) const {
    std::vector<size_t> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length. The widths grow to fit the longest row.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        const auto& row = rows_[r];
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // The last cell gets no padding, so lines have no trailing spaces. For example, a cell
            // "ab" in a column 5 wide is followed by 3 + 2 spaces.
            if (i + 1 < row.size()) line += std::string(widths[i] - displayWidth(row[i]) + 2, ' ');
        }
        out << line << '\n';
        if (r == 0) {
            std::string rule;
            // The rule covers every column, even when the heading row is shorter than a later row.
            for (size_t i = 0; i < widths.size(); ++i) rule += std::string(widths[i], '-') + (i + 1 < widths.size() ? "  " : "");
            out << rule << '\n';
        }
    }
}

}  // namespace qlm::cli
