// Writes the seed drawings of fuzz/corpus/bmp/: a few tiny BMPs that the reader imports, each
// reaching a different part of it (row filler, top-down rows, a larger image-size field, a
// colour table before the pixels). Run by hand when the seeds change; not part of any program.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/bitmap_writer.h"
#include "geometry/closed_box_drawing.h"

namespace {

using namespace zozava;
using Bytes = std::vector<unsigned char>;

void put32(Bytes& f, std::size_t at, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) f[at + b] = static_cast<unsigned char>(v >> (8 * b));
}

// Black walls, white air and a red line in row 1 from the axis: the smallest drawing with a
// driver the run finds.
Rgb tinyBox(int column, int row) {
  if (row == 1 && column < 2) return kDriverRed;
  if (row == 0 || column == 2) return kBlack;
  return kWhite;
}

// The same rows stored top-down: a negative height and the rows in reverse order.
Bytes topDown(Bytes f, int width, int height) {
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  Bytes rows(f.begin() + 54, f.end());
  for (int r = 0; r < height; ++r) {
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(r * rowBytes), rowBytes,
                f.begin() + 54 + static_cast<std::ptrdiff_t>((height - 1 - r) * rowBytes));
  }
  put32(f, 22, static_cast<std::uint32_t>(-height));
  return f;
}

// Sixteen bytes of colour table between the headers and the pixels.
Bytes withColourTable(Bytes f) {
  f.insert(f.begin() + 54, 16, 0x55);
  put32(f, 10, 54 + 16);
  put32(f, 2, static_cast<std::uint32_t>(f.size()));
  return f;
}

bool write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_drawings FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const Bytes box = encodeBmp24(5, 4, tinyBox);  // 15-byte rows: one filler byte each
  Bytes noImageSize = box;
  put32(noImageSize, 34, 0);
  Bytes largeImageSize = encodeBmp24(3, 3, tinyBox);  // 9-byte rows and 3 filler bytes
  largeImageSize.resize(largeImageSize.size() + 12, 0xff);
  put32(largeImageSize, 34, 3 * 16);

  ClosedBoxDrawing smallBox{.innerRadius = 4,
                            .innerHeight = 3,
                            .wallThickness = 1,
                            .baffleThickness = 1,
                            .driverCells = 3,
                            .width = 7,
                            .height = 7};
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"tiny_box.bmp", box},
      {"tiny_box_top_down.bmp", topDown(box, 5, 4)},
      {"tiny_box_no_image_size.bmp", noImageSize},
      {"wide_rows.bmp", largeImageSize},
      {"colour_table.bmp", withColourTable(encodeBmp24(4, 2, tinyBox))},
      {"one_pixel.bmp", encodeBmp24(1, 1, [](int, int) { return kWhite; })},
      {"closed_box.bmp", closedBoxBmp(smallBox)},
  };
  for (const auto& seed : seeds) {
    if (!write(folder + "/" + seed.name, seed.bytes)) {
      std::fprintf(stderr, "fuzz_seed_drawings: cannot write %s/%s\n", folder.c_str(), seed.name);
      return 1;
    }
  }
  return 0;
}
