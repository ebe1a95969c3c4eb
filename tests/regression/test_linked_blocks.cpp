// The same block sources built two ways: as MEX plug-ins (mexFunction,
// loaded with dlopen) and as generated code does (no MATLAB_MEX_FILE, linked
// into this test and registered through the entry named after the block).
// Both are compiled with the same flags from the same sources, so their
// outputs must agree bit for bit over every regression table and mode.
#include "regression_cases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>

extern "C" void Jackpos(SimStruct* S);
extern "C" void Posjack(SimStruct* S);

namespace {

using regression::Case;
using regression::Row;

void expectBitForBit(const std::vector<Row>& linked, const std::vector<Row>& plugin)
{
    ASSERT_EQ(linked.size(), plugin.size());
    for (std::size_t s = 0; s < linked.size(); ++s) {
        ASSERT_EQ(linked[s].size(), plugin[s].size()) << "step " << s;
        for (std::size_t i = 0; i < linked[s].size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(linked[s][i]), std::bit_cast<std::uint64_t>(plugin[s][i]))
                << "step " << s << ", value " << i << ": linked " << linked[s][i] << ", plug-in " << plugin[s][i];
    }
}

class LinkedBlocks : public ::testing::TestWithParam<Case> {};

TEST(LinkedBlocksRegistration, EntriesRegisterTheBlocksByName)
{
    EXPECT_EQ(host::Plugin(&Jackpos).name(), "Jackpos");
    EXPECT_EQ(host::Plugin(&Posjack).name(), "Posjack");
    EXPECT_TRUE(host::Plugin(&Posjack).linkedIn());
    EXPECT_EQ(host::Plugin(&Posjack).mexFunction(), nullptr);
}

TEST_P(LinkedBlocks, OutputsEqualThePluginsBitForBit)
{
    const Case& c = GetParam();
    std::vector<Row> commands;
    for (const auto& m : regression::motion(c)) commands.push_back(benchtab::posjackInputs(m));

    auto linkedPosjack = benchtab::openBlock(std::make_shared<const host::Plugin>(&Posjack),
                                             benchtab::blockParameters(BlockKind::Posjack, c.setup));
    const std::vector<Row> posjackOut = benchtab::runBlock(*linkedPosjack, commands);
    expectBitForBit(posjackOut, regression::runPosjack(c));

    auto linkedJackpos = benchtab::openBlock(std::make_shared<const host::Plugin>(&Jackpos),
                                             benchtab::blockParameters(BlockKind::Jackpos, c.setup));
    expectBitForBit(benchtab::runBlock(*linkedJackpos, posjackOut), regression::runJackpos(c, posjackOut));
}

INSTANTIATE_TEST_SUITE_P(Tables, LinkedBlocks, ::testing::ValuesIn(regression::cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
