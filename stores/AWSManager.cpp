#include "AWSManager.h"

#ifndef QV_CLOUD_BASE_ADDRESS
 #define QV_CLOUD_BASE_ADDRESS ""
#endif

AWSManager::AWSManager() : AWSManager (QV_CLOUD_BASE_ADDRESS) {}

AWSManager::AWSManager (juce::String cloudBaseAddress)
    : baseAddress (std::move (cloudBaseAddress)),
      getOptions (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                      .withHttpRequestCmd ("GET")
                      .withConnectionTimeoutMs (connectionTimeoutMs)),
      latestVersion (std::make_shared<const juce::String>())
{
}

juce::var AWSManager::getVarFromStream (std::unique_ptr<juce::InputStream>& stream)
{
    if (stream == nullptr)
        return new juce::DynamicObject();

    juce::var parsed;

    if (juce::JSON::parse (stream->readEntireStreamAsString(), parsed).failed())
        return {};

    return parsed;
}

juce::String AWSManager::getLatestVersion()
{
    if (auto cached = std::atomic_load (&latestVersion); cached->isNotEmpty())
        return *cached;

    // A build without a configured endpoint behaves as if the cloud could not be reached.
    if (baseAddress.isEmpty())
        return {};

    auto stream = juce::URL (baseAddress + "/Quorvantel/getVersion").createInputStream (getOptions);
    const auto answer = getVarFromStream (stream);

    if (answer.getDynamicObject() == nullptr)  // (a JSON array counts as a juce::var object)
        return "Server Error";

    const auto version = answer.getProperty ("version", {}).toString();

    if (version.isNotEmpty())
    {
        // Only ever from empty to a version: a concurrent first answer keeps its place.
        auto current = std::atomic_load (&latestVersion);

        if (current->isEmpty())
            std::atomic_compare_exchange_strong (&latestVersion, &current, std::make_shared<const juce::String> (version));
    }

    return version;
}
