#include "LocalHttpServer.h"
#include "MessagePump.h"
#include "TempHome.h"

#include <QuorvantelVersion.h>
#include <UpdateCheck.h>

#include <gtest/gtest.h>

namespace
{
    const juce::Identifier lastCheckKey ("lastVersionCheckTime");
    const juce::Identifier needsUpdateKey ("needsUpdate");
    constexpr juce::int64 minute = 60 * 1000;

    /** The cloud endpoint on a local server, answering the version request with a fixed body. */
    struct UpdateCheckTest : public ::testing::Test
    {
        UpdateCheckTest() : settings ({}, {})
        {
            answerWith (R"({"version": "1.2.0"})");
        }

        void answerWith (const juce::String& body)
        {
            cloud.serve ("/Quorvantel/getVersion", body);
        }

        /** A check on this server and the test's clock; each check has a cloud client of its own,
            since the client keeps the first version it hears for the rest of its life. */
        std::unique_ptr<UpdateCheck> makeCheck (const juce::URL& downloadPage = juce::URL ("https://example.com/download"))
        {
            auto aws = std::make_shared<AWSManager> ("http://127.0.0.1:" + juce::String (cloud.getPort()));
            auto check = std::make_unique<UpdateCheck> (settings,
                                                        [aws, asked = requestsStarted]
            {
                ++*asked;
                return aws->getLatestVersion();
            },
                                                        [this] { return now; }, downloadPage);
            check->onUpdateDue = [this] { ++updatesShown; };
            return check;
        }

        /** Runs one-second steps; true when one of them started a request. */
        bool runSeconds (UpdateCheck& check, int seconds)
        {
            auto started = false;

            for (int i = 0; i < seconds; ++i)
            {
                check.onceASecond();
                started = started || check.isRequestPending();
            }

            return started;
        }

        bool waitForAnswer (UpdateCheck& check)
        {
            return pumpMessagesUntil ([&] { return ! check.isRequestPending(); }, 10000);
        }

        TempHome home;
        SettingsManager settings;
        LocalHttpServer cloud;
        juce::int64 now = 1800000000000;
        int updatesShown = 0;
        std::shared_ptr<std::atomic<int>> requestsStarted = std::make_shared<std::atomic<int>> (0);
    };
}

TEST_F (UpdateCheckTest, FirstCheckAfterFiveSecondsThenAtMostHourly)
{
    auto check = makeCheck();

    EXPECT_FALSE (runSeconds (*check, 4));
    EXPECT_TRUE (runSeconds (*check, 1)) << "the 5th second asks";
    ASSERT_TRUE (waitForAnswer (*check));
    EXPECT_EQ (cloud.getNumRequests(), 1);
    EXPECT_EQ (requestsStarted->load(), 1);
    EXPECT_EQ ((juce::int64) settings.getProperty (SettingsManager::appStateSection, lastCheckKey), now);

    now += 59 * minute;
    EXPECT_FALSE (runSeconds (*check, 40)) << "not within the hour";

    now += 2 * minute;
    EXPECT_FALSE (runSeconds (*check, 3));
    EXPECT_TRUE (runSeconds (*check, 1)) << "on the next 4-second test after the hour";
    ASSERT_TRUE (waitForAnswer (*check));
    EXPECT_EQ (requestsStarted->load(), 2);

    // A new run inside the hour of the stored check asks nothing.
    auto nextRun = makeCheck();
    now += 10 * minute;
    EXPECT_FALSE (runSeconds (*nextRun, 20));
    EXPECT_EQ (requestsStarted->load(), 2);
}

TEST_F (UpdateCheckTest, OnlyAnotherVersionShowsTheNotice)
{
    struct Case
    {
        const char* body;
        bool shows;
    };

    for (const auto& c : { Case { R"({"version": "1.2.0"})", false },
                           Case { R"({"version": "1.3.0"})", true },
                           Case { R"({"version": "1.1.9"})", true },
                           Case { R"({"version": ""})", false },
                           Case { R"({})", false },
                           Case { "not json", false } })    // "Server Error"
    {
        SCOPED_TRACE (c.body);
        settings.setProperty (SettingsManager::appStateSection, lastCheckKey, 0);
        settings.setProperty (SettingsManager::appStateSection, needsUpdateKey, ! c.shows);
        answerWith (c.body);
        updatesShown = 0;

        auto check = makeCheck();
        ASSERT_TRUE (runSeconds (*check, 5));
        ASSERT_TRUE (waitForAnswer (*check));

        EXPECT_EQ (check->isUpdateDue(), c.shows);
        EXPECT_EQ (updatesShown, c.shows ? 1 : 0);
        EXPECT_EQ ((bool) settings.getProperty (SettingsManager::appStateSection, needsUpdateKey), c.shows);

        now += 2 * 60 * minute;
        const auto asksAgain = runSeconds (*check, 8);
        EXPECT_EQ (asksAgain, ! c.shows) << "no more checks once an update is due";
        waitForAnswer (*check);
    }

    EXPECT_TRUE (UpdateCheck::isNewerVersionAnswer ("1.3.0"));
    EXPECT_FALSE (UpdateCheck::isNewerVersionAnswer (Quorvantel::versionString));
}

// A build with a cloud address but no download page would show a notice that leads nowhere:
// it asks nothing and shows nothing.
TEST_F (UpdateCheckTest, WithoutADownloadPageNothingIsAsked)
{
    answerWith (R"({"version": "1.3.0"})");
    auto check = makeCheck (juce::URL());

    EXPECT_FALSE (runSeconds (*check, 12));
    EXPECT_FALSE (check->isUpdateDue());
    EXPECT_EQ (requestsStarted->load(), 0);
    EXPECT_EQ (cloud.getNumRequests(), 0);
    EXPECT_EQ ((juce::int64) settings.getProperty (SettingsManager::appStateSection, lastCheckKey), 0);
}

TEST_F (UpdateCheckTest, ASlowAnswerNeverHoldsTheTimer)
{
    cloud.setSilent (true);
    auto check = makeCheck();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (runSeconds (*check, 5));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0) << "the request runs off the message thread";

    // Gone before its answer: the destructor waits for the request and the answer is dropped.
    check.reset();
    pumpMessagesFor (50);
    EXPECT_EQ (updatesShown, 0);
}
