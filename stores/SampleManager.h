#pragma once

#include "DataTreeManager.h"

/** One catalogued sample, as the sample table shows it. */
struct SampleInfoItem
{
    juce::File file;
    juce::String processorUUID;
    double lengthInSeconds = 0.0;
};

/**
    The sample catalogue: every WAV file the application wrote, across runs (section 0,
    "SamplesLocation", oldest first), plus this run's recordings in memory (currentSession).

    An entry is a node whose type is the file's full path, with the properties "filePath",
    "processorUUID" and "lengthInSeconds". Shared through juce::SharedResourcePointer<SampleManager>;
    used on the message thread.
*/
class SampleManager : public DataTreeManager
{
public:
    SampleManager();
    explicit SampleManager (MonotonicClock clock);

    /** Adds a written file to the catalogue and to this run's list, then saves. */
    void catalougeSample (const juce::File& file, const juce::String& processorUUID, double lengthInSeconds);

    /** The catalogue, newest first; entries whose file is gone are dropped from it. */
    juce::Array<SampleInfoItem> getAllCataloguedSamples();

    /** This run's recordings, newest first; entries whose file is gone are dropped. */
    juce::Array<SampleInfoItem> getSessionCataloguedSamples();

    /** This run's recordings; never saved. */
    juce::ValueTree currentSession { "CurrentSession" };

protected:
    void createNewStatTree (juce::ValueTree& tree) override;
    juce::File getSaveFileLocation() override;

private:
    static juce::Array<SampleInfoItem> listExistingNewestFirst (juce::ValueTree entries);

    JUCE_DECLARE_NON_COPYABLE (SampleManager)
};
