// The strict reader builds its own Value tree from nlohmann's SAX events: nlohmann's own
// DOM would let the last repeated key win and turn an overflowing integer into a double.
#include "codec/json.h"

#include "codec/hex.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_set>

namespace qlm::codec {

namespace {

const Value kNull{};

class Builder {
public:
    using json = nlohmann::json;

    bool null() { return put(Value{nullptr}); }
    bool boolean(bool v) { return put(Value{v}); }
    bool number_integer(json::number_integer_t v) { return put(Value{OtherNumber{std::to_string(v)}}); }
    bool number_unsigned(json::number_unsigned_t v) { return put(Value{static_cast<std::uint64_t>(v)}); }
    bool number_float(json::number_float_t, const json::string_t& text) { return put(Value{OtherNumber{text}}); }
    bool string(json::string_t& v) { return put(Value{std::move(v)}); }
    bool binary(json::binary_t&) { return fail(INVALID_JSON); }

    bool start_object(std::size_t) { return open(Value{Object{}}); }
    bool key(json::string_t& k) {
        auto& keys = frames_.back().keys;
        if (!keys.insert(k).second) return fail(REPEATED_KEY);
        pending_key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value{Array{}}); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return fail(INVALID_JSON);
    }

    std::string_view error() const { return error_; }
    Value take() { return std::move(root_); }

private:
    struct Frame {
        Value value;
        std::unordered_set<std::string> keys;
    };

    bool fail(std::string_view why) {
        if (error_.empty()) error_ = why;
        return false;
    }

    // Places a finished value into the innermost open container, or as the root.
    bool put(Value v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Value& parent = frames_.back().value;
        if (auto* object = std::get_if<Object>(&parent.data)) {
            object->emplace_back(std::move(pending_key_), std::move(v));
            pending_key_.clear();
        } else {
            std::get<Array>(parent.data).push_back(std::move(v));
        }
        return true;
    }

    bool open(Value container) {
        if (frames_.size() >= MAX_DEPTH) return fail(TOO_DEEP);
        // The key belongs to the parent; keep it until the container is closed.
        keys_above_.push_back(std::move(pending_key_));
        pending_key_.clear();
        frames_.push_back(Frame{std::move(container), {}});
        return true;
    }

    bool close() {
        Value done = std::move(frames_.back().value);
        frames_.pop_back();
        pending_key_ = std::move(keys_above_.back());
        keys_above_.pop_back();
        return put(std::move(done));
    }

    std::vector<Frame> frames_;
    std::vector<std::string> keys_above_;
    std::string pending_key_;
    Value root_;
    std::string error_;
};

void append_escaped(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\b': out += "\\b"; continue;
        case '\t': out += "\\t"; continue;
        case '\n': out += "\\n"; continue;
        case '\f': out += "\\f"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        if (u < 0x20) {
            out += "\\u00";
            out.push_back(HEX_DIGITS[u >> 4]);
            out.push_back(HEX_DIGITS[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void append_value(std::string& out, const Value& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                out += std::to_string(v);
            } else if constexpr (std::is_same_v<T, OtherNumber>) {
                out += v.text;
            } else if constexpr (std::is_same_v<T, std::string>) {
                append_escaped(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out.push_back('[');
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i) out.push_back(',');
                    append_value(out, v[i]);
                }
                out.push_back(']');
            } else {
                out.push_back('{');
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i) out.push_back(',');
                    append_escaped(out, v[i].first);
                    out.push_back(':');
                    append_value(out, v[i].second);
                }
                out.push_back('}');
            }
        },
        value.data);
}

}  // namespace

const Value* Value::find(std::string_view key) const {
    const Object* object = as_object();
    if (!object) return nullptr;
    for (const auto& [name, member] : *object)
        if (name == key) return &member;
    return nullptr;
}

std::expected<Value, std::string> read_document(std::string_view text) {
    // nlohmann's lexer takes a NUL byte for the end of the input and would ignore whatever
    // follows it. Outside JSON has no NUL byte (inside a string it must be escaped).
    if (text.find('\0') != std::string_view::npos) return std::unexpected(std::string(INVALID_JSON));
    Builder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                       /*strict=*/true, /*ignore_comments=*/false);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) return std::unexpected(std::string(builder.error().empty() ? INVALID_JSON : builder.error()));
    return builder.take();
}

std::optional<std::vector<const Value*>> record_fields(const Value& record, std::span<const std::string_view> names) {
    std::vector<const Value*> fields;
    fields.reserve(names.size());
    if (record.as_object()) {
        for (std::string_view name : names) {
            const Value* member = record.find(name);
            fields.push_back(member ? member : &kNull);
        }
        return fields;
    }
    if (const Array* array = record.as_array()) {
        if (array->size() != names.size()) return std::nullopt;
        for (const Value& element : *array) fields.push_back(&element);
        return fields;
    }
    return std::nullopt;
}

std::expected<GameTicket, std::string> read_game_ticket(std::string_view text) {
    auto document = read_document(text);
    if (!document) return std::unexpected(document.error());
    if (!document->as_object()) return std::unexpected(std::string(WRONG_SHAPE));
    const Value* username = document->find("username");
    const Value* ticket = document->find("ticket");
    if (!username || !ticket || !username->as_string() || !ticket->as_string())
        return std::unexpected(std::string(WRONG_SHAPE));
    return GameTicket{*username->as_string(), *ticket->as_string()};
}

std::string write(const Value& value) {
    std::string out;
    append_value(out, value);
    return out;
}

std::string write_string(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

std::string write_game_ticket(const GameTicket& ticket) {
    std::string out = "{\"username\":";
    append_escaped(out, ticket.username);
    out += ",\"ticket\":";
    append_escaped(out, ticket.ticket);
    out.push_back('}');
    return out;
}

}  // namespace qlm::codec
