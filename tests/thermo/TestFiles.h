// Helpers of the thermodynamics tests: energy files written on the fly, captured console.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/TempDir.h"

namespace dnasuite::testing_thermo {

// Writes text to a file named `name` in the test program's scratch folder; returns its path.
inline std::string WriteTempFile(const std::string& name, const std::string& text) {
  return testutil::WriteScratchFile("thermo_" + name, text);
}

// A path that names no file.
inline std::string MissingFile() { return ::testing::TempDir() + "thermo_no_such_file.thm"; }

// Sends std::cout into a string for the lifetime of the object.
class TCoutCapture {
 public:
  TCoutCapture() : FOld(std::cout.rdbuf(FText.rdbuf())) {}
  TCoutCapture(const TCoutCapture&) = delete;
  TCoutCapture& operator=(const TCoutCapture&) = delete;
  ~TCoutCapture() { std::cout.rdbuf(FOld); }
  std::string Text() const { return FText.str(); }

 private:
  std::ostringstream FText;
  std::streambuf* FOld;
};

inline std::string ShippedNNFile() { return std::string(DNASUITE_ENERGY_DIR) + "/NNdata2.thm"; }
inline std::string ShippedInitFile() { return std::string(DNASUITE_ENERGY_DIR) + "/InitialVal.thm"; }

}  // namespace dnasuite::testing_thermo
