#pragma once
// Builders for the files the graphics tests read: image sets byte by byte.
#include <cstdint>
#include <string>
#include <vector>

namespace gfxtest {

class Bytes {
 public:
  Bytes& Raw(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Int(int32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // Big-endian, as JPEG and PNG store their numbers.
  Bytes& Be16(uint16_t v) {
    data.push_back(static_cast<uint8_t>(v >> 8));
    data.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& Byte(uint8_t b) {
    data.push_back(b);
    return *this;
  }
  Bytes& Fill(size_t n, uint8_t b) {
    data.insert(data.end(), n, b);
    return *this;
  }
  // A name field holding the text and its NUL.
  Bytes& Name(const std::string& s) {
    Int(static_cast<int32_t>(s.size() + 1));
    Raw(s);
    return Byte(0);
  }
  std::vector<uint8_t> data;
};

// A progressive grey JPEG of w x h whose one scan is a first AC scan made
// only of end-of-band runs of 16384 blocks: the header with a handful of
// codes behind it, no DC values at all. The library takes it, and makes a
// flat grey picture of the size claimed. w * h / 64 must be a multiple of
// 16384 (4096 x 4096 and 16384 x 1024 are).
inline std::vector<uint8_t> JpegOfEndOfBandRunsOnly(uint16_t w, uint16_t h) {
  Bytes b;
  const auto segment = [&b](uint8_t marker, const std::vector<uint8_t>& payload) {
    b.Byte(0xFF).Byte(marker).Be16(static_cast<uint16_t>(payload.size() + 2));
    b.data.insert(b.data.end(), payload.begin(), payload.end());
  };
  b.Byte(0xFF).Byte(0xD8);
  std::vector<uint8_t> quant(65, 1);
  quant[0] = 0;  // 8-bit table 0
  segment(0xDB, quant);
  segment(0xC2, {8, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h), static_cast<uint8_t>(w >> 8),
                 static_cast<uint8_t>(w), 1, 1, 0x11, 0});
  // AC table 0: one code, "0", for end-of-band run class 14.
  std::vector<uint8_t> table = {0x10, 1};
  table.resize(17, 0);
  table.push_back(0xE0);
  segment(0xC4, table);
  segment(0xDA, {1, 1, 0x00, 1, 63, 0});  // component 1, AC table 0, bands 1-63
  // Each run: the code bit and 14 extra bits of zero (16384 blocks).
  const size_t runs = static_cast<size_t>(w) * h / 64 / 16384;
  const size_t bits = runs * 15;
  std::vector<uint8_t> coded((bits + 7) / 8, 0);
  for (size_t i = bits; i < coded.size() * 8; ++i) coded[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  b.data.insert(b.data.end(), coded.begin(), coded.end());
  b.Byte(0xFF).Byte(0xD9);
  return b.data;
}

}  // namespace gfxtest
