// The sends one file put may make: four per chunk of the file, the last
// partial chunk counted whole, plus 64, and a reset starts the count again.

#include "update/file_put_budget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fwup {
namespace {

// Sends the budget allows before it refuses one (stops counting well past any
// case below, so a budget that never refuses fails instead of hanging).
int sendsAllowed(FilePutBudget &budget)
{
    int sends = 0;
    while (sends < 100000 && budget.take())
        ++sends;
    return sends;
}

TEST(FilePutBudgetTest, AllowsFourSendsPerChunkOfTheFilePlusSixtyFour)
{
    struct Case
    {
        std::uint64_t fileSize;
        std::uint16_t chunkSize;
        // 4 x chunks + 64, worked out by hand.
        int sends;
    };
    const Case cases[] = {
        {0, 1024, 64},            // an empty file: only the closing chunk and spares
        {1, 1024, 68},            // one partial chunk
        {1024, 1024, 68},         // exactly one chunk: no extra one for the end
        {1025, 1024, 72},         // one byte more is a second chunk
        {2048, 1024, 72},
        {65539, 1024, 324},       // 65 chunks
        {40, 16, 76},             // 3 chunks of 16
        {5, 0, 84},               // a chunk size of 0 is taken as 1: 5 chunks
    };
    for (const Case &c : cases) {
        FilePutBudget budget;
        budget.reset(c.fileSize, c.chunkSize);
        EXPECT_EQ(sendsAllowed(budget), c.sends) << c.fileSize << " bytes in chunks of " << c.chunkSize;
        EXPECT_FALSE(budget.take()) << "a refused send stays refused";
    }
}

TEST(FilePutBudgetTest, ResetStartsANewPutAndTheTextNamesTheFigures)
{
    FilePutBudget budget;
    budget.reset(2500, 1024);
    ASSERT_EQ(sendsAllowed(budget), 76);
    EXPECT_EQ(budget.exhaustedText(2499, 1).toStdString(),
              "File put gave up: 76 chunks sent for a file of 2500 bytes in 3 chunks, and the chunk at offset 2499 "
              "(length 1) would pass the limit of 76 chunks");

    budget.reset(1024, 1024);
    EXPECT_EQ(sendsAllowed(budget), 68);
}

} // namespace
} // namespace fwup
