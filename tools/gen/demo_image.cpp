// demo_image BLOCKS OUT: writes a demonstration image of BLOCKS blocks of
// 64 raw pages (2048 main + 64 spare bytes). Every page names its place:
// the main area repeats the four bytes block (high, low), page, 0xA5, and
// the spare area carries block (high, low) and page in bytes 1 to 3, with
// spare byte 0, the bad-block mark position, left erased (0xFF) and the
// rest 0xFF.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "include/DeviceGeometry.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: demo_image BLOCKS OUT\n");
    return 64;
  }
  char* end = nullptr;
  const unsigned long blocks = std::strtoul(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || blocks == 0 || blocks > nanddev::kBlocks) {
    std::fprintf(stderr, "demo_image: BLOCKS must be 1 to %u\n", nanddev::kBlocks);
    return 64;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "demo_image: cannot write '%s'\n", argv[2]);
    return 64;
  }
  std::vector<unsigned char> page(nanddev::kPageBytes);
  for (unsigned long b = 0; b < blocks; ++b) {
    for (unsigned p = 0; p < nanddev::kPagesPerBlock; ++p) {
      for (std::size_t i = 0; i < nanddev::kPageMainBytes; i += 4) {
        page[i] = static_cast<unsigned char>(b >> 8);
        page[i + 1] = static_cast<unsigned char>(b & 0xFF);
        page[i + 2] = static_cast<unsigned char>(p);
        page[i + 3] = 0xA5;
      }
      unsigned char* spare = page.data() + nanddev::kPageMainBytes;
      for (std::size_t i = 0; i < nanddev::kPageSpareBytes; ++i) spare[i] = 0xFF;
      spare[1] = static_cast<unsigned char>(b >> 8);
      spare[2] = static_cast<unsigned char>(b & 0xFF);
      spare[3] = static_cast<unsigned char>(p);
      std::fwrite(page.data(), 1, page.size(), out);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
