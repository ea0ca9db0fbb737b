#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Client for JSON requests to the maker's cloud endpoint; its one request asks for the latest
    released version number.

    Shared through juce::SharedResourcePointer<AWSManager>. getLatestVersion() blocks for the
    request, so callers run it off the message thread; the cached answer may be read from any
    thread.
*/
class AWSManager
{
public:
    /** Uses the endpoint this build was configured with. */
    AWSManager();

    /** Uses the given base address (scheme and host, no trailing path). */
    explicit AWSManager (juce::String cloudBaseAddress);

    /** Reads a whole response and parses it as JSON: an empty object when there is no stream,
        a void value when the text is not JSON. */
    static juce::var getVarFromStream (std::unique_ptr<juce::InputStream>& stream);

    /**
        The latest version number: the cached answer when one is known, otherwise asked of the
        endpoint. Empty when the request failed or the answer had no version, "Server Error" when
        the answer is not a JSON object. Only a non-empty answer is cached.
    */
    juce::String getLatestVersion();

    static constexpr int connectionTimeoutMs = 4000;

private:
    const juce::String baseAddress;
    const juce::URL::InputStreamOptions getOptions;
    std::shared_ptr<const juce::String> latestVersion;  // read and written with atomic operations only

    JUCE_DECLARE_NON_COPYABLE (AWSManager)
};
