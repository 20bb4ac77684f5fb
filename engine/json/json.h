// A small JSON writer for tools' output and event logs: one object or array at a time,
// written into a string, with correct string escaping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::json {

// Appends `text` as a quoted JSON string.
void AppendString(std::string& out, std::string_view text);
// Shortest decimal text that reads back as the same float / double; finite only (else null).
std::string Number(double value);
std::string Number(float value);

class Writer {
public:
    Writer& BeginObject();
    Writer& EndObject();
    Writer& BeginArray();
    Writer& EndArray();
    Writer& Key(std::string_view key);
    Writer& String(std::string_view value);
    Writer& Int(long long value);
    Writer& Float(float value);
    Writer& Double(double value);
    Writer& Bool(bool value);
    Writer& Null();

    const std::string& str() const { return out_; }

private:
    void Separate();
    std::string out_;
    bool needComma_ = false;
};

}  // namespace engine::json
