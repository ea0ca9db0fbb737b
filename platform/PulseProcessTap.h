#pragma once

#include "PulseContext.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

/*  Taps the audio of one process on the sound server, offered as a tap and a device that
    records it, the way the capture code thinks of them.

    - The process object of a pid is the pid itself, when such a process exists.
    - prepare() loads this process's private capture sink (a remap sink) and keeps it until the
      object goes, its monitor recorded all the time. The capture sink plays on into the
      server's default sink, following that default when the user changes it; its own stream
      is muted while the tapped process is. Because the sink and the recording never restart
      and nothing is relinked, a capture starts, switches process and switches mode without
      the delay of a fresh sink.
    - A process tap moves every stream of the tapped process onto the capture sink (new ones as
      they appear) and remembers the sink each came from; destroying it moves them back. A
      stream of any other process that lands on the capture sink is sent to the default sink.
    - An aggregate device lets the recording of the capture sink's monitor reach its I/O
      procedure, as float stereo at the rate it asks for (the server resamples), silence
      included while the process plays nothing. The I/O procedure runs on the connection's
      thread; once destroyAggregateDevice() returns it is never called again.
    - The sink is found by the module that loaded it, and names are never reused, so a
      sink on its way out is never mistaken for a new one. On each new connection the private
      sinks that dead processes left behind are unloaded, their streams sent to the default sink.
    - A broken connection, a vanished private sink or a failed recording is reported by
      hasFailed(); reset() then drops what is left so that prepare() can begin anew.

    One tap and one device exist at a time. Every call comes from one thread (the message
    thread); nothing ever starts a server.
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

    /** An empty address means the default server. Nothing talks to the server until prepare(). */
    explicit PulseProcessTap (const juce::String& serverAddress = {});
    ~PulseProcessTap();

    /** The process object of a running process; unknownObject for a pid below 1 or one that
        does not exist. */
    static ObjectID translatePIDToProcessObject (int pid);

    /** Connects, unloads abandoned private sinks, loads this object's own sink and starts
        recording; does nothing when all that stands already. */
    Status prepare();

    /** True once prepare() has succeeded, until reset(). */
    bool isPrepared() const noexcept { return sinks != nullptr; }

    /** True when the connection, the private sink or the recording broke since prepare(). */
    bool hasFailed();

    /** Drops the tap, the device and everything prepared, without waiting for a server that
        may be gone; prepare() may follow. */
    void reset();

    /** Frames recorded from the capture sink's monitor so far, delivered or not. */
    juce::int64 getFramesRecorded() const noexcept { return framesRecorded.load(); }

    Status createProcessTap (const TapDescription&, ObjectID& tapID);
    juce::String getTapUID (ObjectID tapID) const;

    /** Switches the running tap between muted and audible without moving anything. */
    Status setTapMuted (ObjectID tapID, bool muted);
    Status destroyProcessTap (ObjectID tapID);

    Status createAggregateDevice (const AggregateDescription&, ObjectID& deviceID);
    Status createIOProcID (ObjectID deviceID, IOProc, void* clientData, ObjectID& ioProcID);
    Status startDevice (ObjectID deviceID, ObjectID ioProcID);
    Status destroyAggregateDevice (ObjectID deviceID);

    /** The rate the recording runs at now (0 before prepare()). */
    double getRecordingRate() const noexcept { return (double) recordingRate; }

    /** True for the name of a private sink of the process with this pid. */
    static bool isPrivateSinkOf (const juce::String& sinkName, int pid);

    /** Text of the last failure, for log lines. */
    juce::String getLastError() const { return lastError; }

private:
    struct Tap
    {
        ObjectID id = unknownObject;
        TapDescription description;
        std::map<juce::uint32, juce::uint32> originalSinks;     // moved stream -> sink it came from
    };

    struct Device
    {
        ObjectID id = unknownObject;
        AggregateDescription description;
        IOProc ioProc = nullptr;
        void* clientData = nullptr;
        ObjectID ioProcID = unknownObject;
        bool started = false;
    };

    /** What prepare() made on the server. */
    struct Sinks
    {
        juce::uint32 captureModule = PA_INVALID_INDEX;
        juce::uint32 captureSink = PA_INVALID_INDEX;
        juce::uint32 captureOutput = PA_INVALID_INDEX;     // the capture sink's own stream
        juce::String captureName, monitorName;
        juce::uint32 rate = 0;
    };

    Status connect();
    Status fail (Status, const juce::String& what);
    Status loadSink();
    /** Looks the loaded capture sink and its own stream up; true once both are listed. */
    bool findCaptureSink();
    Status startRecording (juce::uint32 rate);
    void stopRecording();
    void unloadAbandonedSinks();
    void routeCaptureOutput();
    void resetWithLock();
    void route (const pa_sink_input_info&);
    void moveStream (juce::uint32 input, juce::uint32 sink);
    void markFailed() noexcept;
    juce::String nextSinkName (const char* kind);

    static void subscriptionCallback (pa_context*, pa_subscription_event_type_t, juce::uint32 index, void* self);
    static void readCallback (pa_stream*, size_t, void* self);

    PulseContext context;
    std::unique_ptr<Tap> tap;
    std::unique_ptr<Device> device;
    std::unique_ptr<Sinks> sinks;
    pa_stream* stream = nullptr;
    juce::uint32 recordingRate = 0;

    // The user's sink; kept up to date by the connection's thread from the server's events.
    juce::String defaultSinkName;

    std::vector<float> silence;     // fed to the I/O procedure for gaps in the recording
    std::atomic<bool> failed { false };
    std::atomic<juce::int64> framesRecorded { 0 };
    ObjectID lastObjectID = unknownObject;
    juce::uint32 sinkSerial = 0;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PulseProcessTap)
};
