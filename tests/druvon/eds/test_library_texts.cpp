// The library code's texts of Druvon's table with their %1, %2, ... filled in.
#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"

#include <gtest/gtest.h>

namespace {

// Of "The device library cannot be set up in %1 from %2 (%3).": each marker is filled once, in
// order, with what its argument holds, a '%' and digits in a path or a reason included; a marker
// without an argument stays, an argument without a marker is left out.
TEST(LibraryTextWith, FillsEachMarkerOnceWithItsArgument)
{
    const int id = druvon::texts::kLibraryNotSeeded;
    EXPECT_EQ(LibraryTextWith(id, {"/a", "/b", "why"}), "The device library cannot be set up in /a from /b (why).");
    EXPECT_EQ(LibraryTextWith(id, {"/%2", "/%3%1", "100%"}),
              "The device library cannot be set up in /%2 from /%3%1 (100%).");
    EXPECT_EQ(LibraryTextWith(id, {"/a"}), "The device library cannot be set up in /a from %2 (%3).");
    EXPECT_EQ(LibraryTextWith(id, {"/a", "/b", "c", "d"}), "The device library cannot be set up in /a from /b (c).");
}

}  // namespace
