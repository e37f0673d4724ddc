// The far field's pictures: the polar map's colours stand for the level against on axis at
// the right place, its contours lie where the level crosses a multiple of 6 dB, and the curves
// picture comes out at its size; nothing is drawn from fewer than two frequencies.
#include <gtest/gtest.h>

#include <cmath>

#include "display/far_field_pictures.h"

namespace zozava {
namespace {

// Level falling by 1 dB every 5 degrees off the axis at every frequency: -6 dB at 30 degrees.
FarFieldResponse fallingResponse() {
  FarFieldResponse r;
  for (int a = 0; a <= 90; a += 10) r.anglesDeg.push_back(a);
  r.voltage = 2.83;
  for (double f : {50.0, 100.0, 200.0, 400.0}) {
    FarFieldRow row;
    row.frequency = f;
    for (int a : r.anglesDeg) row.levelDb.push_back(90.0 - a / 5.0);
    row.onAxisDb = 90.0;
    row.powerDb = 95.0;
    row.listeningWindowDb = 89.0;
    row.directivityIndexDb = 3.0;
    r.rows.push_back(row);
  }
  return r;
}

Rgb at(const Image24& image, int x, int yFromTop) {
  const std::uint8_t* p = image.pixel(x, image.height - 1 - yFromTop);
  return {p[2], p[1], p[0]};
}

TEST(FarFieldPicturesTest, PolarMapColoursAndContoursFollowTheLevel) {
  const Image24 map = polarMapImage(fallingResponse());
  ASSERT_TRUE(map.allocated());
  // The map's plot area: columns 80 .. 790, rows 40 (0 degrees) .. 500 (90 degrees).
  const int top = 40, bottom = 500, x = 400;
  auto row = [&](double degrees) {
    return static_cast<int>(std::lround(top + degrees / 90.0 * (bottom - top)));
  };
  for (double degrees : {5.0, 20.0, 45.0, 80.0}) {
    SCOPED_TRACE(degrees);
    const Rgb want = polarMapColour(-degrees / 5.0);
    const Rgb got = at(map, x, row(degrees));
    EXPECT_NEAR(got.r, want.r, 3);
    EXPECT_NEAR(got.g, want.g, 3);
    EXPECT_NEAR(got.b, want.b, 3);
  }
  for (double degrees : {30.0, 60.0}) {
    SCOPED_TRACE(degrees);
    bool contour = false;
    for (int dy = -1; dy <= 1; ++dy) {
      const Rgb c = at(map, x, row(degrees) + dy);
      contour = contour || (c.r == 0 && c.g == 0 && c.b == 0);
    }
    EXPECT_TRUE(contour);
  }
  // Between the contours no black pixel.
  for (int y = row(35.0); y <= row(55.0); ++y) {
    const Rgb c = at(map, x, y);
    EXPECT_FALSE(c.r == 0 && c.g == 0 && c.b == 0) << y;
  }
}

TEST(FarFieldPicturesTest, ColourScaleIsClampedAndRunsFromColdToWarm) {
  EXPECT_EQ(polarMapColour(kPolarMapBottomDb - 20.0).b, polarMapColour(kPolarMapBottomDb).b);
  EXPECT_EQ(polarMapColour(kPolarMapTopDb + 20.0).r, polarMapColour(kPolarMapTopDb).r);
  EXPECT_GT(polarMapColour(kPolarMapTopDb).r, polarMapColour(kPolarMapBottomDb).r);
  EXPECT_GT(polarMapColour(kPolarMapBottomDb).b, polarMapColour(kPolarMapTopDb).b);
}

TEST(FarFieldPicturesTest, NothingIsDrawnFromOneFrequency) {
  FarFieldResponse one = fallingResponse();
  one.rows.resize(1);
  EXPECT_FALSE(polarMapImage(one).allocated());
  EXPECT_FALSE(farFieldPlotImage(one).allocated());
  const Image24 plot = farFieldPlotImage(fallingResponse());
  ASSERT_TRUE(plot.allocated());
  EXPECT_EQ(plot.width, 900);
  EXPECT_EQ(plot.height, 720);
}

// Every level on one multiple of 10 dB (a flat response, a silent one) still has a scale: the
// curves are drawn inside the picture, not at an infinite height.
TEST(FarFieldPicturesTest, LevelsOnOneTenDecibelLineStillGetAScale) {
  FarFieldResponse flat = fallingResponse();
  for (FarFieldRow& row : flat.rows) {
    row.onAxisDb = row.powerDb = row.listeningWindowDb = 70.0;
    row.directivityIndexDb = 0.0;
  }
  const Image24 plot = farFieldPlotImage(flat);
  ASSERT_TRUE(plot.allocated());
  int curve = 0;  // pixels of the on-axis curve's red
  for (int y = 0; y < plot.height; ++y) {
    for (int x = 0; x < plot.width; ++x) curve += at(plot, x, y) == Rgb{220, 30, 30};
  }
  EXPECT_GT(curve, 100);
  // Two rows at one frequency have no axis to draw on.
  FarFieldResponse same = fallingResponse();
  same.rows.resize(2);
  same.rows[1].frequency = same.rows[0].frequency;
  EXPECT_FALSE(farFieldPlotImage(same).allocated());
}

}  // namespace
}  // namespace zozava
