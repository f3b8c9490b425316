/*
 * Steps through an encoded message by shrinking one view from the front: next() takes a tag, then
 * the value its low three bits call for. Nothing is copied, so a Field's bytes point into the
 * caller's buffer, which must outlive them. The first malformed item drops the rest of the data,
 * so later calls to next() return false too.
 */
#include "host/plugins/firestore/wire_reader.h"

#include <bit>
#include <cstring>

namespace quorvel::firestore {

static_assert(std::endian::native == std::endian::little, "fixed-size fields are read as they lie");

// Seven bits a byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300. On failure `data`
// keeps its bytes.
bool WireReader::readVarint(std::string_view &data, uint64_t &value)
{
    value = 0;
    for (size_t i = 0; i < data.size() && i < 10; ++i) {
        const auto byte = static_cast<uint8_t>(data[i]);
        value |= uint64_t(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80)) {
            data.remove_prefix(i + 1);
            return true;
        }
    }
    return false;  // cut short, or longer than any 64-bit number
}

bool WireReader::fail()
{
    m_failed = true;
    m_data = {};
    return false;
}

bool WireReader::next(Field &field)
{
    if (m_data.empty())
        return false;
    uint64_t tag = 0;
    // Tag 0x12 splits into field number 2 and kind 2; number 0 is malformed.
    if (!readVarint(m_data, tag) || (tag >> 3) == 0 || (tag >> 3) > 0x1fffffff)
        return fail();
    field = Field{};
    field.number = static_cast<uint32_t>(tag >> 3);
    switch (tag & 7) {
    case 0:
        field.kind = Kind::Varint;
        return readVarint(m_data, field.value) || fail();
    case 1:
    case 5: {
        const size_t size = (tag & 7) == 1 ? 8 : 4;
        if (m_data.size() < size)
            return fail();
        field.kind = size == 8 ? Kind::Fixed64 : Kind::Fixed32;
        uint64_t v = 0;
        // A four-byte value fills the low half of v; the high half stays zero.
        std::memcpy(&v, m_data.data(), size);
        field.value = v;
        m_data.remove_prefix(size);
        return true;
    }
    case 2: {
        uint64_t size = 0;
        if (!readVarint(m_data, size) || size > m_data.size())
            return fail();
        field.kind = Kind::Bytes;
        field.bytes = m_data.substr(0, size);
        m_data.remove_prefix(size);
        return true;
    }
    default:
        return fail();  // groups (long gone from the format) and unknown kinds
    }
}

}  // namespace quorvel::firestore
