// The cases of a small enumeration, one row each: its stored name, its label, whatever else
// the type keeps per case. Rows follow the case numbers, so a case finds its row by number;
// a table out of that order does not compile.
//
// A row is an aggregate with a member `value` (an enum, or a class around one with kind());
// fromRawValue() also needs a member `std::string_view rawValue`.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pivora {

// The common row: the stored name and the picker's label.
template <typename Value>
struct EnumRow {
    Value value;
    std::string_view rawValue;
    std::string_view title;
};

namespace enum_table_detail {

template <typename Value>
constexpr std::size_t caseNumber(Value value) {
    if constexpr (std::is_enum_v<Value>) {
        return static_cast<std::size_t>(value);
    } else {
        return static_cast<std::size_t>(value.kind());
    }
}

// Deliberately not constexpr: reaching it while a table is built stops the compile.
void rowsOutOfCaseOrder();

}  // namespace enum_table_detail

template <typename Row, std::size_t N>
class EnumTable {
public:
    using Value = decltype(Row::value);

    consteval explicit EnumTable(const Row (&rows)[N]) : EnumTable(rows, std::make_index_sequence<N>{}) {
        for (std::size_t i = 0; i < N; ++i) {
            if (number(rows_[i].value) != first() + i) enum_table_detail::rowsOutOfCaseOrder();
        }
    }

    // Every case, in table order.
    constexpr std::span<const Value> values() const { return values_; }

    constexpr const Row& row(Value value) const { return rows_[number(value) - first()]; }

    // The case stored as exactly `raw` (letter case and blanks count); none for any other text.
    constexpr std::optional<Value> fromRawValue(std::string_view raw) const {
        for (const Row& r : rows_) {
            if (r.rawValue == raw) return r.value;
        }
        return std::nullopt;
    }

private:
    template <std::size_t... I>
    consteval EnumTable(const Row (&rows)[N], std::index_sequence<I...>)
        : rows_{{rows[I]...}}, values_{{rows[I].value...}} {}

    static constexpr std::size_t number(Value value) { return enum_table_detail::caseNumber(value); }
    constexpr std::size_t first() const { return number(values_[0]); }

    std::array<Row, N> rows_;
    std::array<Value, N> values_;
};

// Counts the rows, so a table is written as enumTable<Row>({{...}, {...}}).
template <typename Row, std::size_t N>
consteval EnumTable<Row, N> enumTable(const Row (&rows)[N]) {
    return EnumTable<Row, N>(rows);
}

}  // namespace pivora
