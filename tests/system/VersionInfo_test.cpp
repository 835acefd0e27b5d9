/*
 * Checks how single values are read from a version block and how the product title is built from
 * them. Blocks come from the running program or are parsed from short texts. Missing values read
 * as empty strings, while the title also depends on whether there is a block at all.
 */
#include "system/VersionInfo.h"

#include <gtest/gtest.h>

namespace {

// The caller owns the block and has to keep it while using the pointer from get().
std::unique_ptr<VersionResource> resource(const char *text)
{
    return VersionResource::parse(QByteArray(text));
}

TEST(VersionInfo, the_running_program_reports_its_build_values)
{
    const auto block = ReadVersionInfo();
    ASSERT_TRUE(block);
    EXPECT_EQ(GetVersionValue(block.get(), "ProductName"), "Quillon");
    EXPECT_EQ(GetVersionValue(block.get(), "ProductVersion"), "1.0");
    // Only the number of parts is fixed, so the build numbers may change.
    EXPECT_EQ(GetVersionValue(block.get(), "FileVersion").split('.').size(), 4);
    EXPECT_FALSE(GetVersionValue(block.get(), "LegalCopyright").isEmpty());
    EXPECT_FALSE(GetVersionValue(block.get(), "Comments").isEmpty());
    EXPECT_EQ(GetProductName(), "Quillon");
    EXPECT_EQ(GetProductTitle(), "Quillon 1.0");
}

TEST(VersionInfo, empty_names_missing_blocks_and_missing_values_read_as_empty)
{
    // ProductVersion is present but empty and CompanyName is absent; both read the same.
    const auto block = resource("[StringFileInfo\\040904E4]\nProductName=Quillon\nProductVersion=\n");
    EXPECT_EQ(GetVersionValue(block.get(), ""), "");
    EXPECT_EQ(GetVersionValue(nullptr, "ProductName"), "");
    EXPECT_EQ(GetVersionValue(block.get(), "CompanyName"), "");
    EXPECT_EQ(GetVersionValue(block.get(), "ProductVersion"), "");
}

struct TitleCase
{
    const char *resourceText;
    const char *title;
};

class ProductTitle : public testing::TestWithParam<TitleCase>
{
};

TEST_P(ProductTitle, joins_name_and_version_with_one_space_whenever_a_block_exists)
{
    const auto block = resource(GetParam().resourceText);
    EXPECT_EQ(GetProductTitle(block.get()), QString::fromUtf8(GetParam().title));
}

// The joining space stays when a part is missing: a version of 3 without a name gives " 3", and
// neither value gives " ".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductTitle,
    testing::Values(TitleCase{"[StringFileInfo\\040904E4]\nProductName=Tool\nProductVersion=2.1\n", "Tool 2.1"},
                    TitleCase{"", ""}, // no version information at all
                    TitleCase{"[StringFileInfo\\040904E4]\nCompanyName=X\n", " "},
                    TitleCase{"[StringFileInfo\\040904E4]\nProductVersion=3\n", " 3"},
                    // only another language block: the values are not there for us
                    TitleCase{"[StringFileInfo\\040704B0]\nProductName=Werkzeug\nProductVersion=1\n", " "}));

} // namespace
