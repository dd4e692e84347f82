#include "batch/batch.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orbasel {
namespace {

TEST(Batch, HelpPrintsUsage) {
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch({"--help"}, out, err, false), 0);
    EXPECT_NE(out.str().find("orbasel-batch"), std::string::npos);
}

}  // namespace
}  // namespace orbasel
