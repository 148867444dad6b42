// A damaged store on a storage that fails to read some of its blocks here and there (every 16th
// or 32nd, EIO from a reader put where the file is read): its salvage keeps the rows of the pages
// that read, whichever blocks fail (the file's first among them), and no row twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "core/store/SqliteFileImage.h"
#include "core/store/StoreTestSupport_test.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace failing_blocks_test {

constexpr int kMessages = 20000;

class FailingBlocksTest : public store_test::StoreFolderTest<FailingBlocksTest> {
  public:
    static constexpr const char* kFolder = "failing_blocks";

  protected:
    static void SetUpTestSuite() {
        StoreFolderTest::SetUpTestSuite();
        ASSERT_NO_FATAL_FAILURE(store_test::writeStore(pristine_, 0, kMessages));
        std::vector<store_test::MessagePage> pages;
        ASSERT_NO_FATAL_FAILURE(store_test::readMessagePages(pristine_, pages));
        for (const store_test::MessagePage& p : pages)
            if (p.type == "leaf") leaves_[p.page] = p.cells;
        // A page is a block: a block that fails is a page that cannot be read.
        ASSERT_EQ(store_test::valueOf(pristine_, "PRAGMA page_size"),
                  int64_t(SqliteFileImage::kBlockBytes));
    }

    // The messages on the leaf pages that read when the blocks for which `fails` holds do not.
    static int readableRows(const std::function<bool(uint64_t)>& fails) {
        int n = 0;
        for (const auto& [page, cells] : leaves_) n += fails(uint64_t(page) - 1) ? 0 : cells;
        return n;
    }

    static inline std::map<int, int> leaves_;  // the messages' leaf pages: rows on each
};

TEST_F(FailingBlocksTest, TheRowsOfThePagesThatReadAreKept) {
    const std::string damaged = path_ + ".damaged.carry";
    const std::string into = (work_ / "into.sqlite").string();
    fs::copy_file(pristine_, damaged, fs::copy_options::overwrite_existing);
    const uint64_t blocks = fs::file_size(damaged) / SqliteFileImage::kBlockBytes;
    struct Case {
        const char* name;
        uint64_t every, phase;
    } cases[] = {
        {"every 16th block, the first among them", 16, 0},
        {"every 16th block", 16, 9},
        {"every 32nd block", 32, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fails = [c](uint64_t block) { return block % c.every == c.phase; };
        auto image = store_test::imageFailingOn(damaged, fails);
        ASSERT_TRUE(image);
        ASSERT_NO_FATAL_FAILURE(store_test::salvageInto(image, into));
        const auto census = store_test::rowCensusOf(into, 0, kMessages);
        ASSERT_TRUE(census);
        const int readable = readableRows(fails);
        EXPECT_GE(census->kept * 100, readable * 95);
        EXPECT_LE(census->kept, readable);
        EXPECT_EQ(census->doubled, 0);
        EXPECT_EQ(census->foreign, 0);
        size_t failing = 0;
        for (uint64_t b = 0; b < blocks; ++b) failing += fails(b);
        EXPECT_GT(image->failedBlocks(), 0u);
        EXPECT_LE(image->failedBlocks(), failing);
        std::cout << "[ failing blocks ] " << c.name << ": " << census->kept << " of " << readable
                  << " readable rows kept (" << kMessages << " stored, " << image->failedBlocks()
                  << " of " << blocks << " blocks failed)\n";
    }
}

}  // namespace failing_blocks_test
