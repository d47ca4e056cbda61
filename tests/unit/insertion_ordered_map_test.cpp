/*
 * Checks that the map walks its entries in insertion order: assigning to a present key changes its
 * value but keeps its place, while a key taken out and inserted again goes last.
 */
#include "calibrator/insertion_ordered_map.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ostrevan {
namespace {

TEST(InsertionOrderedMap, ReinsertedKeyGoesLastReplacedKeyStays) {
    InsertionOrderedMap<int, int> map;
    map.insert_or_assign(3, 30);
    map.insert_or_assign(1, 10);
    map.insert_or_assign(2, 20);
    map.insert_or_assign(3, 31);
    EXPECT_EQ(map.take(1), 10);
    // The first take removed the entry, so this one finds nothing.
    EXPECT_FALSE(map.take(1));
    map.insert_or_assign(1, 11);
    std::vector<std::pair<int, int>> entries(map.begin(), map.end());
    EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{{3, 31}, {2, 20}, {1, 11}}));
}

}  // namespace
}  // namespace ostrevan
