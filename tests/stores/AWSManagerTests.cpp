/*
 * Tests AWSManager::getLatestVersion against a LocalHttpServer that answers the version path with
 * chosen bodies and counts requests, so a cached answer can be told from a fresh one. A usable
 * version is fetched once and then kept for the object's life. Any other outcome is asked for
 * again on the next call. getVarFromStream is also checked on its own.
 */
#include "AWSManager.h"
#include "LocalHttpServer.h"
#include "RawLinkPeer.h"

#include <gtest/gtest.h>

namespace
{
    const char* const versionPath = "/Quorvantel/getVersion";

    juce::String baseOf (const LocalHttpServer& server) { return server.getUrl (""); }
}

TEST (AWSManager, VersionAnswersTable)
{
    struct Row
    {
        const char* body;
        const char* expected;
    };
    // A JSON object yields its version text, or an empty string when the key is missing or empty.
    // Any other body, valid JSON or not, yields "Server Error".
    const Row rows[] = {
        { R"({"version": ""})", "" },
        { R"({"other": 1})", "" },
        { "42", "Server Error" },
        { "not json at all", "Server Error" },
        { R"(["1.2.0"])", "Server Error" },
    };

    for (const auto& row : rows)
    {
        LocalHttpServer server;
        server.serve (versionPath, juce::String (row.body));
        AWSManager cloud (baseOf (server));

        // Each row makes two calls, and the request count then shows whether the first answer was
        // kept.
        EXPECT_EQ (cloud.getLatestVersion(), row.expected) << row.body;
        EXPECT_EQ (cloud.getLatestVersion(), row.expected) << row.body;
        EXPECT_EQ (server.getNumRequests(), 2) << row.body << ": an answer without a version is not cached";
    }
}

TEST (AWSManager, FirstVersionIsCachedForTheRun)
{
    LocalHttpServer server;
    server.serve (versionPath, juce::String (R"({"version": "1.3.0"})"));
    AWSManager cloud (baseOf (server));

    EXPECT_EQ (cloud.getLatestVersion(), "1.3.0");
    // The body changes after the first answer, so a second reply of 1.3.0 with only one request
    // shows it came from the cache.
    server.serve (versionPath, juce::String (R"({"version": "9.9.9"})"));
    EXPECT_EQ (cloud.getLatestVersion(), "1.3.0");
    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (server.getRequestedPaths()[0], versionPath);
}

TEST (AWSManager, UnreachableOrMissingEndpoint)
{
    LocalHttpServer server;  // serves nothing: the version path answers 404 with a text body
    EXPECT_EQ (AWSManager (baseOf (server)).getLatestVersion(), "Server Error");

    // A free port with nothing listening gives a refused connection, which yields an empty string
    // rather than "Server Error".
    const auto refused = "http://127.0.0.1:" + juce::String (RawLinkPeer::findFreePort());
    EXPECT_EQ (AWSManager (refused).getLatestVersion(), "");
    EXPECT_EQ (AWSManager ("").getLatestVersion(), "") << "an unconfigured endpoint asks nobody";
}

TEST (AWSManager, StreamReading)
{
    // A null stream gives an empty object, not void, while unparsable text gives void.
    std::unique_ptr<juce::InputStream> none;
    const auto empty = AWSManager::getVarFromStream (none);
    ASSERT_TRUE (empty.isObject());
    EXPECT_EQ (empty.getDynamicObject()->getProperties().size(), 0);

    std::unique_ptr<juce::InputStream> json = std::make_unique<juce::MemoryInputStream> (juce::MemoryBlock ("{\"a\": 1}", 8), true);
    EXPECT_EQ ((int) AWSManager::getVarFromStream (json)["a"], 1);

    std::unique_ptr<juce::InputStream> text = std::make_unique<juce::MemoryInputStream> (juce::MemoryBlock ("oops", 4), true);
    EXPECT_TRUE (AWSManager::getVarFromStream (text).isVoid());
}
