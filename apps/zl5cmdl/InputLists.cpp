#include "InputLists.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

// Non-empty lines of a text file, appended to lines. A line of blanks is not empty: for
// a probe it is a probe, for the target list a (strange) path, and neither is trimmed.
bool AppendNonEmptyLines(const std::string& fileName, std::vector<std::string>& lines, std::ostream& out) {
  const std::optional<std::string> text = ReadTextFile(fileName);
  if (!text) {
    out << "Cannot open file " << fileName << '\n';
    return false;
  }
  TLineSplitter splitter(*text);
  std::string_view line;
  while (splitter.Next(line))
    if (!line.empty()) lines.emplace_back(line);
  return true;
}

}  // namespace

bool ReadProbes(TZLparameters& zlParameters, TProbes& probes, std::ostream& out) {
  probes.clear();
  const bool readOk = AppendNonEmptyLines(zlParameters.ProbeFile, probes, out);
  probes.shrink_to_fit();
  zlParameters.ProbesCount = static_cast<std::int32_t>(probes.size());
  return readOk;
}

bool ReadDNAList(TZLparameters& zlParameters, std::ostream& out) {
  return AppendNonEmptyLines(zlParameters.DNAListFileName, zlParameters.DNAFileList, out);
}

}  // namespace dnasuite
