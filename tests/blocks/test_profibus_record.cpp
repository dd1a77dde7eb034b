// Druvon's PROFINET record as the data-block dialog edits it through a binding (the page's
// preparation of the record is tested with Druvon's model).
#include "blocks/profibus_record.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfibusRecord, BindingEditsTheRecordsTableAndWritesTheTotalsBack)
{
    tagPROFIBUS r;
    r.valid = 1;
    r.inputBytes = "24";
    r.outputBytes = "garbage";
    {
        ProfibusRecordBinding bound(r);
        const ProfinetBlockBinding b = bound.binding();
        EXPECT_EQ(b.table, &r.blocks);
        EXPECT_TRUE(b.isValid());
        EXPECT_EQ(*b.inputTotal, "24");
        EXPECT_EQ(*b.outputTotal, "garbage");
        *b.inputTotal = "40";
        *b.outputTotal = "8";
        bound.commit();
        EXPECT_EQ(r.inputBytes, "40");
        *b.outputTotal = "12";
    }
    // The binding's end writes what the dialog left.
    EXPECT_EQ(r.inputBytes, "40");
    EXPECT_EQ(r.outputBytes, "12");
}

}  // namespace
