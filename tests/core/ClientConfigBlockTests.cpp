#include "core/ClientConfigBlock.hpp"

#include <gtest/gtest.h>

using namespace mossgate;

TEST(ClientConfigBlock, PrettyFormHasSortedKeysAndPlainSlashes) {
    EXPECT_EQ(ClientConfigBlock::block("/opt/mossgate/bin/mossgate-cli").prettyString(),
              "{\n"
              "  \"mcpServers\" : {\n"
              "    \"mossgate-mcp\" : {\n"
              "      \"args\" : [\n"
              "        \"serve\"\n"
              "      ],\n"
              "      \"command\" : \"/opt/mossgate/bin/mossgate-cli\"\n"
              "    }\n"
              "  }\n"
              "}");
}
