/*
 * Gives each test a private sound server's shared machinery: it makes and later deletes the
 * temporary folder, picks the PipeWire or PulseAudio subclass, and talks to the running server
 * only through spawned pactl and paplay processes and a libpulse simple record stream. Every query
 * goes through pactl(), which runs the tool with the client environment and catches its output in
 * a file in the folder; list() parses that output as JSON, and getSinkNames and getSinkInputs read
 * fields from the parsed arrays. All client calls pass getAddress() and getClientEnvironment(), so
 * the subclass has to fill those in before any of them is used. TonePlayer writes a WAV tone into
 * the same folder and plays it with paplay, and waitUntilPlaying finds it among the sink inputs by
 * its pid.
 */
#include "SoundServer.h"

#include "PipeWireServer.h"
#include "PulseServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <csignal>
#include <cstdlib>

namespace
{
    // Polls every 50 ms. The condition is tested before the deadline, so it is evaluated at least
    // once even when timeoutMs is 0.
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

    // A void var (list() returns one when pactl failed) or any non-array value yields a shared
    // empty array, so callers can loop over the result without checking it first.
    const juce::Array<juce::var>& arrayOf (const juce::var& value)
    {
        static const juce::Array<juce::var> none;
        const auto* array = value.getArray();
        return array != nullptr ? *array : none;
    }

    juce::File writeToneFile (const juce::File& folder, double frequency, float amplitude, double seconds)
    {
        // getNonexistentChildFile adds a suffix when a file such as "tone-440.wav" already exists,
        // so several players on one server get separate files.
        const auto file = folder.getNonexistentChildFile ("tone-" + juce::String (juce::roundToInt (frequency)), ".wav", false);
        // Truncates to whole frames: 60 s at 48000 Hz gives 2,880,000 frames.
        const auto numFrames = (int) (seconds * SoundServer::sampleRate);

        juce::AudioBuffer<float> buffer (SoundServer::numChannels, numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            // Both channels get the same sample; at 440 Hz one cycle lasts about 109 frames.
            const auto sample = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / SoundServer::sampleRate);

            for (int c = 0; c < SoundServer::numChannels; ++c)
                buffer.setSample (c, i, sample);
        }

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file),
                                                                                 SoundServer::sampleRate,
                                                                                 (unsigned int) SoundServer::numChannels,
                                                                                 16, {}, 0));

        // An empty File comes back when no writer could be made or the write failed; TonePlayer
        // checks existsAsFile() before it spawns paplay.
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, numFrames))
            return {};

        return file;
    }
}

juce::File SoundServer::writeToneFile (const juce::File& folder, double frequency, float amplitude, double seconds)
{
    // The leading :: is needed because, inside the class, the bare name would find this static
    // member itself rather than the helper.
    return ::writeToneFile (folder, frequency, amplitude, seconds);
}

std::unique_ptr<SoundServer> SoundServer::start (Kind kind)
{
    // Any kind other than pipeWire yields a PulseServer.
    if (kind == Kind::pipeWire)
        return std::make_unique<PipeWireServer>();

    return std::make_unique<PulseServer>();
}

juce::String SoundServer::nameOf (Kind kind)
{
    return kind == Kind::pipeWire ? "PipeWire" : "PulseAudio";
}

SoundServer::SoundServer()
{
    // mkdtemp makes the folder atomically (mode 700): servers of tests running side by side
    // never share one.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv-sound-XXXXXX").getFullPathName().toStdString();

    // mkdtemp replaces the trailing X's in the string's own buffer, which is why pattern is read
    // back as the folder's path. On failure folder stays the default File, and the destructor then
    // deletes nothing.
    if (::mkdtemp (pattern.data()) != nullptr)
        folder = juce::File (pattern);
}

SoundServer::~SoundServer()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}

void SoundServer::crash (SpawnedProcess* process)
{
    // A null process is ignored. The wait of up to 5 s reaps the killed process so no zombie is
    // left behind.
    if (process != nullptr)
    {
        process->sendSignal (SIGKILL);
        process->waitForExit (5000);
    }
}

bool SoundServer::waitUntilAnswering (SpawnedProcess& server) const
{
    // The lambda also stops the poll when the server exits, so a server that dies does not use up
    // the whole 10 s; the last isRunning() check then turns that case into false.
    return server.isStarted()
        && waitUntil ([&] { return ! server.isRunning() || pactl ({ "info" }).has_value(); }, 10000)
        && server.isRunning();
}

