// The field update on tiny grids: interior rule, rigid walls, driver faces and the edges.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/field_update.h"

namespace zozava {
namespace {

struct TinyField {
  SimulationGrids grids;
  RadialReciprocal recip;
  FieldStepInputs in;
  TinyField(int nr, int nz) {
    EXPECT_TRUE(allocateGrids(grids, nr, nz, 4, 4));
    fillRadialReciprocal(recip, nr);
    in.courantSquared = 0.3f;
    in.speakerOnFloor = 0;
    in.driverAxialIndex = -100;  // no driver unless a test sets one
    in.driverRadiusCells = 2;
  }
  PressureGrid& cur() { return *grids.levels.current; }
  PressureGrid& prev() { return *grids.levels.previous; }
  PressureGrid& next() { return *grids.levels.next; }
  void setMaterial(int j, int k, Material m) { grids.materialMap.at(j, k) = m; }
  void step(float dP = 0.0f) { updateField(grids.levels, grids.materialMap, recip, in, dP); }
};

TEST(FieldUpdateTest, ReciprocalTableCoversTheGrid) {
  RadialReciprocal t;
  fillRadialReciprocal(t, 100);
  EXPECT_EQ(t.size(), 1000u);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[1], 1.0f);
  EXPECT_EQ(t[3], static_cast<float>(1.0 / 3.0));
  fillRadialReciprocal(t, 1600);
  EXPECT_EQ(t.size(), 1600u);
  EXPECT_EQ(t[1599], static_cast<float>(1.0 / 1599.0));
}

TEST(FieldUpdateTest, ZeroFieldStaysZero) {
  TinyField f(8, 7);
  f.setMaterial(3, 3, kWall);
  f.step();
  for (int j = 0; j < 8; ++j)
    for (int k = 0; k < 7; ++k) EXPECT_EQ(f.next().at(j, k), 0.0f);
}

TEST(FieldUpdateTest, UniformPressureHasNoLaplacian) {
  // Interior cells of a uniform field keep accelerating only by 2P - previous.
  TinyField f(8, 8);
  for (int j = 0; j < 8; ++j)
    for (int k = 0; k < 8; ++k) f.cur().at(j, k) = 0.75f, f.prev().at(j, k) = 0.5f;
  f.step();
  for (int j = 1; j <= 6; ++j)
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(f.next().at(j, k), 1.0f) << j << "," << k;
}

TEST(FieldUpdateTest, EnclosedAirCellAndSolidCells) {
  TinyField f(8, 8);
  // Cell (3,3) enclosed by walls on all four sides: it sees no gradient at all.
  for (auto [j, k] : {std::pair{2, 3}, {4, 3}, {3, 2}, {3, 4}}) f.setMaterial(j, k, kWall);
  for (int j = 0; j < 8; ++j)
    for (int k = 0; k < 8; ++k) f.cur().at(j, k) = static_cast<float>(j * 8 + k) * 0.01f;
  f.prev().at(3, 3) = 0.1f;
  f.step();
  EXPECT_EQ(f.next().at(3, 3), static_cast<float>(2.0 * f.cur().at(3, 3) - 0.1f));
  // Solid interior cells and the four corners are never written.
  EXPECT_EQ(f.next().at(2, 3), 0.0f);
  for (auto [j, k] : {std::pair{0, 0}, {0, 7}, {7, 0}, {7, 7}}) EXPECT_EQ(f.next().at(j, k), 0.0f);
}

TEST(FieldUpdateTest, CellNextToTheAxisUsesHalfWeight) {
  TinyField f(8, 8);
  f.cur().at(0, 4) = 1.0f;  // only the axis neighbour is non-zero
  f.step();
  // ((1.5)(0 - 0) - (0.5)(0 - 1)) * 1/1 = 0.5, times C.
  EXPECT_EQ(f.next().at(1, 4), static_cast<float>(0.3f * 0.5));
  // With the axis cell solid, P stands in for it and nothing flows.
  TinyField g(8, 8);
  g.setMaterial(0, 4, kWall);
  g.cur().at(0, 4) = 1.0f;
  g.step();
  EXPECT_EQ(g.next().at(1, 4), 0.0f);
}

TEST(FieldUpdateTest, DriverJumpOnlyOnFacesNextToSolidWithinRadius) {
  TinyField f(10, 10);
  f.in.driverAxialIndex = 5;  // driver row 4; faces 3 (below) and 5 (above)
  f.in.driverRadiusCells = 2;
  for (int j = 0; j <= 3; ++j) f.setMaterial(j, 4, kDriver);
  // j = 2 on the lower face has an air neighbour at (2, 4)? No: (2,4) is driver. Make (2,4)
  // air to show the jump still applies to a cell with some other solid neighbour.
  f.setMaterial(2, 4, kAir);
  f.setMaterial(3, 3, kWall);
  const float dP = 2.0f;
  f.step(dP);
  const double c = 0.3f;
  EXPECT_EQ(f.next().at(1, 3), static_cast<float>(c * dP));   // Pup = P + dP
  EXPECT_EQ(f.next().at(1, 5), static_cast<float>(c * -dP));  // Pdown = P - dP
  EXPECT_EQ(f.next().at(2, 3), static_cast<float>(c * dP));   // air above, wall beside
  EXPECT_EQ(f.next().at(2, 5), 0.0f);                         // all neighbours air: no jump
  EXPECT_EQ(f.next().at(3, 5), 0.0f);                         // beyond R: rigid
  EXPECT_EQ(f.next().at(1, 6), 0.0f);                         // not a face row
}

TEST(FieldUpdateTest, EdgeRules) {
  for (int floor : {0, 1}) {
    SCOPED_TRACE(floor);
    TinyField f(8, 6);
    f.in.speakerOnFloor = floor;
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 6; ++k) f.cur().at(j, k) = 0.1f * j + 0.01f * k;
    f.step();
    const double s = static_cast<float>(std::sqrt(0.3f));
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(f.next().at(0, k), f.next().at(1, k));
      const double edge = f.cur().at(7, k), inner = f.cur().at(6, k);
      EXPECT_EQ(f.next().at(7, k), static_cast<float>(edge - s * (edge - inner)));
    }
    for (int j = 1; j <= 6; ++j) {
      const double top = f.cur().at(j, 5), below = f.cur().at(j, 4);
      EXPECT_EQ(f.next().at(j, 5), static_cast<float>(top - s * (top - below)));
      const double bottom = f.cur().at(j, 0), above = f.cur().at(j, 1);
      EXPECT_EQ(f.next().at(j, 0),
                floor ? f.next().at(j, 1) : static_cast<float>(bottom + s * (above - bottom)));
    }
    for (auto [j, k] : {std::pair{0, 0}, {0, 5}, {7, 0}, {7, 5}})
      EXPECT_EQ(f.next().at(j, k), 0.0f);
  }
}

