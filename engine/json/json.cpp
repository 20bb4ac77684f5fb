/*
 * Builds JSON text by appending to one string. A single flag, needComma_, places the commas:
 * finishing a value or container sets it, and Separate writes the comma before the next item and
 * clears it. That works at any depth without a stack, but nothing checks nesting, so callers must
 * pair Begin with End and give each Key a value.
 */
#include "engine/json/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine::json {

void AppendString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char ch : text) {
        // Unsigned, so bytes from 0x80 up do not turn negative and pass for control characters;
        // UTF-8 text goes through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

namespace {
template <class T>
std::string Shortest(T value, int maxDigits) {
    if (!std::isfinite(value)) return "null";
    char buf[40];
    // Tries more digits until the text reads back equal: 0.5 stops at one digit, 0.25 at two. The
    // callers' limits, 17 for double and 9 for float, are enough for an exact round trip.
    for (int digits = 1; digits <= maxDigits; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buf, nullptr)) == value) break;
    }
    return buf;
}
}  // namespace

std::string Number(double value) { return Shortest(value, 17); }
std::string Number(float value) { return Shortest(value, 9); }

void Writer::Separate() {
    if (needComma_) out_.push_back(',');
    needComma_ = false;
}

Writer& Writer::BeginObject() {
    Separate();
    out_.push_back('{');
    return *this;
}
Writer& Writer::EndObject() {
    out_.push_back('}');
    // Set even for an empty object, since the object is itself an item of whatever surrounds it.
    needComma_ = true;
    return *this;
}
Writer& Writer::BeginArray() {
    Separate();
    out_.push_back('[');
    return *this;
}
Writer& Writer::EndArray() {
    out_.push_back(']');
    needComma_ = true;
    return *this;
}
// Leaves needComma_ clear, so the value follows the colon directly.
Writer& Writer::Key(std::string_view key) {
    Separate();
    AppendString(out_, key);
    out_.push_back(':');
    return *this;
}
Writer& Writer::String(std::string_view value) {
    Separate();
    AppendString(out_, value);
    needComma_ = true;
    return *this;
}
Writer& Writer::Int(long long value) {
    Separate();
    out_ += std::to_string(value);
    needComma_ = true;
    return *this;
}
Writer& Writer::Float(float value) {
    Separate();
    out_ += Number(value);
    needComma_ = true;
    return *this;
}
Writer& Writer::Double(double value) {
    Separate();
    out_ += Number(value);
    needComma_ = true;
    return *this;
}
Writer& Writer::Bool(bool value) {
    Separate();
    out_ += value ? "true" : "false";
    needComma_ = true;
    return *this;
}
Writer& Writer::Null() {
    Separate();
    out_ += "null";
    needComma_ = true;
    return *this;
}

}  // namespace engine::json
