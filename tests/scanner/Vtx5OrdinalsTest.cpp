/*
 * Checks that a module-definition file and the bridge protocol's operation table agree on names
 * and ordinals. The parser turns the EXPORTS section into a map, the test builds a second map from
 * kOperations with "VTX5_" before each name, and the two must be equal, so a surplus export fails
 * as much as a lacking one.
 */
#include <BridgeProtocol.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// Export name and ordinal of every line "NAME @ordinal NONAME" after EXPORTS.
std::map<std::string, int> ExportsOfDefFile(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, int> exports;
  bool inExports = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    std::string ordinal;
    std::string flag;
    if (!(words >> name) || name.starts_with(';')) {
      continue;
    }
    if (name == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (!inExports) {
      continue;
    }
    words >> ordinal >> flag;
    EXPECT_TRUE(ordinal.starts_with('@')) << line;
    EXPECT_EQ(flag, "NONAME") << line;
    // Dropping the first character turns "@12" into 12. A name listed twice keeps its last
    // ordinal.
    exports[name] = std::stoi(ordinal.substr(1));
  }
  return exports;
}

// The library built here must answer at the ordinals the program calls.
TEST(Vtx5Ordinals, OurLibraryExportsEachOperationAtItsOrdinal) {
  const std::map<std::string, int> exports = ExportsOfDefFile(KVR_VTX5_DEF);
  std::map<std::string, int> expected;
  // Equal maps would not reveal two names with the same number on both sides; the set would then
  // be smaller than kOperations.
  std::set<int> ordinals;
  for (const bridge_protocol::OperationInfo& operation : bridge_protocol::kOperations) {
    expected["VTX5_" + std::string(operation.name)] = bridge_protocol::OrdinalOf(operation.operation);
    ordinals.insert(bridge_protocol::OrdinalOf(operation.operation));
  }
  EXPECT_EQ(exports, expected);
  EXPECT_EQ(ordinals.size(), bridge_protocol::kOperations.size()) << "two operations share an ordinal";
}

}  // namespace
