/*
 * Pins the joining and extension rules with literal names, among them that the first dot counts
 * wherever it stands, even in a leading "..".
 */
#include "dos/names.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(Names, JoinPathAndForceExtension) {
  EXPECT_EQ(join_path("C:", "main.ada"), "C:\\main.ada");
  EXPECT_EQ(join_path("src\\", "main.ada"), "src\\main.ada");
  EXPECT_EQ(join_path("", "main.ada"), "main.ada");
  EXPECT_EQ(force_extension("main", ".obj"), "main.obj");
  EXPECT_EQ(force_extension("main.ada", ".obj"), "main.obj");
  EXPECT_EQ(force_extension("main.a.b", "obj"), "main.obj");
  EXPECT_EQ(force_extension("..\\src\\main", ".obj"), ".obj");
}

}  // namespace
}  // namespace dos
