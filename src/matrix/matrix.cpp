/*
 * Gives rows and matrices checked element access and a text form. Indexes pass through one
 * resolver, which also accepts negative positions counted from the end, and the matrix's setter
 * writes through the row's own, which refuses fixed rows.
 */
#include "matrix/matrix.hpp"

namespace ostrevan {

namespace {

std::string count_text(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Maps a possibly negative index to a position in a sequence of `size`, or throws.
std::size_t resolve(long index, std::size_t size, const char* what, const char* noun, const char* container) {
    const long length = static_cast<long>(size);
    // With three items, -1 becomes 2; -4 becomes -1 and 3 stays 3, and both are refused. An empty
    // sequence refuses every index.
    const long resolved = index < 0 ? index + length : index;
    if (resolved < 0 || resolved >= length) {
        throw std::out_of_range(std::string(what) + " index " + std::to_string(index) + " out of range for " +
                                container + count_text(size, noun));
    }
    return static_cast<std::size_t>(resolved);
}

// Works for a row's numbers and a matrix's rows alike, since both have text(); a matrix thus nests
// its rows' brackets, and no items give just the opening and closing marks.
template <typename Items>
std::string join(const Items& items, const char* open, const char* close) {
    std::string text = open;
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            text += ", ";
        first = false;
        text += item.text();
    }
    return text + close;
}

}  // namespace

const Number& Row::operator[](long index) const {
    return values_[resolve(index, values_.size(), "element", "element", "a row of ")];
}

void Row::set(long index, Number value) {
    // Checked before the index so that a fixed row always reports the same error.
    if (fixed_)
        throw FixedRowWrite();
    values_[resolve(index, values_.size(), "element", "element", "a row of ")] = value;
}

std::string Row::text() const {
    return fixed_ ? join(*this, "(", ")") : join(*this, "[", "]");
}

Row& Matrix::operator[](long row) {
    return rows_[resolve(row, rows_.size(), "row", "row", "")];
}

const Row& Matrix::operator[](long row) const {
    return rows_[resolve(row, rows_.size(), "row", "row", "")];
}

const Number& Matrix::at(Position position) const {
    return (*this)[position.row][position.column];
}

// The row index is resolved first, so a bad row is reported before the column or a fixed row is
// looked at.
void Matrix::set(Position position, Number value) {
    (*this)[position.row].set(position.column, value);
}

std::vector<Number> Matrix::flatten() const {
    std::vector<Number> values;
    for (const Row& row : rows_)
        values.insert(values.end(), row.begin(), row.end());
    return values;
}

std::string Matrix::text() const {
    return join(rows_, "[", "]");
}

}  // namespace ostrevan
