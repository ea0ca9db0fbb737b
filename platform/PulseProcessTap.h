#pragma once

#include "PulseContext.h"

#include <map>
#include <memory>
#include <vector>

/*  Taps the audio of one process on the sound server, offered as a tap and a device that
    records it, the way the capture code thinks of them.

    - The process object of a pid is the pid itself, when such a process exists.
    - A process tap is a private sink named after this process's pid: a null sink when the
      tapped process is muted, a remap sink onto the default sink when it stays audible. Every
      stream of the tapped process is moved onto it (new ones as they appear) and remembered
      with the sink it came from.
    - An aggregate device records the tap's monitor as float stereo at the rate it is asked for
      (the server resamples), so while started it delivers buffers at the sink's pace, silence
      included when the process plays nothing. Its I/O procedure runs on the connection's
      thread and is the only code that runs there for it.
    - Destroying the tap moves the streams back, stops the device that records it (no callback
      runs once the call returns) and unloads the sink.

    One tap and one device exist at a time. Every call comes from one thread (the message
    thread); calls that need the server connect on demand, never starting a server. On each new
    connection the private sinks that dead processes left behind are unloaded.
*/
class PulseProcessTap
{
public:
    /** Identifies a process, tap, device or I/O procedure; 0 is none. */
    using ObjectID = juce::uint32;
    static constexpr ObjectID unknownObject = 0;

    /** 0 on success, else a libpulse error code (PA_ERR_...). */
    using Status = int;
    static constexpr Status noError = 0;
    static constexpr Status alreadyExists = PA_ERR_EXIST;

    struct TapDescription
    {
        ObjectID process = unknownObject;
        bool mutedWhenTapped = false;
    };

    struct AggregateDescription
    {
        juce::String tapUID;        // the tap whose audio the device delivers
        double sampleRate = 0.0;    // outside 8,000-384,000: the tap's own rate
    };

    /** One buffer of interleaved float frames, called on the connection's thread. */
    using IOProc = void (*) (const float* interleaved, int numFrames, int numChannels, void* clientData);

    static constexpr int numChannels = 2;
    static constexpr int framesPerBuffer = 512;

    /** An empty address means the default server. */
    explicit PulseProcessTap (const juce::String& serverAddress = {});
    ~PulseProcessTap();

    /** The process object of a running process; unknownObject for a pid below 1 or one that
        does not exist. */
    static ObjectID translatePIDToProcessObject (int pid);

    Status createProcessTap (const TapDescription&, ObjectID& tapID);
    juce::String getTapUID (ObjectID tapID) const;
    Status destroyProcessTap (ObjectID tapID);

    Status createAggregateDevice (const AggregateDescription&, ObjectID& deviceID);
    Status createIOProcID (ObjectID deviceID, IOProc, void* clientData, ObjectID& ioProcID);
    Status startDevice (ObjectID deviceID, ObjectID ioProcID);
    Status destroyAggregateDevice (ObjectID deviceID);

    /** The name of the private sink of a process with this pid. */
    static juce::String privateSinkName (int pid);

    /** Text of the last failure, for log lines. */
    juce::String getLastError() const     { return lastError; }

private:
    struct Tap
    {
        ObjectID id = unknownObject;
        TapDescription description;
        juce::String sinkName;
        juce::uint32 moduleIndex = PA_INVALID_INDEX;
        juce::uint32 sinkIndex = PA_INVALID_INDEX;
        std::map<juce::uint32, juce::uint32> originalSinks;     // moved stream -> sink it came from
        std::vector<juce::uint32> pendingMoves;                 // found open when the tap was created
        bool closing = false;   // set while the streams go back: a stream moved here then would stay
    };

    struct Device
    {
        ObjectID id = unknownObject;
        AggregateDescription description;
        pa_stream* stream = nullptr;
        IOProc ioProc = nullptr;
        void* clientData = nullptr;
        ObjectID ioProcID = unknownObject;
        std::vector<float> silence;     // fed to the I/O procedure for gaps in the recording
    };

    struct SinkSummary
    {
        juce::String name;
        juce::uint32 index = PA_INVALID_INDEX;
        juce::uint32 rate = 0;
    };

    Status connect();
    Status fail (Status, const juce::String& what);
    void unloadAbandonedSinks();
    bool adopt (const pa_sink_input_info&);
    void moveStreamsBack();
    void stopDevice (Device&);
    SinkSummary getSink (const juce::String& name);
    SinkSummary getDefaultSink();

    static void subscriptionCallback (pa_context*, pa_subscription_event_type_t, juce::uint32 index, void* self);
    static void readCallback (pa_stream*, size_t, void* device);

    PulseContext context;
    std::unique_ptr<Tap> tap;
    std::unique_ptr<Device> device;
    ObjectID lastObjectID = unknownObject;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PulseProcessTap)
};
