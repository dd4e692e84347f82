#pragma once
// Bounds-checked reads, little-endian unless named BE, inside a block of bytes, for every picture format. A read
// outside the block throws OutOfBytes; each reader turns that into its own message, and the
// metafile players skip the record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

namespace orbasel::detail {

using Bytes = std::span<const std::uint8_t>;

struct OutOfBytes : std::runtime_error {
    OutOfBytes() : std::runtime_error("Daten sind abgeschnitten") {}
};

class ByteReader {
public:
    explicit ByteReader(Bytes bytes) : bytes_(bytes) {}

    std::size_t size() const noexcept { return bytes_.size(); }
    bool Has(std::size_t offset, std::size_t length) const noexcept {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    void Need(std::size_t offset, std::size_t length) const {
        if (!Has(offset, length)) throw OutOfBytes();
    }
    // `count` items of `item` bytes at `offset`, with the product checked before use.
    void NeedArray(std::size_t offset, std::size_t count, std::size_t item) const {
        if (offset > bytes_.size() || (item != 0 && count > (bytes_.size() - offset) / item)) throw OutOfBytes();
    }
    std::uint8_t U8(std::size_t offset) const {
        Need(offset, 1);
        return bytes_[offset];
    }
    std::uint16_t U16(std::size_t offset) const {
        Need(offset, 2);
        return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    std::uint32_t U32(std::size_t offset) const {
        Need(offset, 4);
        return std::uint32_t{bytes_[offset]} | std::uint32_t{bytes_[offset + 1]} << 8 |
               std::uint32_t{bytes_[offset + 2]} << 16 | std::uint32_t{bytes_[offset + 3]} << 24;
    }
    // Big-endian, as PNG stores its numbers.
    std::uint32_t U32BE(std::size_t offset) const {
        Need(offset, 4);
        return std::uint32_t{bytes_[offset]} << 24 | std::uint32_t{bytes_[offset + 1]} << 16 |
               std::uint32_t{bytes_[offset + 2]} << 8 | std::uint32_t{bytes_[offset + 3]};
    }
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    float F32(std::size_t offset) const {
        const std::uint32_t bits = U32(offset);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    Bytes Sub(std::size_t offset, std::size_t length) const {
        Need(offset, length);
        return bytes_.subspan(offset, length);
    }
    Bytes Rest(std::size_t offset) const {
        Need(offset, 0);
        return bytes_.subspan(offset);
    }

private:
    Bytes bytes_;
};

}  // namespace orbasel::detail
