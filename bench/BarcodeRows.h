#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

// A realistic barcode list, header row first: mostly 12-character scans with
// quantities, some 7-character ones and a few misreads, drawn from a
// catalogue of a few hundred articles so that summing has duplicates to merge.
// The same count always gives the same rows.
inline std::vector<std::u16string> BarcodeRows(std::size_t count) {
  std::mt19937 random(7100);
  std::uniform_int_distribution<int> article(1000000, 1000399);
  std::uniform_int_distribution<int> quantity(1, 250);
  std::uniform_int_distribution<int> kind(0, 19);
  std::vector<std::u16string> rows;
  rows.reserve(count + 1);
  const std::string header = std::to_string(count) + " Barcode(s) gescannt:";
  rows.emplace_back(header.begin(), header.end());
  for (std::size_t i = 0; i < count; ++i) {
    std::string row = std::to_string(article(random));
    const int k = kind(random);
    if (k < 15) {
      const std::string q = std::to_string(quantity(random));
      row += std::string(5 - q.size(), '0') + q;
    } else if (k == 19) {
      row.resize(5);
    }
    rows.emplace_back(row.begin(), row.end());
  }
  return rows;
}
