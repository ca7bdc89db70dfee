// Strict JSON: a reader that rejects repeated keys at every depth, keeps unsigned 64-bit
// integers exact and allows nothing but white space after the document (a NUL byte
// anywhere fails it); readers for records in object or array form; a compact writer.
// Built on nlohmann/json's SAX parser.
#pragma once

#include "common/game_ticket.h"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qlm::codec {

struct Value;

// A number that is not an unsigned 64-bit integer (signed, fractional, exponent or too
// large); kept as its source text so that nothing is silently rounded.
struct OtherNumber {
    std::string text;
    bool operator==(const OtherNumber&) const = default;
};

using Array = std::vector<Value>;
// Members in document order; keys are unique (the reader guarantees it).
using Object = std::vector<std::pair<std::string, Value>>;

// One JSON value.
struct Value {
    std::variant<std::nullptr_t, bool, std::uint64_t, OtherNumber, std::string, Array, Object> data;

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
    const bool* as_bool() const { return std::get_if<bool>(&data); }
    // The number when it is an unsigned 64-bit integer in the strict sense, else nothing.
    const std::uint64_t* as_unsigned() const { return std::get_if<std::uint64_t>(&data); }
    const std::string* as_string() const { return std::get_if<std::string>(&data); }
    const Array* as_array() const { return std::get_if<Array>(&data); }
    const Object* as_object() const { return std::get_if<Object>(&data); }

    // The member `key` of an object, or null when this is no object or has no such key.
    const Value* find(std::string_view key) const;

    bool operator==(const Value&) const = default;
};

// Deepest nesting of arrays and objects the reader accepts.
inline constexpr std::size_t MAX_DEPTH = 256;

// Reason texts of a failed read (for logs of tools and for tests; never shown to players).
inline constexpr std::string_view INVALID_JSON = "Invalid JSON document.";
inline constexpr std::string_view REPEATED_KEY = "Repeated key in JSON object.";
inline constexpr std::string_view TOO_DEEP = "JSON nested too deeply.";
inline constexpr std::string_view WRONG_SHAPE = "JSON record has the wrong shape.";

// One complete document; white space may surround it, anything else after it (or a NUL
// byte anywhere) fails.
std::expected<Value, std::string> read_document(std::string_view text);

// The fields of a record, in the order of `names`: a JSON object (unknown keys ignored,
// an absent key gives null) or an array of exactly names.size() values in that order.
std::optional<std::vector<const Value*>> record_fields(const Value& record,
                                                       std::span<const std::string_view> names);

// A `GameTicket` object ("username" and "ticket" strings); the acceptance rules are the
// caller's (qlm::is_acceptable).
std::expected<GameTicket, std::string> read_game_ticket(std::string_view text);

// Compact text of `value`: no spaces, members in stored order; strings escaped minimally
// (quote, backslash, \b \t \n \f \r, other bytes below 0x20 as \u00xx, all else raw).
std::string write(const Value& value);

// `text` as a JSON string literal, escaped as `write` does.
std::string write_string(std::string_view text);

// {"username":...,"ticket":...} with no spaces, keys in this order.
std::string write_game_ticket(const GameTicket& ticket);

}  // namespace qlm::codec
