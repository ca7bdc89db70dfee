// The strict JSON reader under any bytes: it must never crash, fail only with one of its
// reasons, and whatever it accepts must survive the compact writer and read back the same,
// and nothing but white space may follow it.
#include "codec/json.h"
#include "fuzz_check.h"

#include <array>

using namespace qlm;
using qlm::fuzz::check;

namespace {

// Depth of nested arrays and objects; the reader promises at most MAX_DEPTH.
std::size_t depth_of(const codec::Value& value) {
    std::size_t inner = 0;
    if (const auto* array = value.as_array()) {
        for (const auto& element : *array) inner = std::max(inner, depth_of(element));
        return inner + 1;
    }
    if (const auto* object = value.as_object()) {
        for (const auto& [key, member] : *object) inner = std::max(inner, depth_of(member));
        return inner + 1;
    }
    return 0;
}

// "-0" is read as an integer that is not unsigned and written back as "0", which reads as
// the unsigned 0; equal apart from that, both ways.
bool same_apart_from_negative_zero(const codec::Value& a, const codec::Value& b) {
    if (const auto* other = std::get_if<codec::OtherNumber>(&a.data); other && other->text == "0")
        return b.as_unsigned() && *b.as_unsigned() == 0;
    if (a.data.index() != b.data.index()) return false;
    if (const auto* array = a.as_array()) {
        const auto& other = *b.as_array();
        if (array->size() != other.size()) return false;
        for (std::size_t i = 0; i < array->size(); ++i)
            if (!same_apart_from_negative_zero((*array)[i], other[i])) return false;
        return true;
    }
    if (const auto* object = a.as_object()) {
        const auto& other = *b.as_object();
        if (object->size() != other.size()) return false;
        for (std::size_t i = 0; i < object->size(); ++i)
            if ((*object)[i].first != other[i].first ||
                !same_apart_from_negative_zero((*object)[i].second, other[i].second))
                return false;
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);

    auto document = codec::read_document(text);
    if (document) check(text.find('\0') == std::string_view::npos, "read_document accepted a NUL byte");
    if (!document) {
        const std::string& why = document.error();
        check(why == codec::INVALID_JSON || why == codec::REPEATED_KEY || why == codec::TOO_DEEP,
              "read_document failed with an unknown reason");
    } else {
        check(depth_of(*document) <= codec::MAX_DEPTH, "read_document accepted a document nested too deeply");
        const std::string written = codec::write(*document);
        auto again = codec::read_document(written);
        check(again.has_value(), "the writer's text of an accepted document does not read");
        check(same_apart_from_negative_zero(*document, *again), "a document read back differs from the one written");
        check(codec::write(*again) == written, "writing is not stable under reading back");
        check(!codec::read_document(written + '\0') && !codec::read_document(written + " x"),
              "read_document accepted more than white space after a document");
        check(codec::read_document(" \t" + written + "\r\n").has_value(), "white space around a document was refused");

        constexpr std::array<std::string_view, 2> names = {"sha256", "size"};
        if (auto fields = codec::record_fields(*document, names)) {
            check(fields->size() == names.size(), "record_fields gave the wrong number of fields");
            for (const codec::Value* field : *fields) check(field != nullptr, "record_fields gave a null field");
        }
    }

    auto ticket = codec::read_game_ticket(text);
    if (ticket) {
        check(document.has_value() && document->as_object(), "read_game_ticket accepted what is no JSON object");
        auto again = codec::read_game_ticket(codec::write_game_ticket(*ticket));
        check(again.has_value() && *again == *ticket, "a written GameTicket does not read back the same");
        check(!codec::read_game_ticket(codec::write_game_ticket(*ticket) + '\0'),
              "read_game_ticket accepted a NUL byte after the object");
    }
    return 0;
}
