// Plain-text tables for the terminal: columns as wide as their widest cell.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qlm::cli {

class Table {
public:
    explicit Table(std::vector<std::string> headings) : rows_{std::move(headings)} {}
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    void print(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace qlm::cli
