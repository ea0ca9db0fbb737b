/*
 * Checks the standalone application's name, version, instance rule and settings options, then its
 * quit handling: a quit request made while a modal component is open dismisses that component and
 * leaves the message loop running.
 */
#include <CustomStandaloneFilterApp.h>
#include <MessagePump.h>

#include <gtest/gtest.h>

TEST (Application, NameVersionAndInstances)
{
    CustomStandaloneFilterApp app;
    EXPECT_EQ (app.getApplicationName(), "Quorvantel");
    EXPECT_EQ (app.getApplicationVersion(), "1.2.0");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());

    const auto options = CustomStandaloneFilterApp::getSettingsOptions();
    EXPECT_EQ (options.getDefaultFile(), juce::File ("~/.Quorvantel/Quorvantel.settings"));
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST (Application, QuitWithAModalComponentOpenClosesItAndAsksAgain)
{
    CustomStandaloneFilterApp app;

    juce::Component dialog;
    dialog.enterModalState (false);
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // This is the only quit request the test makes.
    app.systemRequestedQuit();

    // The modal component goes at once; the quit itself comes with the second request, 100 ms on.
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 1000));
    // Checked as soon as the modal component has gone, so a stop already sent here would mean the
    // first request quit at once.
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 2000));
}
