/*
 * Checks the JSON block that tells an MCP client how to start the helper. ClientConfigBlock::block
 * takes the helper's path and an optional configuration folder, and prettyString renders it with
 * sorted keys, two-space indents, " : " between key and value, and '/' left unescaped. With no
 * folder the entry holds only args and command; with a folder, an env object also sets
 * XDG_CONFIG_HOME to it.
 */
#include "core/ClientConfigBlock.hpp"

#include <gtest/gtest.h>

using namespace mossgate;

TEST(ClientConfigBlock, PrettyFormHasSortedKeysAndPlainSlashes) {
    EXPECT_EQ(ClientConfigBlock::block("/opt/mossgate/bin/mossgate-cli", std::nullopt).prettyString(),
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

TEST(ClientConfigBlock, AConfigurationFolderToPassGoesInTheEnvironment) {
    EXPECT_EQ(ClientConfigBlock::block("/opt/mossgate/bin/mossgate-cli", "/srv/u/settings").prettyString(),
              "{\n"
              "  \"mcpServers\" : {\n"
              "    \"mossgate-mcp\" : {\n"
              "      \"args\" : [\n"
              "        \"serve\"\n"
              "      ],\n"
              "      \"command\" : \"/opt/mossgate/bin/mossgate-cli\",\n"
              "      \"env\" : {\n"
              "        \"XDG_CONFIG_HOME\" : \"/srv/u/settings\"\n"
              "      }\n"
              "    }\n"
              "  }\n"
              "}");
}
