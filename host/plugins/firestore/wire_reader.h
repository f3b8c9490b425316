#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel::firestore {

// Walks the fields of a protocol-buffer encoded message one at a time without
// decoding it: enough to look at a few small fields of a large message and
// skip the rest. Nested messages come out as their encoded bytes.
class WireReader {
public:
    enum class Kind : uint8_t { Varint = 0, Fixed64 = 1, Bytes = 2, Fixed32 = 5 };
    struct Field {
        uint32_t number = 0;
        Kind kind = Kind::Varint;
        uint64_t value = 0;      // Varint, Fixed64, Fixed32
        std::string_view bytes;  // Bytes: a string, a nested message or packed numbers
    };

    explicit WireReader(std::string_view data) : m_data(data) {}

    // The next field; false at the end of the data or when it is malformed
    // (then failed() tells so).
    bool next(Field &field);
    bool failed() const { return m_failed; }

    // Reads one varint from the front of `data` and drops it from there.
    static bool readVarint(std::string_view &data, uint64_t &value);

private:
    bool fail();

    std::string_view m_data;
    bool m_failed = false;
};

}  // namespace quorvel::firestore
