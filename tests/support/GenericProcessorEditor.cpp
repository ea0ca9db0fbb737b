#include <NewProjectAudioProcessor.h>

// Programs that run the engine without the application's window (engine tests and benchmarks)
// give the processor JUCE's generic editor.
juce::AudioProcessorEditor* NewProjectAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