std::optional<juce::String> SoundServer::pactl (const juce::StringArray& arguments) const
{
    // A fresh file for each call, so overlapping pactl runs on one server never mix their output.
    const auto output = folder.getNonexistentChildFile ("pactl", ".out", false);

    juce::StringArray command { "pactl", "-s", getAddress() };
    command.addArray (arguments);

    // SpawnedProcess sends both stdout and stderr into the file, so on failure the text would hold
    // pactl's error messages too; they are read and deleted either way.
    SpawnedProcess tool (command, getClientEnvironment(), output);
    const auto exitCode = tool.waitForExit (10000);

    const auto text = output.loadFileAsString();
    output.deleteFile();

    // exitCode is also empty when pactl still runs after 10 s, which counts as failure here; tool
    // is killed when it goes out of scope.
    if (exitCode != 0)
        return std::nullopt;

    return text;
}

juce::var SoundServer::list (const juce::String& what) const
{
    // On success the parsed JSON comes back, normally an array; when pactl fails the result is a
    // void var.
    if (const auto text = pactl ({ "--format=json", "list", what }))
        return juce::JSON::parse (*text);

    return {};
}

juce::StringArray SoundServer::getSinkNames() const
{
    juce::StringArray names;
    const auto sinks = list ("sinks");

    for (const auto& sink : arrayOf (sinks))
        names.add (sink["name"].toString());

    return names;
}

std::vector<SoundServer::SinkInput> SoundServer::getSinkInputs() const
{
    // Maps each sink's index to its name, so that each input's numeric "sink" field can be turned
    // into a name below.
    std::map<int, juce::String> sinkNames;
    const auto sinks = list ("sinks");

    for (const auto& sink : arrayOf (sinks))
        sinkNames[(int) sink["index"]] = sink["name"].toString();

    std::vector<SinkInput> inputs;
    const auto found = list ("sink-inputs");

    // operator[] gives an empty name for an input whose sink index is not in the map. The process
    // id is stored as a string property and parses to 0 when it is absent.
    for (const auto& input : arrayOf (found))
        inputs.push_back ({ (int) input["index"],
                            sinkNames[(int) input["sink"]],
                            input["properties"]["application.process.id"].toString().getIntValue(),
                            (bool) input["corked"] });

    return inputs;
}

std::vector<float> SoundServer::record (const juce::String& source, int numFrames, int rate) const
{
    const pa_sample_spec sampleFormat { PA_SAMPLE_FLOAT32LE, (uint32_t) rate, (uint8_t) numChannels };
    int error = 0;

    // Small fragments: with the server's default ones PipeWire hands over seconds at a time.
    const auto unset = (uint32_t) -1;
    // Only the fragment size is set; the other fields, at (uint32_t) -1, keep the server's
    // defaults. rate / 50 is 20 ms, so at 48000 Hz this is 960 frames × 2 channels × 4 bytes =
    // 7680 bytes.
    const pa_buffer_attr attributes { unset, unset, unset, unset, (uint32_t) (rate / 50 * numChannels * (int) sizeof (float)) };

    auto* connection = pa_simple_new (getAddress().toRawUTF8(), "QuorvantelTest", PA_STREAM_RECORD,
                                      source.toRawUTF8(), "record", &sampleFormat, nullptr, &attributes, &error);

    if (connection == nullptr)
        return {};

    // pa_simple_read blocks until the whole buffer is filled, so the call returns only after
    // numFrames frames have arrived or the read failed.
    std::vector<float> frames ((size_t) numFrames * numChannels);

    if (pa_simple_read (connection, frames.data(), frames.size() * sizeof (float), &error) < 0)
        frames.clear();

    pa_simple_free (connection);
    return frames;
}

//==============================================================================
SoundServer::TonePlayer::TonePlayer (const SoundServer& s, double frequency, float amplitude, double seconds,
                                     const juce::String& sink)
    : server (s)
{
    // The tone file sits in the server's folder and is deleted along with it. When writing fails,
    // process stays null, so isStarted() is false and getPid() gives -1.
    const auto file = writeToneFile (server.getFolder(), frequency, amplitude, seconds);

    juce::StringArray arguments { "paplay", "-s", server.getAddress() };

    if (sink.isNotEmpty())
        arguments.addArray ({ "-d", sink });

    arguments.add (file.getFullPathName());

    if (file.existsAsFile())
        process = std::make_unique<SpawnedProcess> (arguments, server.getClientEnvironment());
}

bool SoundServer::TonePlayer::waitUntilPlaying (int timeoutMs) const
{
    // A player that never started returns false at once without polling. Otherwise this matches on
    // the "application.process.id" property, which paplay's stream carries.
    return isStarted() && waitUntil ([this]
    {
        for (const auto& input : server.getSinkInputs())
            if (input.processId == getPid())
                return true;

        return false;
    }, timeoutMs);
}