TEST(FieldUpdateTest, RotateCyclesTheThreeLevels) {
  SimulationGrids g;
  ASSERT_TRUE(allocateGrids(g, 4, 4, 4, 4));
  const PressureLevels start = g.levels;
  rotate(g);
  EXPECT_EQ(g.levels.previous, start.current);
  EXPECT_EQ(g.levels.current, start.next);
  EXPECT_EQ(g.levels.next, start.previous);
  rotate(g);
  rotate(g);
  EXPECT_EQ(g.levels.previous, start.previous);
  EXPECT_EQ(g.levels.next, start.next);
  releaseGrids(g);
  releaseGrids(g);
  EXPECT_FALSE(g.allocated());
  EXPECT_FALSE(g.fieldImage.allocated());
}

TEST(FieldUpdateTest, AllocationFillsImagesGrey) {
  SimulationGrids g;
  ASSERT_TRUE(allocateGrids(g, 8, 5, 400, 400));
  EXPECT_EQ(g.fieldImage.bytes.size(), 8u * 5 * 3);
  EXPECT_EQ(g.chartImage.bytes.size(), 400u * 400 * 3);
  for (auto b : g.fieldImage.bytes) ASSERT_EQ(b, 127);
  for (auto b : g.chartImage.bytes) ASSERT_EQ(b, 127);
}

}  // namespace
}  // namespace zozava
