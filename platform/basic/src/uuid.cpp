/*
 * Fills two 64-bit words from a random engine, stamps the version and variant bits, and prints the
 * words as hexadecimal text.
 */
#include "talvo/basic/uuid.h"

#include <random>

namespace talvo {
namespace {

std::mt19937_64& generator() {
  // Each thread seeds its own engine on first use, so drawing needs no lock.
  thread_local std::mt19937_64 engine{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64{seed};
  }()};
  return engine;
}

void append_hex(std::string& text, std::uint64_t value, int first_nibble, int nb_nibbles) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  for (int i = first_nibble; i < first_nibble + nb_nibbles; ++i) {
    // Nibble 0 is the most significant: i = 0 shifts by 60 and i = 15 by 0, so a range must end by
    // 16.
    text.push_back(DIGITS[(value >> (60 - 4 * i)) & 0xF]);
  }
}

}  // namespace

uuid::uuid() : ab_(generator()()), cd_(generator()()) {
  // Version 4, variant 1: the usual random-uuid markers.
  ab_ = (ab_ & ~std::uint64_t{0xF000}) | std::uint64_t{0x4000};
  // Forces the top two bits to 10, so the fourth group starts with 8, 9, a or b.
  cd_ = (cd_ & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{0x8} << 60);
}

std::string uuid::string() const {
  std::string text;
  text.reserve(36);
  append_hex(text, ab_, 0, 8);
  text.push_back('-');
  append_hex(text, ab_, 8, 4);
  text.push_back('-');
  append_hex(text, ab_, 12, 4);
  text.push_back('-');
  append_hex(text, cd_, 0, 4);
  text.push_back('-');
  append_hex(text, cd_, 4, 12);
  return text;
}

}  // namespace talvo
