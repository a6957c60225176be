// The test of a zl5cmdl hostile case: each table instantiates it with its own cases.
#include "ZlBench.h"

namespace dnasuite::hostile {

TEST_P(ZlHostile, GivesItsMessageStatusAndNothingElse) { RunCase(GetParam()); }

}  // namespace dnasuite::hostile
