#include "PulseServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cstdlib>

namespace
{
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        for (;;)
        {
            if (condition())
                return true;

            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;

            juce::Thread::sleep (50);
        }
    }

    const juce::Array<juce::var>& arrayOf (const juce::var& value)
    {
        static const juce::Array<juce::var> none;
        const auto* array = value.getArray();
        return array != nullptr ? *array : none;
    }

    juce::File writeToneFile (const juce::File& folder, double frequency, float amplitude, double seconds)
    {
        const auto file = folder.getNonexistentChildFile ("tone-" + juce::String (juce::roundToInt (frequency)), ".wav", false);
        const auto numFrames = (int) (seconds * PulseServer::sampleRate);

        juce::AudioBuffer<float> buffer (PulseServer::numChannels, numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto sample = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / PulseServer::sampleRate);

            for (int c = 0; c < PulseServer::numChannels; ++c)
                buffer.setSample (c, i, sample);
        }

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file),
                                                                                   PulseServer::sampleRate,
                                                                                   (unsigned int) PulseServer::numChannels,
                                                                                   16, {}, 0));

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, numFrames))
            return {};

        return file;
    }
}

juce::File PulseServer::writeToneFile (const juce::File& folder, double frequency, float amplitude, double seconds)
{
    return ::writeToneFile (folder, frequency, amplitude, seconds);
}

PulseServer::PulseServer()
{
    // mkdtemp makes the folder atomically: servers of tests running side by side never share one.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv-pulse-XXXXXX")
                                                                           .getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return;

    folder = juce::File (pattern);

    juce::StringArray arguments { "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
                                  "-n", "--use-pid-file=no", "--log-target=stderr",
                                  "--load=module-null-sink sink_name=main rate=" + juce::String (sampleRate)
                                      + " channels=" + juce::String (numChannels),
                                  "--load=module-native-protocol-unix auth-anonymous=1 socket="
                                      + folder.getChildFile ("native").getFullPathName() };

    process = std::make_unique<SpawnedProcess> (arguments, getClientEnvironment(), folder.getChildFile ("server.log"));

    // "main" is made the configured default, so that no sink appearing later takes its place.
    running = process->isStarted()
           && waitUntil ([this] { return ! process->isRunning() || pactl ({ "info" }).has_value(); }, 10000)
           && process->isRunning()
           && pactl ({ "set-default-sink", "main" }).has_value();
}

PulseServer::~PulseServer()
{
    if (process != nullptr)
        process->terminate();

    if (folder != juce::File())
        folder.deleteRecursively();
}

juce::String PulseServer::getAddress() const
{
    return "unix:" + folder.getChildFile ("native").getFullPathName();
}

juce::StringPairArray PulseServer::getClientEnvironment() const
{
    juce::StringPairArray environment;
    environment.set ("PULSE_SERVER", getAddress());
    environment.set ("HOME", folder.getFullPathName());
    environment.set ("XDG_RUNTIME_DIR", folder.getFullPathName());
    environment.set ("PULSE_RUNTIME_PATH", folder.getFullPathName());
    return environment;
}

std::optional<juce::String> PulseServer::pactl (const juce::StringArray& arguments) const
{
    const auto output = folder.getNonexistentChildFile ("pactl", ".out", false);

    juce::StringArray command { "pactl", "-s", getAddress() };
    command.addArray (arguments);

    SpawnedProcess tool (command, getClientEnvironment(), output);
    const auto exitCode = tool.waitForExit (10000);

    const auto text = output.loadFileAsString();
    output.deleteFile();

    if (exitCode != 0)
        return std::nullopt;

    return text;
}

juce::var PulseServer::list (const juce::String& what) const
{
    if (const auto text = pactl ({ "--format=json", "list", what }))
        return juce::JSON::parse (*text);

    return {};
}

juce::StringArray PulseServer::getSinkNames() const
{
    juce::StringArray names;
    const auto sinks = list ("sinks");

    for (const auto& sink : arrayOf (sinks))
        names.add (sink["name"].toString());

    return names;
}

std::vector<PulseServer::SinkInput> PulseServer::getSinkInputs() const
{
    std::map<int, juce::String> sinkNames;
    const auto sinks = list ("sinks");

    for (const auto& sink : arrayOf (sinks))
        sinkNames[(int) sink["index"]] = sink["name"].toString();

    std::vector<SinkInput> inputs;
    const auto found = list ("sink-inputs");

    for (const auto& input : arrayOf (found))
        inputs.push_back ({ (int) input["index"],
                            sinkNames[(int) input["sink"]],
                            input["properties"]["application.process.id"].toString().getIntValue() });

    return inputs;
}

std::vector<float> PulseServer::record (const juce::String& source, int numFrames, int rate) const
{
    const pa_sample_spec sampleFormat { PA_SAMPLE_FLOAT32LE, (uint32_t) rate, (uint8_t) numChannels };
    int error = 0;

    auto* connection = pa_simple_new (getAddress().toRawUTF8(), "QuorvantelTest", PA_STREAM_RECORD,
                                      source.toRawUTF8(), "record", &sampleFormat, nullptr, nullptr, &error);

    if (connection == nullptr)
        return {};

    std::vector<float> frames ((size_t) numFrames * numChannels);

    if (pa_simple_read (connection, frames.data(), frames.size() * sizeof (float), &error) < 0)
        frames.clear();

    pa_simple_free (connection);
    return frames;
}

//==============================================================================
PulseServer::TonePlayer::TonePlayer (const PulseServer& s, double frequency, float amplitude, double seconds)
    : server (s)
{
    const auto file = writeToneFile (server.getFolder(), frequency, amplitude, seconds);

    if (file.existsAsFile())
        process = std::make_unique<SpawnedProcess> (juce::StringArray { "paplay", "-s", server.getAddress(), file.getFullPathName() },
                                                    server.getClientEnvironment());
}

bool PulseServer::TonePlayer::waitUntilPlaying (int timeoutMs) const
{
    return isStarted() && waitUntil ([this]
    {
        for (const auto& input : server.getSinkInputs())
            if (input.processId == getPid())
                return true;

        return false;
    }, timeoutMs);
}
