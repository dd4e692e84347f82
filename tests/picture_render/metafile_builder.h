/*
 * Assembles enhanced and placeable metafiles in memory, low byte first. In both builders the
 * constructor writes the header, Record appends one record per call, and Finish adds the closing
 * record and returns a copy of the bytes. Call Finish once and last, since a second call would
 * append another closing record.
 */
#pragma once
// Small enhanced and placeable metafiles made by the tests, record by record.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orbasel::test {

class EmfBuilder {
public:
    // A picture of w × h pixels: reference device 1000 × 1000 px on 100 × 100 mm, so one pixel is 0.1 mm.
    EmfBuilder(int w, int h) {
        // The frame is in hundredths of a millimetre, ten per pixel: 12 pixels give 120, or 1.2
        // mm. The 23 words make a header of 100 bytes, in which the size at 48 and the record
        // count at 52 stay 0 until Finish.
        Record(1, {0, 0, static_cast<std::uint32_t>(w - 1), static_cast<std::uint32_t>(h - 1), 0, 0,
                   static_cast<std::uint32_t>(w * 10), static_cast<std::uint32_t>(h * 10), 0x464D4520, 0x10000, 0, 0,
                   16, 0, 0, 0, 1000, 1000, 100, 100, 0, 0, 0});
    }
    void Record(std::uint32_t type, std::initializer_list<std::uint32_t> words) { Record(type, std::vector<std::uint32_t>(words)); }
    void Record(std::uint32_t type, const std::vector<std::uint32_t>& words) {
        Put(type);
        // The length is in bytes and includes the type and itself: four words give 24.
        Put(static_cast<std::uint32_t>(8 + 4 * words.size()));
        for (std::uint32_t w : words) Put(w);
        ++records_;
    }
    std::vector<std::uint8_t> Finish() {
        // The closing record goes in first, so that the size and count below include it. Its last
        // word repeats its own length, 8 + 12 = 20.
        Record(14, {0, 16, 20});
        const auto size = static_cast<std::uint32_t>(bytes_.size());
        for (int i = 0; i < 4; ++i) bytes_[48 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        for (int i = 0; i < 4; ++i) bytes_[52 + i] = static_cast<std::uint8_t>(records_ >> (8 * i));
        return bytes_;
    }

private:
    void Put(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> bytes_;
    std::uint32_t records_ = 0;
};

// Placeable WMF whose bounding box is w × h units at 96 units per inch: one unit is one pixel.
class WmfBuilder {
public:
    WmfBuilder(int w, int h) {
        Put16(0xCDD7), Put16(0x9AC6), Put16(0), Put16(0), Put16(0), Put16(static_cast<std::uint16_t>(w)),
            Put16(static_cast<std::uint16_t>(h)), Put16(96), Put16(0), Put16(0);
        // The checksum is the XOR of the ten words before it, so a later change to any of them
        // needs a new sum.
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(bytes_[i] | bytes_[i + 1] << 8);
        Put16(sum);
        Put16(1), Put16(9), Put16(0x300), Put16(0), Put16(0), Put16(8), Put16(0), Put16(0), Put16(0);
    }
    void Record(std::uint16_t function, std::initializer_list<std::uint16_t> words) {
        // Lengths here count 16-bit words, including the three of the record head: a rectangle
        // with four parameters has 7.
        const auto size = static_cast<std::uint32_t>(3 + words.size());
        Put16(size & 0xFFFF), Put16(size >> 16), Put16(function);
        for (std::uint16_t w : words) Put16(w);
    }
    std::vector<std::uint8_t> Finish() {
        Record(0, {});
        return bytes_;
    }

private:
    void Put16(std::uint16_t v) { bytes_.push_back(v & 0xFF), bytes_.push_back(v >> 8); }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace orbasel::test
